#include "vcl/memo.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QGuiApplication>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "vcl/colors.h"
#include "vcl/memoaccessible.h"
#include "vcl/text.h"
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
    const long lastStart = memo->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, lines - 1);
    const long length = memo->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    // Scintilla counts the empty line after a final line break; the list does not.
    return int(lastStart == length ? lines - 1 : lines);
}

std::string TMemoLines::Get(int i, size_t maxBytes) const
{
    if (i < 0 || i >= memo->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT))
        return {};
    const long start = memo->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, i);
    const long end = memo->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, i);
    const size_t n = std::min(size_t(end - start), maxBytes);
    std::string line(n, '\0');
    // Copies the range from either side of Scintilla's gap without moving it;
    // the terminating zero it writes lands on the string's own terminator.
    if (n > 0)
        memo->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, start, long(start + n), line.data());
    return line;
}

std::string TMemoLines::Text() const { return std::string(memo->bytes()); }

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
    // The memo's own bytes, straight from its buffer.
    writeTextFile(fileName, memo->bytes());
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

    // Code page 0: one byte is one character, stored as it is.
    SendScintilla(SCI_SETCODEPAGE, 0L);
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
    // Wrapping needs the layout of the lines in view only, never the document's.
    SendScintilla(SCI_SETLAYOUTCACHE, long(on ? SC_CACHE_PAGE : SC_CACHE_CARET));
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

std::string_view TMemo::bytes() const
{
    const auto size = size_t(SendScintilla(SCI_GETLENGTH));
    // Moves Scintilla's gap to the end once; no copy.
    const auto *data = static_cast<const char *>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return {data, size};
}

void TMemo::replaceText(const char *data, size_t size)
{
    const std::string_view old = bytes();
    if (old.size() == size && (size == 0 || std::memcmp(old.data(), data, size) == 0)) {
        // The same text: the box is left as it is, only its history goes.
        SendScintilla(SCI_EMPTYUNDOBUFFER);
        return;
    }
    // One insertion, heard by no one and kept in no undo history: undo must
    // not bring the old text back, and the change is announced once below.
    SendScintilla(SCI_SETMODEVENTMASK, 0L);
    SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
    SendScintilla(SCI_CLEARALL);
    // Room for the text and some typing: a full buffer would be copied whole
    // at the next keystroke, or even when the text is next read.
    SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(size + typingRoom));
    SendScintilla(SCI_APPENDTEXT, uintptr_t(size), data);
    SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETMODEVENTMASK, long(changeEvents));
    SendScintilla(SCI_SETXOFFSET, 0L);
    fire(OnChange, this);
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
