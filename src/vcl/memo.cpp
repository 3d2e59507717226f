#include "vcl/memo.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "vcl/codepage.h"
#include "vcl/colors.h"
#include "vcl/memoaccessible.h"
#include "vcl/textfile.h"

namespace vcl {

using Sci = QsciScintillaBase;

namespace {

// The box listens for changes only as they are about to happen: QScintilla
// answers every completed insertion or deletion with a count of the
// characters before it, which costs a keystroke near the end of a large list
// a tenth of a second.
constexpr int changeEvents = Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE;

// The C1 control characters (U+0080-U+009F) have no glyphs: shown as marks
// like the C0 ones, so that no character of the text is invisible.
constexpr const char *c1Names[32] = {
    "PAD", "HOP", "BPH", "NBH", "IND", "NEL", "SSA", "ESA", "HTS", "HTJ", "VTS",
    "PLD", "PLU", "RI",  "SS2", "SS3", "DCS", "PU1", "PU2", "STS", "CCH", "MW",
    "SPA", "EPA", "SOS", "SGCI", "SCI", "CSI", "ST", "OSC", "PM",  "APC",
};

// Free bytes left after a text that is put into the box.
constexpr size_t typingRoom = 64 * 1024;

// Editor commands a plain text box does not have; a stray Ctrl+L or Ctrl+U
// would otherwise delete a line or change its case, Alt+Shift+arrows make a
// rectangular selection.
constexpr QsciCommand::Command editorOnlyCommands[] = {
    QsciCommand::LineDelete,          QsciCommand::LineCut,
    QsciCommand::LineCopy,            QsciCommand::LineTranspose,
    QsciCommand::LineDuplicate,       QsciCommand::SelectionDuplicate,
    QsciCommand::MoveSelectedLinesUp, QsciCommand::MoveSelectedLinesDown,
    QsciCommand::SelectionLowerCase,  QsciCommand::SelectionUpperCase,
    QsciCommand::ZoomIn,              QsciCommand::ZoomOut,
    QsciCommand::ReverseLines,        QsciCommand::CharLeftRectExtend,
    QsciCommand::CharRightRectExtend, QsciCommand::LineUpRectExtend,
    QsciCommand::LineDownRectExtend,  QsciCommand::VCHomeRectExtend,
    QsciCommand::LineEndRectExtend,   QsciCommand::PageUpRectExtend,
    QsciCommand::PageDownRectExtend,
};

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool wordByte(long c) { return c >= 0x80 || c == '_' || std::isalnum(int(c)); }

class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace

template <typename Action>
auto TMemo::edit(Action action)
{
    struct Depth {
        TMemo *memo;
        explicit Depth(TMemo *m) : memo(m) { ++memo->editDepth; }
        ~Depth()
        {
            if (--memo->editDepth == 0)
                memo->finishEdit();
        }
        Depth(const Depth &) = delete;
        Depth &operator=(const Depth &) = delete;
    } depth(this);
    return action();
}

// The editor inside the box: every event it handles is an edit of the box,
// and the keys that move or delete by characters or words step over breaks.
class TMemo::Editor : public QsciScintilla {
public:
    explicit Editor(TMemo *memo) : QsciScintilla(memo), memo(memo) {}

    bool take(QEvent *e) { return event(e); }
    QVariant query(Qt::InputMethodQuery q) const { return QsciScintilla::inputMethodQuery(q); }

protected:
    bool event(QEvent *e) override { return memo->edit([&] { return QsciScintilla::event(e); }); }
    bool viewportEvent(QEvent *e) override
    {
        return memo->edit([&] { return QsciScintilla::viewportEvent(e); });
    }
    // A text box scrolls with the wheel whatever the modifiers; it never zooms.
    void wheelEvent(QWheelEvent *e) override { QsciScintillaBase::wheelEvent(e); }
    // The editor takes the focus when clicked; the box is where it belongs.
    // (A focus proxy would put the editor in the tab order.)
    void focusInEvent(QFocusEvent *e) override
    {
        if (memo->hasFocus())
            QsciScintilla::focusInEvent(e);
        else
            memo->setFocus(e->reason());
    }
    void keyPressEvent(QKeyEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    QMimeData *toMimeData(const QByteArray &text, bool rectangular) const override;

private:
    // Runs a command as if no break were there; false for one that needs not.
    bool command(int message);
    bool midWordBreak(long pos) const { return memo->midWordBreak(pos); }

    TMemo *memo;
};

void TMemo::Editor::keyPressEvent(QKeyEvent *e)
{
    const auto modifiers = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    QsciCommand *bound = memo->breaks.empty() ? nullptr : standardCommands()->boundTo(e->key() | int(modifiers));
    if (bound && command(bound->command()))
        e->accept();
    else
        QsciScintilla::keyPressEvent(e);
}

bool TMemo::Editor::command(int message)
{
    // The move each command makes; a deletion deletes what that move selects.
    static const struct {
        int message, move;
        bool back, word;
    } commands[] = {
        {SCI_CHARLEFT, SCI_CHARLEFT, true, false},
        {SCI_CHARLEFTEXTEND, SCI_CHARLEFTEXTEND, true, false},
        {SCI_CHARRIGHT, SCI_CHARRIGHT, false, false},
        {SCI_CHARRIGHTEXTEND, SCI_CHARRIGHTEXTEND, false, false},
        {SCI_WORDLEFT, SCI_WORDLEFT, true, true},
        {SCI_WORDLEFTEXTEND, SCI_WORDLEFTEXTEND, true, true},
        {SCI_WORDRIGHT, SCI_WORDRIGHT, false, true},
        {SCI_WORDRIGHTEXTEND, SCI_WORDRIGHTEXTEND, false, true},
        {SCI_WORDRIGHTEND, SCI_WORDRIGHTEND, false, true},
        {SCI_WORDRIGHTENDEXTEND, SCI_WORDRIGHTENDEXTEND, false, true},
        {SCI_WORDPARTLEFT, SCI_WORDPARTLEFT, true, true},
        {SCI_WORDPARTLEFTEXTEND, SCI_WORDPARTLEFTEXTEND, true, true},
        {SCI_WORDPARTRIGHT, SCI_WORDPARTRIGHT, false, true},
        {SCI_WORDPARTRIGHTEXTEND, SCI_WORDPARTRIGHTEXTEND, false, true},
        {SCI_DELETEBACK, SCI_CHARLEFTEXTEND, true, false},
        {SCI_DELETEBACKNOTLINE, SCI_CHARLEFTEXTEND, true, false},
        {SCI_CLEAR, SCI_CHARRIGHTEXTEND, false, false},
        {SCI_DELWORDLEFT, SCI_WORDLEFTEXTEND, true, true},
        {SCI_DELWORDRIGHT, SCI_WORDRIGHTEXTEND, false, true},
        {SCI_DELWORDRIGHTEND, SCI_WORDRIGHTENDEXTEND, false, true},
    };
    const auto *c = std::find_if(std::begin(commands), std::end(commands), [&](const auto &k) { return k.message == message; });
    if (c == std::end(commands))
        return false;
    const bool deletion = c->move != message;
    const bool extend = deletion || c->move == SCI_CHARLEFTEXTEND || c->move == SCI_CHARRIGHTEXTEND ||
                        c->move == SCI_WORDLEFTEXTEND || c->move == SCI_WORDRIGHTEXTEND ||
                        c->move == SCI_WORDRIGHTENDEXTEND || c->move == SCI_WORDPARTLEFTEXTEND ||
                        c->move == SCI_WORDPARTRIGHTEXTEND;
    long caret = memo->send(SCI_GETCURRENTPOS);
    long anchor = memo->send(SCI_GETANCHOR);
    const bool selectsText = memo->breaks.toList(caret) != memo->breaks.toList(anchor);
    if (selectsText && deletion) {
        SendScintilla(SCI_CLEAR);
        return true;
    }
    if (selectsText && !extend)
        return false;   // collapses the selection, as without breaks
    if (deletion)
        anchor = caret;
    for (;;) {
        if (c->back ? memo->breaks.isBreak(caret - 1) : memo->breaks.isBreak(caret))
            caret += c->back ? -1 : 1;
        memo->setSelection(extend ? anchor : caret, caret);
        SendScintilla(static_cast<unsigned int>(c->move));
        const long moved = memo->send(SCI_GETCURRENTPOS);
        // A word cut by a break goes on in the next piece.
        const bool goesOn = c->word && moved != caret && (midWordBreak(moved) || midWordBreak(moved - 1));
        caret = moved;
        if (!goesOn)
            break;
    }
    if (deletion && memo->send(SCI_GETSELECTIONSTART) != memo->send(SCI_GETSELECTIONEND))
        SendScintilla(SCI_CLEAR);
    return true;
}

void TMemo::Editor::mouseDoubleClickEvent(QMouseEvent *e)
{
    QsciScintilla::mouseDoubleClickEvent(e);
    if (memo->breaks.empty())
        return;
    // The word, also where a break cuts it.
    long start = memo->send(SCI_GETSELECTIONSTART), end = memo->send(SCI_GETSELECTIONEND);
    while (midWordBreak(end))
        end = memo->send(SCI_WORDENDPOSITION, static_cast<unsigned long>(end + 1), 1);
    while (midWordBreak(start - 1))
        start = memo->send(SCI_WORDSTARTPOSITION, static_cast<unsigned long>(start - 1), 1);
    memo->setSelection(start, end);
}

QMimeData *TMemo::Editor::toMimeData(const QByteArray &text, bool rectangular) const
{
    // The selection's text without the breaks in it.
    const long start = memo->send(SCI_GETSELECTIONSTART), end = memo->send(SCI_GETSELECTIONEND);
    if (memo->breaks.empty() || rectangular || text.size() != end - start)
        return QsciScintilla::toMimeData(text, rectangular);
    const std::string plain = memo->listText(start, end);
    return QsciScintilla::toMimeData(QByteArray(plain.data(), qsizetype(plain.size())), rectangular);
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
    if (i < 0)
        return {};
    long line = memo->breaks.boxLine(i, [this](long pos) { return memo->lineAt(pos); });
    if (line >= memo->send(Sci::SCI_GETLINECOUNT))
        return {};
    std::string text;
    size_t chars = 0;
    for (;;) {
        const long start = memo->lineStart(line);
        const long end = memo->send(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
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
            if (continuationByte(text[k]))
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

void TMemoLines::LoadFromFile(const std::string &fileName)
{
    BusyCursor busy;
    const FileText text = readTextFile(fileName, memo->capacity);
    memo->replaceText(text.data(), text.size());
}

void TMemoLines::SaveToFile(const std::string &fileName) const
{
    BusyCursor busy;
    // The pieces of the editor's own buffer, one after another.
    const std::vector<std::string_view> parts = memo->spans();
    writeTextFile(fileName, TextParts(parts));
}

// ---------------------------------------------------------------------------

TMemo::TMemo(QWidget *parent) : QWidget(parent), editor(new Editor(this))
{
    // The box takes the focus and hands its keys to the editor.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    editor->setFocusPolicy(Qt::NoFocus);

    // A document without style bytes: the box shows one style only, and a
    // large list then costs one byte per character instead of two. The
    // editor holds the one reference to it from here on.
    void *document = reinterpret_cast<void *>(
        send(Sci::SCI_CREATEDOCUMENT, 0UL, long(Sci::SC_DOCUMENTOPTION_STYLES_NONE)));
    editor->SendScintilla(Sci::SCI_SETDOCPOINTER, 0UL, document);
    editor->SendScintilla(Sci::SCI_RELEASEDOCUMENT, 0UL, document);

    send(Sci::SCI_SETCODEPAGE, Sci::SC_CP_UTF8);
    send(Sci::SCI_SETLEXER, Sci::SCLEX_NULL);
    send(Sci::SCI_SETEOLMODE, Sci::SC_EOL_CRLF);
    send(Sci::SCI_SETPASTECONVERTENDINGS, 1);
    send(Sci::SCI_SETMODEVENTMASK, changeEvents);
    // A text box has one selection, never a rectangle.
    send(Sci::SCI_SETMULTIPLESELECTION, 0);
    send(Sci::SCI_SETRECTANGULARSELECTIONMODIFIER, Sci::SCMOD_SUPER);

    for (unsigned long margin = 0; margin < 5; ++margin)
        send(Sci::SCI_SETMARGINWIDTHN, margin, 0);
    // The small gap a text box leaves between its frame and its text.
    send(Sci::SCI_SETMARGINLEFT, 0, 2);
    send(Sci::SCI_SETMARGINRIGHT, 0, 2);
    send(Sci::SCI_SETCARETLINEVISIBLE, 0);
    send(Sci::SCI_SETCARETWIDTH, 1);
    // The horizontal range follows the widest line shown, as in a text box,
    // instead of Scintilla's fixed 2000 pixels.
    send(Sci::SCI_SETSCROLLWIDTH, 1);
    send(Sci::SCI_SETSCROLLWIDTHTRACKING, 1);
    editor->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    for (int i = 0; i < 32; ++i) {
        const char c1[3] = {'\xC2', char(0x80 + i), '\0'};
        editor->SendScintilla(Sci::SCI_SETREPRESENTATION, c1, c1Names[i]);
    }
    // The soft hyphen would take no room at all, and the caret would seem
    // stuck on it.
    editor->SendScintilla(Sci::SCI_SETREPRESENTATION, "\xC2\xAD", "SHY");
    for (QsciCommand::Command command : editorOnlyCommands) {
        if (QsciCommand *c = editor->standardCommands()->find(command)) {
            c->setKey(0);
            c->setAlternateKey(0);
        }
    }

    textFont = font();
    applyStyle();
    applyScrollBars();
    connect(editor, &Sci::SCN_MODIFIED, this,
            [this](int position, int type, const char *, int n) { modified(type, position, n); });
    installMemoAccessible();
    connect(editor, &Sci::SCN_UPDATEUI, this, [this] { accessibleCaretMoved(this); });
}

TMemo::~TMemo() = default;

long TMemo::send(unsigned int message, unsigned long wParam, long lParam) const
{
    return editor->SendScintilla(message, wParam, lParam);
}

long TMemo::lineAt(long pos) const { return send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos)); }

long TMemo::lineStart(long line) const { return send(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)); }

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
    setSelection(positionOfBytes(start), std::max(positionOfBytes(start), positionOfBytes(start + length)));
}

std::string TMemo::SelText() const
{
    return listText(send(Sci::SCI_GETSELECTIONSTART), send(Sci::SCI_GETSELECTIONEND));
}

size_t TMemo::GetTextLen() const { return size_t(length()) - breaks.size(); }

void TMemo::SelectAll() { send(Sci::SCI_SELECTALL); }

void TMemo::CopyToClipboard() const { editor->copy(); }

void TMemo::CutToClipboard()
{
    edit([this] { editor->cut(); });
}

void TMemo::PasteFromClipboard()
{
    edit([this] { editor->paste(); });
}

void TMemo::Undo()
{
    edit([this] { editor->undo(); });
}

void TMemo::setSelection(long anchor, long caret)
{
    send(Sci::SCI_SETSEL, static_cast<unsigned long>(anchor), caret);
}

bool TMemo::midWordBreak(long pos) const
{
    return breaks.isBreak(pos) && pos > 0 && wordByte(send(Sci::SCI_GETCHARAT, static_cast<unsigned long>(pos - 1))) &&
           wordByte(send(Sci::SCI_GETCHARAT, static_cast<unsigned long>(pos + 1)));
}

QWidget *TMemo::textArea() const { return editor->viewport(); }

void TMemo::replaceRange(long from, long to, std::string_view text)
{
    edit([&] {
        send(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(from), to);
        editor->SendScintilla(Sci::SCI_REPLACETARGET, uintptr_t(text.size()), text.data());
    });
}

long TMemo::positionOfBytes(size_t bytes) const
{
    long pos = std::min(breaks.toBox(long(std::min(bytes, GetTextLen()))), length());
    while (pos > 0 && continuationByte(char(send(Sci::SCI_GETCHARAT, static_cast<unsigned long>(pos)))))
        --pos;
    return pos;
}

std::string TMemo::listText(long from, long to) const
{
    std::string text;
    text.reserve(size_t(to - from));
    // The range from the editor's buffer, moving its gap only if inside.
    const auto *data = reinterpret_cast<const char *>(
        send(Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), to - from));
    const std::vector<long> &at = breaks.positions();
    long start = from;
    for (auto b = std::lower_bound(at.begin(), at.end(), from); b != at.end() && *b < to; ++b) {
        text.append(data + (start - from), size_t(*b - start));
        start = *b + 1;
    }
    text.append(data + (start - from), size_t(to - start));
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

void TMemo::resizeEvent(QResizeEvent *) { editor->setGeometry(rect()); }

QVariant TMemo::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // QScintilla hands input methods the whole paragraph around the caret,
    // and a list has no blank lines: that would be the whole list, copied at
    // every caret move. The caret's row is the text around it here.
    const long caret = send(Sci::SCI_GETCURRENTPOS);
    const long line = lineAt(caret);
    const long start = lineStart(line);
    const long end = send(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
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
    using By = SoftBreaks::By;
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

bool TMemo::needsFixing(bool insert, long pos, long n) const
{
    const auto lineEnd = [this](long line) { return send(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line)); };
    if (insert) {
        const long line = lineAt(pos);
        return lineEnd(line) - lineStart(line) + n > long(SoftBreaks::longLine) || breaks.isBreak(pos) ||
               breaks.isBreak(pos - 1);
    }
    // A break at either end or inside, or two lines joined into a long one.
    if (breaks.before(pos + n + 1) > breaks.before(pos - 1))
        return true;
    const long first = lineAt(pos), last = lineAt(pos + n);
    return first != last && pos - lineStart(first) + lineEnd(last) - (pos + n) > long(SoftBreaks::longLine);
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
        fire(OnChange, this);
    }
}

bool TMemo::fixLines()
{
    const auto lineEnd = [this](long line) { return send(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line)); };
    const auto charAt = [this](long pos) { return send(Sci::SCI_GETCHARAT, static_cast<unsigned long>(pos)); };
    bool fixed = false;
    // A break with a line end or nothing on a side ends no piece of its own,
    // and after a CR it would make a CR LF: it goes.
    const long lo = lineStart(lineAt(std::clamp(dirtyFrom, 0L, length()))) - 1;
    const long hi = lineEnd(lineAt(std::clamp(dirtyTo, 0L, length()))) + 1;
    const std::vector<long> &at = breaks.positions();
    for (long k = breaks.before(hi + 1) - 1; k >= 0 && at[size_t(k)] >= lo; --k) {
        const long b = at[size_t(k)];
        const long before = b > 0 ? charAt(b - 1) : '\n', after = b + 1 < length() ? charAt(b + 1) : '\n';
        if (before == '\r' || before == '\n' || after == '\r' || after == '\n') {
            send(Sci::SCI_DELETERANGE, static_cast<unsigned long>(b), 1);
            fixed = true;
        }
    }
    // A line grown long is cut, from the last so earlier lines stay put.
    const long first = lineAt(std::clamp(dirtyFrom, 0L, length()));
    for (long line = lineAt(std::clamp(dirtyTo, 0L, length())); line >= first; --line) {
        const long start = lineStart(line), end = lineEnd(line);
        if (end - start <= long(SoftBreaks::longLine))
            continue;
        const std::string text = listText(start, end);
        std::string pieces;
        pieces.reserve(text.size() + text.size() / SoftBreaks::longestPiece + 1);
        std::vector<long> offsets;
        size_t from = 0;
        for (const size_t cut : SoftBreaks::plan(text)) {
            pieces.append(text, from, cut - from);
            offsets.push_back(long(pieces.size()));
            pieces += '\n';
            from = cut;
        }
        pieces.append(text, from);
        breaks.expectBreaks(std::move(offsets));
        send(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(start), end);
        editor->SendScintilla(Sci::SCI_REPLACETARGET, uintptr_t(pieces.size()), pieces.c_str());
        fixed = true;
    }
    return fixed;
}

void TMemo::replaceText(const char *data, size_t size)
{
    if (size == GetTextLen()) {
        size_t done = 0;
        for (const std::string_view part : spans()) {
            if (std::memcmp(part.data(), data + done, part.size()) != 0)
                break;
            done += part.size();
        }
        if (done == size) {
            // The same text: the box is left as it is, only its history goes.
            send(Sci::SCI_EMPTYUNDOBUFFER);
            breaks.assign(std::vector<long>(breaks.positions()));
            return;
        }
    }
    const std::vector<size_t> points = SoftBreaks::plan({data, size});
    // One insertion, heard by no one and kept in no undo history: undo must
    // not bring the old text back, and the change is announced once below.
    send(Sci::SCI_SETMODEVENTMASK, 0);
    send(Sci::SCI_SETUNDOCOLLECTION, 0);
    send(Sci::SCI_CLEARALL);
    // Room for the text and some typing: a full buffer would be copied whole
    // at the next keystroke, or even when the text is next read.
    send(Sci::SCI_ALLOCATE, static_cast<unsigned long>(size + points.size() + typingRoom));
    const auto append = [this](const char *p, size_t n) { editor->SendScintilla(Sci::SCI_APPENDTEXT, uintptr_t(n), p); };
    // The pieces with their breaks go in a few megabytes at a time: each
    // insertion costs Scintilla some bookkeeping of its own.
    constexpr size_t batch = size_t(4) << 20;
    std::string pieces;
    std::vector<long> at;
    at.reserve(points.size());
    size_t from = 0;
    for (size_t k = 0; k <= points.size(); ++k) {
        const size_t to = k < points.size() ? points[k] : size;
        if (to - from > batch) {
            // Ordinary lines between long ones go in as they are.
            append(pieces.data(), pieces.size());
            pieces.clear();
            append(data + from, to - from);
        } else {
            pieces.append(data + from, to - from);
        }
        if (k < points.size()) {
            at.push_back(long(to + k));
            pieces += '\n';
        }
        if (pieces.size() >= batch || k == points.size()) {
            append(pieces.data(), pieces.size());
            pieces.clear();
        }
        from = to;
    }
    breaks.assign(std::move(at));
    send(Sci::SCI_SETUNDOCOLLECTION, 1);
    send(Sci::SCI_EMPTYUNDOBUFFER);
    send(Sci::SCI_SETMODEVENTMASK, changeEvents);
    send(Sci::SCI_SETXOFFSET, 0);
    fire(OnChange, this);
}

long TMemo::boxChars(long pos) const
{
    if (!characterIndex) {
        // Kept by the editor from here on; it costs a few bytes a line, so
        // only a box that assistive technology reads has one.
        send(Sci::SCI_ALLOCATELINECHARACTERINDEX, Sci::SC_LINECHARACTERINDEX_UTF32);
        characterIndex = true;
    }
    const long line = lineAt(pos);
    return send(Sci::SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line), Sci::SC_LINECHARACTERINDEX_UTF32) +
           send(Sci::SCI_COUNTCHARACTERS, static_cast<unsigned long>(lineStart(line)), pos);
}

long TMemo::listChars(long pos) const
{
    return breaks.toListUnits(pos, [this](long p) { return boxChars(p); });
}

long TMemo::positionOfChars(long chars, bool afterBreak) const
{
    const long total = boxChars(length());
    const long units = std::clamp(breaks.toBoxUnits(std::max(0L, chars), [this](long p) { return boxChars(p); }, afterBreak),
                                  0L, total);
    const long line = send(Sci::SCI_LINEFROMINDEXPOSITION, static_cast<unsigned long>(units),
                           Sci::SC_LINECHARACTERINDEX_UTF32);
    const long start = lineStart(line);
    const long within =
        units - send(Sci::SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line), Sci::SC_LINECHARACTERINDEX_UTF32);
    return within == 0 ? start : send(Sci::SCI_POSITIONRELATIVE, static_cast<unsigned long>(start), within);
}

void TMemo::listLineAround(long pos, long *start, long *end) const
{
    const auto lineOf = [this](long p) { return lineAt(p); };
    const long line = lineAt(pos);
    const long listLine = breaks.listLine(line, lineStart(line));
    const long next = breaks.boxLine(listLine + 1, lineOf);
    *start = lineStart(breaks.boxLine(listLine, lineOf));
    *end = next < send(Sci::SCI_GETLINECOUNT) ? lineStart(next) : length();
}

void TMemo::applyStyle()
{
    // Scintilla takes sizes in points; the layer's fonts are sized in pixels.
    QFont font = textFont;
    if (font.pointSizeF() <= 0 && font.pixelSize() > 0)
        font.setPointSizeF(font.pixelSize() * 72.0 / logicalDpiY());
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
