#include "vcl/memoeditor.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QKeyEvent>
#include <QMimeData>

#include <algorithm>
#include <cctype>
#include <string>

#include "vcl/graphemes.h"
#include "vcl/qtext.h"

namespace vcl {

namespace {

// The C1 control characters (U+0080-U+009F) have no glyphs: shown as marks
// like the C0 ones, so that no character of the text is invisible.
constexpr const char *c1Names[32] = {
    "PAD", "HOP", "BPH", "NBH", "IND", "NEL", "SSA", "ESA", "HTS", "HTJ", "VTS",
    "PLD", "PLU", "RI",  "SS2", "SS3", "DCS", "PU1", "PU2", "STS", "CCH", "MW",
    "SPA", "EPA", "SOS", "SGCI", "SCI", "CSI", "ST", "OSC", "PM",  "APC",
};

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

// A byte of a word as the editor sees words: letters, digits, '_' and every
// byte of a character beyond ASCII.
bool wordByte(long c)
{
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x80 || b == '_' || std::isalnum(b);
}

} // namespace

TMemo::Editor::Editor(TMemo *memo) : QsciScintilla(memo), memo(memo)
{
    // The box has the focus; a click on the editor gives it to the box.
    setFocusPolicy(Qt::NoFocus);

    // A document without style bytes: the box shows one style only, and a
    // large list then costs one byte per character instead of two. The
    // editor holds the one reference to it from here on.
    void *document = reinterpret_cast<void *>(
        SendScintilla(SCI_CREATEDOCUMENT, 0UL, long(SC_DOCUMENTOPTION_STYLES_NONE)));
    SendScintilla(SCI_SETDOCPOINTER, 0UL, document);
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, document);

    SendScintilla(SCI_SETCODEPAGE, long(SC_CP_UTF8));
    SendScintilla(SCI_SETLEXER, long(SCLEX_NULL));
    SendScintilla(SCI_SETEOLMODE, long(SC_EOL_CRLF));
    SendScintilla(SCI_SETPASTECONVERTENDINGS, 1L);
    // A text box has one selection, never a rectangle.
    SendScintilla(SCI_SETMULTIPLESELECTION, 0L);
    SendScintilla(SCI_SETRECTANGULARSELECTIONMODIFIER, long(SCMOD_SUPER));

    for (unsigned long margin = 0; margin < 5; ++margin)
        SendScintilla(SCI_SETMARGINWIDTHN, margin, 0L);
    // The small gap a text box leaves between its frame and its text.
    SendScintilla(SCI_SETMARGINLEFT, 0, 2L);
    SendScintilla(SCI_SETMARGINRIGHT, 0, 2L);
    SendScintilla(SCI_SETCARETLINEVISIBLE, 0L);
    SendScintilla(SCI_SETCARETWIDTH, 1L);
    // The horizontal range follows the widest line shown, as in a text box,
    // instead of Scintilla's fixed 2000 pixels.
    SendScintilla(SCI_SETSCROLLWIDTH, 1L);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1L);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    for (int i = 0; i < 32; ++i) {
        const char c1[3] = {'\xC2', char(0x80 + i), '\0'};
        SendScintilla(SCI_SETREPRESENTATION, c1, c1Names[i]);
    }
    // The soft hyphen would take no room at all, and the caret would seem
    // stuck on it.
    SendScintilla(SCI_SETREPRESENTATION, "\xC2\xAD", "SHY");
    // So would DEL where a font of the system's claims it (Noto does).
    SendScintilla(SCI_SETREPRESENTATION, "\x7F", "DEL");
    for (QsciCommand::Command command : editorOnlyCommands) {
        if (QsciCommand *c = standardCommands()->find(command)) {
            c->setKey(0);
            c->setAlternateKey(0);
        }
    }
}

void TMemo::Editor::contextMenuEvent(QContextMenuEvent *e)
{
    QMenu *menu = createStandardContextMenu();
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    memo->addEncodingMenu(menu);
    menu->popup(e->globalPos());
}

void TMemo::Editor::keyPressEvent(QKeyEvent *e)
{
    const auto modifiers =
        e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    QsciCommand *bound = standardCommands()->boundTo(e->key() | int(modifiers));
    const QString text = e->text();
    const bool typing = !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && !text.isEmpty()
                        && text.front() >= QChar(' ') && text.front() != QChar(0x7F);
    if (bound && command(bound->command())) {
        e->accept();
        return;
    }
    if (typing) {
        memo->makeRoomFor(fromQt(text));
        memo->keepCaretOnClusters();
        overtypeAtBreak();
    }
    if (typing && std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); })) {
        // QScintilla drops a key whose text is one character beyond the
        // Basic Multilingual Plane (an emoji): it goes in as an input
        // method's text does.
        QInputMethodEvent typed;
        typed.setCommitString(text);
        inputMethodEvent(&typed);
        e->accept();
    } else {
        QsciScintilla::keyPressEvent(e);
    }
}

void TMemo::Editor::inputMethodEvent(QInputMethodEvent *e)
{
    if (!e->commitString().isEmpty()) {
        memo->makeRoomFor(fromQt(e->commitString()));
        memo->keepCaretOnClusters();
        overtypeAtBreak();
    }
    QsciScintilla::inputMethodEvent(e);
}

void TMemo::Editor::overtypeAtBreak()
{
    // The editor never types over a line end, and a break is one to it.
    const long caret = memo->send(SCI_GETCURRENTPOS);
    if (SendScintilla(SCI_GETOVERTYPE) && caret == memo->send(SCI_GETANCHOR) && memo->breaks.isBreak(caret))
        memo->setSelection(caret + 1, caret + 1);
}

bool TMemo::Editor::command(int message)
{
    // The move each command makes; a deletion deletes what that move selects.
    static const struct {
        int message, move;
        bool back, word, extend;
    } commands[] = {
        {SCI_CHARLEFT, SCI_CHARLEFT, true, false, false},
        {SCI_CHARLEFTEXTEND, SCI_CHARLEFTEXTEND, true, false, true},
        {SCI_CHARRIGHT, SCI_CHARRIGHT, false, false, false},
        {SCI_CHARRIGHTEXTEND, SCI_CHARRIGHTEXTEND, false, false, true},
        {SCI_WORDLEFT, SCI_WORDLEFT, true, true, false},
        {SCI_WORDLEFTEXTEND, SCI_WORDLEFTEXTEND, true, true, true},
        {SCI_WORDRIGHT, SCI_WORDRIGHT, false, true, false},
        {SCI_WORDRIGHTEXTEND, SCI_WORDRIGHTEXTEND, false, true, true},
        {SCI_WORDRIGHTEND, SCI_WORDRIGHTEND, false, true, false},
        {SCI_WORDRIGHTENDEXTEND, SCI_WORDRIGHTENDEXTEND, false, true, true},
        {SCI_WORDPARTLEFT, SCI_WORDPARTLEFT, true, true, false},
        {SCI_WORDPARTLEFTEXTEND, SCI_WORDPARTLEFTEXTEND, true, true, true},
        {SCI_WORDPARTRIGHT, SCI_WORDPARTRIGHT, false, true, false},
        {SCI_WORDPARTRIGHTEXTEND, SCI_WORDPARTRIGHTEXTEND, false, true, true},
        {SCI_DELETEBACK, SCI_CHARLEFTEXTEND, true, false, true},
        {SCI_DELETEBACKNOTLINE, SCI_CHARLEFTEXTEND, true, false, true},
        {SCI_CLEAR, SCI_CHARRIGHTEXTEND, false, false, true},
        {SCI_DELWORDLEFT, SCI_WORDLEFTEXTEND, true, true, true},
        {SCI_DELWORDRIGHT, SCI_WORDRIGHTEXTEND, false, true, true},
        {SCI_DELWORDRIGHTEND, SCI_WORDRIGHTENDEXTEND, false, true, true},
    };
    // Breaks alone selected: copying or cutting nothing leaves the clipboard
    // and the box alone.
    if (message == SCI_COPY || message == SCI_CUT)
        return memo->SelLength() == 0;
    const auto *c = std::find_if(std::begin(commands), std::end(commands),
                                 [&](const auto &k) { return k.message == message; });
    if (c == std::end(commands))
        return false;
    const bool deletion = c->move != message;
    long caret = memo->send(SCI_GETCURRENTPOS);
    long anchor = memo->send(SCI_GETANCHOR);
    const bool selectsText = memo->breaks.toList(caret) != memo->breaks.toList(anchor);
    if (selectsText && deletion) {
        SendScintilla(SCI_CLEAR);
        return true;
    }
    if (selectsText && !c->extend)
        return false;   // collapses the selection, as without breaks
    if (deletion)
        anchor = caret;
    for (;;) {
        if (c->back ? memo->breaks.isBreak(caret - 1) : memo->breaks.isBreak(caret))
            caret += c->back ? -1 : 1;
        memo->setSelection(c->extend ? anchor : caret, caret);
        SendScintilla(static_cast<unsigned int>(c->move));
        long moved = memo->send(SCI_GETCURRENTPOS);
        // The editor steps by code points: on over the rest of a cluster.
        if (const long edge = memo->clusterEdge(moved, c->back ? -1 : 1); edge != moved) {
            memo->setSelection(c->extend ? anchor : edge, edge);
            moved = edge;
        }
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
    long start = memo->send(SCI_GETSELECTIONSTART), end = memo->send(SCI_GETSELECTIONEND);
    memo->wholeWord(&start, &end);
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

QByteArray TMemo::Editor::fromMimeData(const QMimeData *source, bool &rectangular) const
{
    QByteArray text = QsciScintilla::fromMimeData(source, rectangular);
    memo->makeRoomFor(std::string_view(text.constData(), size_t(text.size())));
    return text;
}

bool TMemo::midWordBreak(long pos) const
{
    const auto byteAt = [this](long p) { return send(QsciScintillaBase::SCI_GETCHARAT, static_cast<unsigned long>(p)); };
    return breaks.isBreak(pos) && pos > 0 && wordByte(byteAt(pos - 1)) && wordByte(byteAt(pos + 1));
}

void TMemo::wholeWord(long *start, long *end) const
{
    using Sci = QsciScintillaBase;
    while (midWordBreak(*end))
        *end = send(Sci::SCI_WORDENDPOSITION, static_cast<unsigned long>(*end + 1), 1);
    while (midWordBreak(*start - 1))
        *start = send(Sci::SCI_WORDSTARTPOSITION, static_cast<unsigned long>(*start - 1), 1);
}

long TMemo::clusterEdge(long pos, int toward) const
{
    using Sci = QsciScintillaBase;
    const long line = lineAt(pos);
    const long start = lineStart(line), end = lineEnd(line);
    if (pos <= start || pos >= end)
        return pos;
    const auto byteAt = [this](long p) { return static_cast<unsigned char>(send(Sci::SCI_GETCHARAT, static_cast<unsigned long>(p))); };
    // Mostly ASCII on both sides: always an edge there.
    if (byteAt(pos - 1) < 0x80 && byteAt(pos) < 0x80)
        return pos;
    // A line of the box is short (a long one is shown in pieces that end
    // between clusters): its bytes up to a little past pos are enough.
    const long to = std::min(end, pos + 64);
    std::string text(size_t(to - start), '\0');
    editor->SendScintilla(Sci::SCI_GETTEXTRANGE, start, to, text.data());
    const size_t at = size_t(pos - start);
    const size_t from = graphemeLookStart(text, 0, at);
    const Graphemes clusters(std::string_view(text).substr(from));
    const long before = start + long(from + clusters.atOrBefore(at - from));
    const long after = start + long(from + clusters.atOrAfter(at - from));
    if (toward < 0 || (toward == 0 && pos - before <= after - pos))
        return before;
    return after;
}

void TMemo::keepCaretOnClusters()
{
    using Sci = QsciScintillaBase;
    const long caret = send(Sci::SCI_GETCURRENTPOS), anchor = send(Sci::SCI_GETANCHOR);
    // A selection takes in the whole clusters at its ends; a caret goes to
    // the nearer edge.
    const int outward = caret > anchor ? 1 : caret < anchor ? -1 : 0;
    const long caretEdge = clusterEdge(caret, outward);
    const long anchorEdge = outward == 0 ? caretEdge : clusterEdge(anchor, -outward);
    if (caretEdge != caret || anchorEdge != anchor)
        setSelection(anchorEdge, caretEdge);
}

} // namespace vcl
