#include "vcl/memo.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vcl/codepage.h"
#include "vcl/colors.h"
#include "vcl/exception.h"
#include "vcl/memoaccessible.h"
#include "vcl/textfile.h"

namespace vcl {

namespace {

// The box listens for changes only as they are about to happen: QScintilla
// answers every completed insertion or deletion with a count of the
// characters before it, which costs a keystroke near the end of a large list
// a tenth of a second.
constexpr int changeEvents = QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE;

// Latin-1's second control block (0x80-0x9F) has no glyphs: shown as marks
// like the first block's, so that no byte of the text is invisible.
constexpr const char *c1Names[32] = {
    "PAD", "HOP", "BPH", "NBH", "IND", "NEL", "SSA", "ESA", "HTS", "HTJ", "VTS",
    "PLD", "PLU", "RI",  "SS2", "SS3", "DCS", "PU1", "PU2", "STS", "CCH", "MW",
    "SPA", "EPA", "SOS", "SGCI", "SCI", "CSI", "ST", "OSC", "PM",  "APC",
};

// Free bytes left after a text that is put into the box.
constexpr size_t typingRoom = 64 * 1024;

// Editor commands a plain text box does not have; a stray Ctrl+L or Ctrl+U
// would otherwise delete a line or change its case.
constexpr QsciCommand::Command editorOnlyCommands[] = {
    QsciCommand::LineDelete,          QsciCommand::LineCut,
    QsciCommand::LineCopy,            QsciCommand::LineTranspose,
    QsciCommand::LineDuplicate,       QsciCommand::SelectionDuplicate,
    QsciCommand::MoveSelectedLinesUp, QsciCommand::MoveSelectedLinesDown,
    QsciCommand::SelectionLowerCase,  QsciCommand::SelectionUpperCase,
    QsciCommand::ZoomIn,              QsciCommand::ZoomOut,
    QsciCommand::ReverseLines,
};

// Scintilla lays out a whole line, measuring every byte of it, whenever any
// part of it shows or the caret moves on it: a 120 MB line costs a minute
// and most of a gigabyte each time. A line longer than a few pages of text
// is therefore shown in pieces, each ended by a lone LF that only the box
// sees (a soft break); every real break in such a text is CR LF. A piece
// lays out in about 2 ms, a box full of them in a few dozen.
constexpr size_t longLine = 16 * 1024;
constexpr size_t longestPiece = 4 * 1024;
// A piece ends after a space within this many bytes of its longest end,
// as a wrapped line would.
constexpr size_t pieceSlack = 256;

// Whether the byte at i of text is a soft break: a LF not after a CR.
bool isSoftBreak(const char *text, size_t i) { return text[i] == '\n' && (i == 0 || text[i - 1] != '\r'); }

// The last LF of the n bytes at p (any LF where the system lacks memrchr).
const char *lastLineFeed(const char *p, size_t n)
{
#ifdef __GLIBC__
    return static_cast<const char *>(::memrchr(p, '\n', n));
#else
    return static_cast<const char *>(std::memchr(p, '\n', n));
#endif
}

// Where soft breaks go into text (each before the byte at that offset), or
// none when no line is longer than longLine or when the text has a lone CR or
// LF of its own, which a soft break could not be told from.
std::vector<size_t> softBreakPoints(std::string_view text)
{
    std::vector<size_t> points;
    const char *p = text.data();
    const size_t n = text.size();
    size_t start = 0;   // where a line, or the part of one not yet looked at, begins
    while (n - start > longLine) {
        // A line no longer than longLine has its LF within that and its CR.
        if (const char *lf = lastLineFeed(p + start, longLine + 2)) {
            start = size_t(lf - p) + 1;
            continue;
        }
        const auto *lf = static_cast<const char *>(std::memchr(p + start, '\n', n - start));
        const size_t next = lf ? size_t(lf - p) + 1 : n;
        const size_t end = lf && lf > p + start && lf[-1] == '\r' ? next - 2 : lf ? next - 1 : n;
        while (end - start > longestPiece) {
            size_t cut = start + longestPiece;
            for (size_t i = cut; i > cut - pieceSlack; --i) {
                if (p[i - 1] == ' ') {
                    cut = i;
                    break;
                }
            }
            points.push_back(cut);
            start = cut;
        }
        start = next;
    }
    if (points.empty())
        return points;
    for (const char *lf = p; (lf = static_cast<const char *>(std::memchr(lf, '\n', size_t(p + text.size() - lf))));
         ++lf)
        if (isSoftBreak(p, size_t(lf - p)))
            return {};
    for (const char *cr = p; (cr = static_cast<const char *>(std::memchr(cr, '\r', size_t(p + text.size() - cr))));
         ++cr)
        if (size_t(cr - p) + 1 == text.size() || cr[1] != '\n')
            return {};
    return points;
}

// The text without its soft breaks.
std::string withoutSoftBreaks(std::string_view text)
{
    std::string plain;
    plain.resize(text.size());
    size_t n = 0, from = 0;
    for (const char *lf = text.data();
         (lf = static_cast<const char *>(std::memchr(lf, '\n', size_t(text.data() + text.size() - lf)))); ++lf) {
        const size_t at = size_t(lf - text.data());
        if (!isSoftBreak(text.data(), at))
            continue;
        std::memcpy(plain.data() + n, text.data() + from, at - from);
        n += at - from;
        from = at + 1;
    }
    std::memcpy(plain.data() + n, text.data() + from, text.size() - from);
    plain.resize(n + text.size() - from);
    return plain;
}

class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace

// ---------------------------------------------------------------------------

int TMemoLines::Count() const
{
    const long lines = memo->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
    if (!memo->softBroken) {
        const long lastStart = memo->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, lines - 1);
        const long length = memo->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
        // Scintilla counts the empty line after a final line break; the list does not.
        return int(lastStart == length ? lines - 1 : lines);
    }
    // A soft break starts no line of the list; a final line break is the
    // text's last byte but for soft breaks.
    const std::string_view raw = memo->rawBytes();
    size_t end = raw.size();
    while (end > 0 && isSoftBreak(raw.data(), end - 1))
        --end;
    const bool finalBreak = end == 0 || raw[end - 1] == '\n' || raw[end - 1] == '\r';
    return int(lines - long(memo->softBreakLines().size()) - (finalBreak ? 1 : 0));
}

std::string TMemoLines::Get(int i, size_t maxBytes) const
{
    if (i < 0)
        return {};
    // The box's line where line i of the list begins: one further on for each
    // soft break before it.
    const std::vector<long> *soft = memo->softBroken ? &memo->softBreakLines() : nullptr;
    long line = i;
    size_t k = 0;
    while (soft && k < soft->size() && (*soft)[k] < line) {
        ++line;
        ++k;
    }
    if (line >= memo->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT))
        return {};
    std::string text;
    for (;;) {
        const long start = memo->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
        const long end = memo->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line);
        const size_t n = std::min(size_t(end - start), maxBytes - text.size());
        const size_t done = text.size();
        text.resize(done + n);
        // Copies the range from either side of Scintilla's gap without moving
        // it; the terminating zero it writes lands on the string's own
        // terminator.
        if (n > 0)
            memo->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, start, long(start + n), text.data() + done);
        // A line shown in pieces goes on in the next piece.
        if (!soft || k >= soft->size() || (*soft)[k] != line || text.size() >= maxBytes)
            return text;
        ++k;
        ++line;
    }
}

std::string TMemoLines::Text() const { return std::string(memo->bytes()); }

void TMemoLines::SetText(std::string_view text) { memo->replaceText(text.data(), text.size()); }

void TMemoLines::LoadFromFile(const std::string &fileName)
{
    BusyCursor busy;
    const FileText file = readTextFile(fileName, memo->capacity);
    const DecodedText decoded = decodeText(file.view(), userCodePage());
    const std::string_view text = decoded.text();
    if (text.size() > memo->capacity)
        throw EOutOfResources("Text exceeds memo capacity");
    memo->replaceText(text.data(), text.size());
    encoding = decoded.encoding;
}

void TMemoLines::SaveToFile(const std::string &fileName)
{
    BusyCursor busy;
    // A UTF-8 list goes out as the memo's own bytes, straight from its buffer.
    const EncodedText encoded = encodeText(memo->bytes(), encoding);
    const auto parts = encoded.parts();
    writeTextFile(fileName, TextParts(parts));
    encoding = encoded.encoding;
}

// ---------------------------------------------------------------------------

TMemo::TMemo(QWidget *parent) : QsciScintilla(parent)
{
    // A document without style bytes: the box shows one style only, and a
    // large list then costs one byte per character instead of two. The
    // editor holds the one reference to it from here on.
    void *document = reinterpret_cast<void *>(
        SendScintilla(SCI_CREATEDOCUMENT, 0UL, long(SC_DOCUMENTOPTION_STYLES_NONE)));
    SendScintilla(SCI_SETDOCPOINTER, 0UL, document);
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, document);

    // The layer's text is UTF-8.
    SendScintilla(SCI_SETCODEPAGE, long(SC_CP_UTF8));
    SendScintilla(SCI_SETLEXER, long(SCLEX_NULL));
    SendScintilla(SCI_SETEOLMODE, long(SC_EOL_CRLF));
    SendScintilla(SCI_SETPASTECONVERTENDINGS, 1L);
    SendScintilla(SCI_SETMODEVENTMASK, long(changeEvents));

    for (int margin = 0; margin < 5; ++margin)
        SendScintilla(SCI_SETMARGINWIDTHN, margin, 0L);
    // The small gap a text box leaves between its frame and its text.
    SendScintilla(SCI_SETMARGINLEFT, 0UL, 2L);
    SendScintilla(SCI_SETMARGINRIGHT, 0UL, 2L);
    SendScintilla(SCI_SETCARETLINEVISIBLE, 0L);
    SendScintilla(SCI_SETCARETWIDTH, 1L);
    // The horizontal range follows the widest line shown, as in a text box,
    // instead of Scintilla's fixed 2000 pixels.
    SendScintilla(SCI_SETSCROLLWIDTH, 1L);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1L);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    for (int i = 0; i < 32; ++i) {
        const char byte[2] = {char(0x80 + i), '\0'};
        SendScintilla(SCI_SETREPRESENTATION, byte, c1Names[i]);
    }
    // The soft hyphen would take no room at all, and the caret would seem
    // stuck on it.
    SendScintilla(SCI_SETREPRESENTATION, "\xAD", "SHY");
    for (QsciCommand::Command command : editorOnlyCommands) {
        if (QsciCommand *c = standardCommands()->find(command)) {
            c->setKey(0);
            c->setAlternateKey(0);
        }
    }

    textFont = font();
    applyStyle();
    applyScrollBars();
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this, [this] { noteChange(); });

    installMemoAccessible();
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this] { accessibleCaretMoved(this); });
}

TMemo::~TMemo() = default;

void TMemo::SetWordWrap(bool on)
{
    // The layouts of the lines in view are kept, so a repaint, a scroll
    // sideways or a caret move measures no text again; wrapping needs no
    // more than those either.
    SendScintilla(SCI_SETLAYOUTCACHE, long(SC_CACHE_PAGE));
    SendScintilla(SCI_SETWRAPMODE, long(on ? SC_WRAP_WORD : SC_WRAP_NONE));
    applyScrollBars();
}

void TMemo::SetScrollBars(bool horizontal, bool vertical)
{
    horizontalBar = horizontal;
    verticalBar = vertical;
    SendScintilla(SCI_SETHSCROLLBAR, long(horizontal));
    SendScintilla(SCI_SETVSCROLLBAR, long(vertical));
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

bool TMemo::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab move on as in a text box; Scintilla would insert a tab.
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void TMemo::wheelEvent(QWheelEvent *e)
{
    // A text box scrolls with the wheel whatever the modifiers; it never zooms.
    QsciScintillaBase::wheelEvent(e);
}

QVariant TMemo::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // QScintilla hands input methods the whole paragraph around the caret,
    // and a list has no blank lines: that would be the whole list, copied at
    // every caret move. The caret's line is the text around it here.
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    const long line = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret));
    const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    switch (query) {
    case Qt::ImSurroundingText: {
        std::string text(size_t(end - start), '\0');
        if (end > start)
            SendScintilla(SCI_GETTEXTRANGE, start, end, text.data());
        return toQt(text);
    }
    case Qt::ImCursorPosition:
        return int(caret - start);
    case Qt::ImAnchorPosition:
        return int(std::clamp(SendScintilla(SCI_GETANCHOR), start, end) - start);
    default:
        return QsciScintilla::inputMethodQuery(query);
    }
}

bool TMemo::event(QEvent *e)
{
    // A new theme: its colours for the text and, where needed, the paper.
    if (e->type() == QEvent::PaletteChange)
        applyStyle();
    return announcingChanges([&] { return QsciScintilla::event(e); });
}

bool TMemo::viewportEvent(QEvent *e)
{
    return announcingChanges([&] { return QsciScintilla::viewportEvent(e); });
}

template <typename Dispatch>
bool TMemo::announcingChanges(Dispatch dispatch)
{
    ++eventDepth;
    const bool handled = dispatch();
    --eventDepth;
    if (eventDepth == 0)
        announceChange();
    return handled;
}

void TMemo::noteChange()
{
    forgetDerived();
    if (changePending)
        return;
    changePending = true;
    // A change made outside the box's own events (a context-menu action) is
    // announced as soon as control is back in the event loop.
    if (eventDepth == 0)
        QMetaObject::invokeMethod(this, [this] { announceChange(); }, Qt::QueuedConnection);
}

void TMemo::announceChange()
{
    if (!changePending)
        return;
    changePending = false;
    fire(OnChange, this);
}

std::string_view TMemo::rawBytes() const
{
    const auto size = size_t(SendScintilla(SCI_GETLENGTH));
    // Moves Scintilla's gap to the end once; no copy.
    const auto *data = static_cast<const char *>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return {data, size};
}

std::string_view TMemo::bytes() const
{
    if (!softBroken)
        return rawBytes();
    if (!plainValid) {
        plainText = withoutSoftBreaks(rawBytes());
        plainValid = true;
        // Every caller is done with it by the time control is back in the
        // event loop: the copy goes then, instead of doubling a large list
        // in memory until the next change.
        QMetaObject::invokeMethod(
            const_cast<TMemo *>(this),
            [this] {
                plainText = std::string();
                plainValid = false;
            },
            Qt::QueuedConnection);
    }
    return plainText;
}

const std::vector<long> &TMemo::softBreakLines() const
{
    if (!softLinesValid) {
        softLines.clear();
        const std::string_view raw = rawBytes();
        const char *end = raw.data() + raw.size();
        for (const char *lf = raw.data(); (lf = static_cast<const char *>(std::memchr(lf, '\n', size_t(end - lf))));
             ++lf) {
            const auto at = size_t(lf - raw.data());
            if (isSoftBreak(raw.data(), at))
                softLines.push_back(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(at)));
        }
        softLinesValid = true;
    }
    return softLines;
}

void TMemo::forgetDerived()
{
    plainText = std::string();
    plainValid = false;
    softLinesValid = false;
}

void TMemo::replaceText(const char *data, size_t size)
{
    const std::string_view old = bytes();
    if (old.size() == size && (size == 0 || std::memcmp(old.data(), data, size) == 0)) {
        // The same text: the box is left as it is, only its history goes.
        SendScintilla(SCI_EMPTYUNDOBUFFER);
        return;
    }
    const std::vector<size_t> points = softBreakPoints({data, size});
    // One insertion, heard by no one and kept in no undo history: undo must
    // not bring the old text back, and the change is announced once below.
    SendScintilla(SCI_SETMODEVENTMASK, 0L);
    SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
    SendScintilla(SCI_CLEARALL);
    // Room for the text and some typing: a full buffer would be copied whole
    // at the next keystroke, or even when the text is next read.
    SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(size + points.size() + typingRoom));
    if (points.empty()) {
        SendScintilla(SCI_APPENDTEXT, uintptr_t(size), data);
    } else {
        // The pieces with their soft breaks go in a few megabytes at a time:
        // each insertion costs Scintilla some bookkeeping of its own.
        constexpr size_t batch = size_t(4) << 20;
        std::string pieces;
        pieces.reserve(batch + longestPiece + 1);
        const auto flush = [&] {
            SendScintilla(SCI_APPENDTEXT, uintptr_t(pieces.size()), pieces.data());
            pieces.clear();
        };
        size_t from = 0;
        for (size_t k = 0; k <= points.size(); ++k) {
            const size_t to = k < points.size() ? points[k] : size;
            if (to - from > batch) {
                // Ordinary lines between long ones go in as they are.
                flush();
                SendScintilla(SCI_APPENDTEXT, uintptr_t(to - from), data + from);
            } else {
                pieces.append(data + from, to - from);
            }
            if (k < points.size())
                pieces += '\n';
            if (pieces.size() >= batch || k == points.size())
                flush();
            from = to;
        }
    }
    softBroken = !points.empty();
    forgetDerived();
    SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETMODEVENTMASK, long(changeEvents));
    SendScintilla(SCI_SETXOFFSET, 0L);
    fire(OnChange, this);
}

void TMemo::keyPressEvent(QKeyEvent *e)
{
    // A soft break is no byte of the text: the keys that act on the byte
    // beside the caret step over it first.
    const int key = e->key();
    if (softBroken && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        (key == Qt::Key_Backspace || key == Qt::Key_Left || key == Qt::Key_Delete || key == Qt::Key_Right)) {
        const long caret = SendScintilla(SCI_GETCURRENTPOS);
        const auto softAt = [this](long pos) {
            return pos >= 0 && SendScintilla(SCI_GETCHARAT, pos) == '\n' &&
                   (pos == 0 || SendScintilla(SCI_GETCHARAT, pos - 1) != '\r');
        };
        if (caret == SendScintilla(SCI_GETANCHOR)) {
            const bool back = key == Qt::Key_Backspace || key == Qt::Key_Left;
            if (back ? softAt(caret - 1) : softAt(caret))
                SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(back ? caret - 1 : caret + 1));
        }
    }
    QsciScintilla::keyPressEvent(e);
}

QMimeData *TMemo::toMimeData(const QByteArray &text, bool rectangular) const
{
    if (!softBroken)
        return QsciScintilla::toMimeData(text, rectangular);
    const std::string plain = withoutSoftBreaks({text.constData(), size_t(text.size())});
    return QsciScintilla::toMimeData(QByteArray(plain.data(), qsizetype(plain.size())), rectangular);
}

QByteArray TMemo::fromMimeData(const QMimeData *source, bool &rectangular) const
{
    const QByteArray text = QsciScintilla::fromMimeData(source, rectangular);
    if (!softBroken)
        return text;
    // Every line break put into a text with soft breaks is CR LF, so that no
    // lone LF of the user's is taken for a soft one.
    QByteArray crlf;
    crlf.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            crlf += "\r\n";
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            crlf += c;
        }
    }
    return crlf;
}

void TMemo::applyStyle()
{
    // Scintilla takes sizes in points; the layer's fonts are sized in pixels.
    QFont font = textFont;
    if (font.pointSizeF() <= 0 && font.pixelSize() > 0)
        font.setPointSizeF(font.pixelSize() * 72.0 / logicalDpiY());
    setFont(font);
    const QColor textColour = palette().color(QPalette::Text);
    // A fixed paper is a light-theme colour: with a dark theme's light text
    // it would be unreadable, and the box shows as the theme's boxes do.
    const bool own = paperColor.isValid() && ContrastRatio(textColour, paperColor) >= textContrast;
    const QColor paper = own ? paperColor : palette().color(QPalette::Base);
    SendScintilla(SCI_STYLESETFORE, STYLE_DEFAULT, textColour);
    SendScintilla(SCI_STYLESETBACK, STYLE_DEFAULT, paper);
    // Every style, the control-character marks' included, like the default.
    SendScintilla(SCI_STYLECLEARALL);
    // QsciScintilla keeps its own record of the two colours.
    setColor(textColour);
    setPaper(paper);
    SendScintilla(SCI_SETCARETFORE, textColour);
}

void TMemo::applyScrollBars()
{
    // Scintilla asks for bars "as needed" whenever wrapping or the bars
    // change; a memo shows its bars always or never.
    setHorizontalScrollBarPolicy(horizontalBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(verticalBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

} // namespace vcl
