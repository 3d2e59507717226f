#include "vcl/memo.h"

#include <QActionGroup>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/utf8.h"
#include "vcl/qtext.h"
#include "vcl/colors.h"
#include "vcl/drafts.h"
#include "vcl/graphemes.h"
#include "files/exception.h"
#include "vcl/accessible/memoaccessible.h"
#include "vcl/memoeditor.h"
#include "files/fileio.h"
#include "files/textfile.h"
#include "files/textguess.h"

namespace vcl {

using Sci = QsciScintillaBase;

namespace {

class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

ZeroByteNotices zeroByteNotices;

} // namespace

void SetZeroByteNotices(ZeroByteNotices notices) { zeroByteNotices = std::move(notices); }

TMemo::Editing::Editing(TMemo *memo) : memo(memo) { ++memo->editDepth; }

TMemo::Editing::~Editing()
{
    if (--memo->editDepth == 0)
        memo->finishEdit();
}

// ---------------------------------------------------------------------------

int TMemoLines::Count() const
{
    const long length = memo->length();
    const long lines = memo->send(Sci::SCI_GETLINECOUNT) - long(memo->breaks.size());
    // Scintilla counts the empty line after a final line break; the list
    // does not. No break ends the text.
    const long last = length > 0 ? memo->send(Sci::SCI_GETCHARAT, static_cast<unsigned long>(length - 1)) : '\n';
    return int(last == '\n' || last == '\r' ? lines - 1 : lines);
}

std::string TMemoLines::Get(int i, size_t maxChars) const
{
    // In an 8-bit list each byte of the file is one character; in UTF-8 one
    // is what a reader sees as one, so the cut goes back to where the
    // cluster it would split begins (a code point more shows whether it does).
    if (maxChars == std::string::npos || encoding.codePage != 0)
        return codePoints(i, maxChars);
    std::string text = codePoints(i, maxChars + 1);
    text.resize(WholeCharactersPrefix(text, maxChars));
    return text;
}

std::string TMemoLines::codePoints(int i, size_t maxChars) const
{
    if (i < 0)
        return {};
    long line = memo->breaks.boxLine(i, [this](long pos) { return memo->lineAt(pos); });
    if (line >= memo->send(Sci::SCI_GETLINECOUNT))
        return {};
    std::string text;
    size_t chars = 0;
    for (;;) {
        const long start = memo->lineStart(line);
        const long end = memo->lineEnd(line);
        // A character takes at most four bytes: no more are copied.
        size_t n = size_t(end - start);
        if (maxChars != std::string::npos)
            n = std::min(n, (maxChars - chars) * 4);
        const size_t done = text.size();
        text.resize(done + n);
        // Copies the range from either side of Scintilla's gap without moving
        // it; the terminating zero it writes lands on the string's own
        // terminator.
        if (n > 0)
            memo->editor->SendScintilla(Sci::SCI_GETTEXTRANGE, start, long(start + long(n)), text.data() + done);
        for (size_t k = done; k < text.size(); ++k) {
            if (quorvel::isUtf8Continuation(text[k]))
                continue;
            if (chars == maxChars) {
                text.resize(k);
                return text;
            }
            ++chars;
        }
        // A line shown in pieces goes on in the next piece.
        if (!memo->breaks.isBreak(end) || chars == maxChars)
            return text;
        ++line;
    }
}

std::string TMemoLines::Text() const { return memo->listText(0, memo->length()); }

void TMemoLines::SetText(std::string_view text) { memo->replaceText(text.data(), text.size()); }

void TMemoLines::LoadFromFile(const std::string &fileName, std::optional<quorvel::TextEncoding> as)
{
    file = load(fileName, as);
    if (memo->drafts)
        memo->drafts->dropped();
}

void TMemoLines::LoadKeptCopy(const std::string &copyName, const std::string &fileName)
{
    load(copyName);
    file = listFileOf(fileName);
}

ListFile TMemoLines::load(const std::string &fileName, std::optional<quorvel::TextEncoding> as)
{
    BusyCursor busy;
    FileText read = readTextFile(fileName, memo->capacity, as);
    const ListFile readFrom = read.file();
    const std::optional<quorvel::TextEncoding> wide = read.wide();
    // UTF-16 and UTF-32 are UTF-8 by now; any other file's encoding is
    // decided on its text.
    const quorvel::DecodedText decoded = wide ? quorvel::DecodedText() : decodeListText(read.view(), as);
    const std::string_view text = wide ? read.view() : decoded.text();
    if (text.size() > memo->capacity)
        throw EOutOfResources();
    cutAt = read.zeroAt();
    // Decoding keeps every line break.
    const size_t lineBreaks = read.lineBreaks();
    // A converted text needs the file's bytes no more: they go before the
    // editor takes room for the text, so a large file is not held twice.
    if (!wide && decoded.encoding.codePage != quorvel::utf8)
        read = FileText();
    memo->replaceText(text.data(), text.size(), lineBreaks);
    encoding = wide ? *wide : decoded.encoding;
    cutFile = cutAt != std::string::npos ? fileio::fullPath(fileName) : std::string();
    if (cutAt != std::string::npos && zeroByteNotices.tell)
        zeroByteNotices.tell(fileName, cutAt);
    return readFrom;
}

void TMemoLines::ReadAgainAs(quorvel::TextEncoding e)
{
    if (file.path.empty())
        encoding = e;
    else
        LoadFromFile(std::string(file.path), e);
}

void TMemoLines::SaveToFile(const std::string &fileName, const ChangedOnDiskQuestion &ask)
{
    if (cutAt != std::string::npos && zeroByteNotices.ask && fileio::fullPath(fileName) == cutFile &&
        !zeroByteNotices.ask(fileName, cutAt))
        throw EAbort("Operation aborted");
    BusyCursor busy;
    // A UTF-8 list goes out as the spans of the editor's own buffer between
    // breaks, one after another; an 8-bit one is converted from its text.
    const std::vector<std::string_view> spans = memo->spans();
    const bool inPieces = spans.size() > 1;
    const std::string whole = inPieces && encoding.codePage != 0 ? Text() : std::string();
    const quorvel::EncodedText encoded = quorvel::encodeText(inPieces ? std::string_view(whole) : spans.front(), encoding);
    std::vector<std::string_view> parts{encoded.parts().front()};
    if (inPieces && encoded.encoding.codePage == 0)
        parts.insert(parts.end(), spans.begin(), spans.end());
    else
        parts.push_back(encoded.parts().back());
    const SavedFile saved = writeTextFile(fileName, TextParts(parts), file, ask);
    encoding = encoded.encoding;
    file = saved.file;
    if (fileio::fullPath(fileName) == cutFile)
        cutAt = std::string::npos;
    if (memo->drafts)
        memo->drafts->dropped();
    if (!saved.notFlushed.empty())
        TellSavedWithoutFlush(fileName, saved.notFlushed);
}

// ---------------------------------------------------------------------------

TMemo::TMemo(QWidget *parent) : QWidget(parent), editor(new Editor(this))
{
    // The box takes the focus and hands its keys to the editor.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    send(Sci::SCI_SETMODEVENTMASK, memoChangeEvents);
    textFont = font();
    applyStyle();
    applyScrollBars();
    connect(editor, &Sci::SCN_MODIFIED, this,
            [this](int position, int type, const char *, int n) { modified(type, position, n); });
    installMemoAccessible();
    connect(editor, &Sci::SCN_UPDATEUI, this, [this](int updated) {
        if (updated & Sci::SC_UPDATE_SELECTION)
            keepCaretOnClusters();
        accessibleCaretMoved(this);
    });
}

TMemo::~TMemo()
{
    // The last draft is taken while there is still a text to take it from;
    // the editor goes while the box it reports to is still whole.
    delete drafts;
    delete editor;
}

void TMemo::KeepDrafts(TOpenDialog *listFile)
{
    if (!drafts)
        drafts = new DraftKeeper(this, listFile);
}

void TMemo::DiscardDraft()
{
    if (drafts)
        drafts->dropped();
}

void TMemo::changed()
{
    fire(OnChange, this);
    if (drafts)
        drafts->changed();
}

long TMemo::send(unsigned int message, unsigned long wParam, long lParam) const
{
    return editor->SendScintilla(message, wParam, lParam);
}

long TMemo::lineAt(long pos) const { return send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos)); }

long TMemo::lineStart(long line) const { return send(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)); }

long TMemo::lineEnd(long line) const { return send(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line)); }

long TMemo::length() const { return send(Sci::SCI_GETLENGTH); }

void TMemo::SetWordWrap(bool on)
{
    // The layouts of the lines in view are kept, so a repaint, a scroll
    // sideways or a caret move measures no text again; wrapping needs no
    // more than those either.
    send(Sci::SCI_SETLAYOUTCACHE, Sci::SC_CACHE_PAGE);
    send(Sci::SCI_SETWRAPMODE, on ? Sci::SC_WRAP_WORD : Sci::SC_WRAP_NONE);
    applyScrollBars();
}

void TMemo::SetScrollBars(bool horizontal, bool vertical)
{
    horizontalBar = horizontal;
    verticalBar = vertical;
    send(Sci::SCI_SETHSCROLLBAR, horizontal);
    send(Sci::SCI_SETVSCROLLBAR, vertical);
    applyScrollBars();
}

void TMemo::SetColor(const QColor &background)
{
    paperColor = background;
    applyStyle();
}

void TMemo::SetFont(const QFont &font)
{
    textFont = font;
    applyStyle();
}

size_t TMemo::SelStart() const { return size_t(breaks.toList(send(Sci::SCI_GETSELECTIONSTART))); }

size_t TMemo::SelLength() const { return size_t(breaks.toList(send(Sci::SCI_GETSELECTIONEND))) - SelStart(); }

void TMemo::SetSelStart(size_t start)
{
    const long pos = positionOfBytes(start);
    setSelection(pos, pos);
}

void TMemo::SetSelLength(size_t length)
{
    const size_t start = SelStart();
    const long anchor = positionOfBytes(start);
    setSelection(anchor, std::max(anchor, positionOfBytes(start + length)));
}

std::string TMemo::SelText() const
{
    return listText(send(Sci::SCI_GETSELECTIONSTART), send(Sci::SCI_GETSELECTIONEND));
}

size_t TMemo::GetTextLen() const { return size_t(length()) - breaks.size(); }

void TMemo::SelectAll() { send(Sci::SCI_SELECTALL); }

// Breaks alone selected are no selection: nothing is copied or cut.
void TMemo::CopyToClipboard() const
{
    if (SelLength() > 0)
        editor->copy();
}

void TMemo::CutToClipboard()
{
    Editing editing(this);
    if (SelLength() > 0)
        editor->cut();
}

void TMemo::PasteFromClipboard()
{
    Editing editing(this);
    editor->paste();
}

void TMemo::Undo()
{
    Editing editing(this);
    editor->undo();
}

void TMemo::setSelection(long anchor, long caret)
{
    send(Sci::SCI_SETSEL, static_cast<unsigned long>(anchor), caret);
}

QWidget *TMemo::textArea() const { return editor->viewport(); }

void TMemo::replaceRange(long from, long to, std::string_view text)
{
    makeRoomFor(text);
    Editing editing(this);
    send(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(from), to);
    editor->SendScintilla(Sci::SCI_REPLACETARGET, uintptr_t(text.size()), text.data());
}

void TMemo::addEncodingMenu(QMenu *menu)
{
    menu->addSeparator();
    QMenu *encodings = menu->addMenu(QStringLiteral("Encoding"));
    auto *group = new QActionGroup(encodings);
    const int current = lines.Encoding().codePage;
    for (const quorvel::NamedEncoding &named : quorvel::readEncodings) {
        QAction *action = encodings->addAction(toQt(named.name));
        action->setCheckable(true);
        action->setChecked(named.encoding.codePage == current);
        group->addAction(action);
        // Once the menu is gone: the handler may ask a question and handle
        // every waiting event, the menu's own deletion among them.
        connect(
            action, &QAction::triggered, this,
            [this, chosen = named.encoding] {
                if (OnEncodingChoose)
                    fire(OnEncodingChoose, this, chosen);
                else
                    fire(std::function<void()>([this, chosen] { lines.ReadAgainAs(chosen); }));
            },
            Qt::QueuedConnection);
    }
}

long TMemo::positionOfBytes(size_t bytes) const
{
    long pos = std::min(breaks.toBox(long(std::min(bytes, GetTextLen()))), length());
    while (pos > 0 && quorvel::isUtf8Continuation(char(send(Sci::SCI_GETCHARAT, static_cast<unsigned long>(pos)))))
        --pos;
    return pos;
}

std::string TMemo::listText(long from, long to) const
{
    std::string text;
    text.reserve(size_t(to - from));
    const std::vector<long> &at = breaks.positions();
    // Each side of the editor's gap read where it lies: moving the gap would
    // copy the rest of the text twice, here and back at the next keystroke
    // (a draft takes the whole list while the user types in its middle).
    const long gap = std::clamp(send(Sci::SCI_GETGAPPOSITION), from, to);
    for (const auto &[begin, end] : {std::pair{from, gap}, std::pair{gap, to}}) {
        if (begin == end)
            continue;
        const auto *data = reinterpret_cast<const char *>(
            send(Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(begin), end - begin));
        long start = begin;
        for (auto b = std::lower_bound(at.begin(), at.end(), begin); b != at.end() && *b < end; ++b) {
            text.append(data + (start - begin), size_t(*b - start));
            start = *b + 1;
        }
        text.append(data + (start - begin), size_t(end - start));
    }
    return text;
}

std::vector<std::string_view> TMemo::spans() const
{
    const auto *data = static_cast<const char *>(editor->SendScintillaPtrResult(Sci::SCI_GETCHARACTERPOINTER));
    std::vector<std::string_view> parts;
    parts.reserve(breaks.size() + 1);
    long from = 0;
    for (const long b : breaks.positions()) {
        parts.emplace_back(data + from, size_t(b - from));
        from = b + 1;
    }
    parts.emplace_back(data + from, size_t(length() - from));
    return parts;
}

bool TMemo::event(QEvent *e)
{
    if (e->type() == QEvent::ShortcutOverride)
        return editor->take(e);
    // A new theme: its colours for the text and, where needed, the paper.
    if (e->type() == QEvent::PaletteChange)
        applyStyle();
    return QWidget::event(e);
}

void TMemo::keyPressEvent(QKeyEvent *e) { editor->take(e); }

void TMemo::keyReleaseEvent(QKeyEvent *e) { editor->take(e); }

void TMemo::inputMethodEvent(QInputMethodEvent *e) { editor->take(e); }

void TMemo::focusInEvent(QFocusEvent *e) { editor->take(e); }

void TMemo::focusOutEvent(QFocusEvent *e) { editor->take(e); }

void TMemo::contextMenuEvent(QContextMenuEvent *e) { editor->take(e); }

void TMemo::resizeEvent(QResizeEvent *) { editor->setGeometry(rect()); }

QVariant TMemo::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // QScintilla hands input methods the whole paragraph around the caret,
    // and a list has no blank lines: that would be the whole list, copied at
    // every caret move. The caret's row is the text around it here.
    const long caret = send(Sci::SCI_GETCURRENTPOS);
    const long line = lineAt(caret);
    const long start = lineStart(line);
    const long end = lineEnd(line);
    const auto offset = [&](long pos) { return int(toQt(listText(start, pos)).size()); };
    switch (query) {
    case Qt::ImSurroundingText:
        return toQt(listText(start, end));
    case Qt::ImCursorPosition:
        return offset(caret);
    case Qt::ImAnchorPosition:
        return offset(std::clamp(send(Sci::SCI_GETANCHOR), start, end));
    default:
        return editor->query(query);
    }
}

void TMemo::modified(int type, long pos, long n)
{
    const bool insert = type & Sci::SC_MOD_BEFOREINSERT;
    if (!insert && !(type & Sci::SC_MOD_BEFOREDELETE))
        return;
    using By = quorvel::SoftBreaks::By;
    const By by = type & Sci::SC_PERFORMED_UNDO ? By::Undo : type & Sci::SC_PERFORMED_REDO ? By::Redo : By::User;
    // Where to look once the edit is done moves with each change.
    const auto moved = [&](long p) { return insert ? (p >= pos ? p + n : p) : p >= pos + n ? p - n : std::min(p, pos); };
    if (dirtyFrom >= 0) {
        dirtyFrom = moved(dirtyFrom);
        dirtyTo = moved(dirtyTo);
    }
    if (by == By::User && !fixing && needsFixing(insert, pos, n)) {
        // The fixes go into the same undo step as the change.
        if (!grouped)
            send(Sci::SCI_BEGINUNDOACTION);
        grouped = true;
        dirtyFrom = dirtyFrom < 0 ? pos : std::min(dirtyFrom, pos);
        dirtyTo = std::max(dirtyTo, insert ? pos + n : pos);
    }
    if ((insert ? breaks.inserting(pos, n, by) : breaks.deleting(pos, n, by)) && !fixing)
        changePending = true;
    if (editDepth == 0 && !finishQueued) {
        // A change made outside the box's own events (a context-menu action)
        // is finished as soon as control is back in the event loop.
        finishQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                finishQueued = false;
                if (editDepth == 0)
                    finishEdit();
            },
            Qt::QueuedConnection);
    }
}

void TMemo::finishEdit()
{
    if (dirtyFrom >= 0) {
        const long anchor = breaks.toList(send(Sci::SCI_GETANCHOR));
        const long caret = breaks.toList(send(Sci::SCI_GETCURRENTPOS));
        fixing = true;
        const bool fixed = fixLines();
        fixing = false;
        dirtyFrom = dirtyTo = -1;
        if (fixed)
            setSelection(breaks.toBox(anchor), breaks.toBox(caret));
    }
    if (grouped)
        send(Sci::SCI_ENDUNDOACTION);
    grouped = false;
    if (changePending) {
        changePending = false;
        changed();
    }
}

void TMemo::applyStyle()
{
    // Scintilla takes sizes in points; the layer's fonts are sized in pixels.
    QFont font = textFont;
    if (font.pointSizeF() <= 0 && font.pixelSize() > 0)
        font.setPointSizeF(font.pixelSize() * 72.0 / logicalDpiY());
    // The box shapes its text as any text box does (Arabic joined, marks on
    // their letters, emoji sequences as one), whatever the font it is given
    // leaves out for measuring fast.
    font.setStyleStrategy(QFont::PreferDefault);
    editor->setFont(font);
    const QColor textColour = palette().color(QPalette::Text);
    // A fixed paper is a light-theme colour: with a dark theme's light text
    // it would be unreadable, and the box shows as the theme's boxes do.
    const bool own = paperColor.isValid() && ContrastRatio(textColour, paperColor) >= textContrast;
    const QColor paper = own ? paperColor : palette().color(QPalette::Base);
    editor->SendScintilla(Sci::SCI_STYLESETFORE, Sci::STYLE_DEFAULT, textColour);
    editor->SendScintilla(Sci::SCI_STYLESETBACK, Sci::STYLE_DEFAULT, paper);
    // Every style, the control-character marks' included, like the default.
    send(Sci::SCI_STYLECLEARALL);
    // QsciScintilla keeps its own record of the two colours.
    editor->setColor(textColour);
    editor->setPaper(paper);
    editor->SendScintilla(Sci::SCI_SETCARETFORE, textColour);
}

void TMemo::applyScrollBars()
{
    // Scintilla asks for bars "as needed" whenever wrapping or the bars
    // change; a memo shows its bars always or never.
    editor->setHorizontalScrollBarPolicy(horizontalBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    editor->setVerticalScrollBarPolicy(verticalBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

} // namespace vcl
