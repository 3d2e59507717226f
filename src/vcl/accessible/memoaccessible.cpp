/*
 * Translates between what a screen reader asks for, in character offsets of the list's text, and
 * the editor's own byte positions, in which the breaks that cut a long line into pieces also take
 * up room. Requests turn an offset into a position with position(), work on the editor there, and
 * go back through offset() and range(). Both conversions rest on characters(), which builds the
 * editor's line index of characters on first use, so an index lookup must follow a call to it.
 * Edits from deleteText and insertText arrive at replaceText, which cleans the text before the box
 * takes it.
 */
#include "vcl/accessible/memoaccessible.h"

#include <Qsci/qsciscintillabase.h>

#include <QFontMetrics>
#include <algorithm>
#include <string>

#include "core/linebreaks.h"
#include "vcl/qtext.h"
#include "vcl/memo.h"

namespace vcl {

using Sci = QsciScintillaBase;

namespace {

// Qt asks with the object's class name first and then with those of its base classes, so a class
// derived from TMemo is served when its base name comes up.
QAccessibleInterface *createMemoAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(TMemo::staticMetaObject.className())) {
        if (auto *memo = qobject_cast<TMemo *>(object))
            return new MemoAccessible(memo);
    }
    // The editor inside a box: a reader hears the box, and QScintilla's own
    // interface would count every character before the caret at each move.
    if (className == QLatin1String("QsciScintilla") && object->isWidgetType() && qobject_cast<TMemo *>(object->parent()))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::NoRole);
    // Null lets Qt go on to other factories and base class names.
    return nullptr;
}

// Text put in by assistive technology breaks its lines as the box does, by
// the rule a loaded file follows. That rule ends a file at its first zero
// byte; here a zero byte stays text, so the rule goes over each piece
// between zero bytes.
std::string withCrLf(const QString &text)
{
    // For "a", zero, "b", the first pass handles "a" and appends the zero, the second starts at 2,
    // finds no further zero and returns after "b".
    const std::string in = fromQt(text);
    std::string out;
    for (size_t start = 0;;) {
        // With no zero byte left, find gives npos and min turns that into the end of the text.
        const size_t zero = std::min(in.find('\0', start), in.size());
        const size_t n = zero - start;
        const size_t done = out.size();
        // A piece made of nothing but single-byte line breaks can double in size; the resize after
        // the rule cuts off the room it left unused.
        out.resize(done + 2 * n);   // the room the rule needs
        in.copy(out.data() + done, n, start);
        out.resize(done + quorvel::normaliseLineBreaks(out.data() + done, n));
        if (zero == in.size())
            return out;
        out += '\0';
        // After a zero byte at the very end, start equals the size: the last piece is empty, which
        // copy still accepts.
        start = zero + 1;
    }
}

// The editor keeps red in the lowest byte: 0x0080FF gives "rgb(255,128,0)".
QString rgb(long colour)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(colour & 0xff).arg((colour >> 8) & 0xff).arg((colour >> 16) & 0xff);
}

} // namespace

void installMemoAccessible()
{
    // The comma expression gives the static a value, so the factory is installed on the first call
    // and later calls do nothing.
    static const bool installed = (QAccessible::installFactory(createMemoAccessible), true);
    (void)installed;
}

void accessibleCaretMoved(TMemo *memo)
{
    // This test has to come before cursorPosition(), which would otherwise build the character
    // index for a box nobody reads.
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(memo);
    if (!iface || !iface->textInterface())
        return;
    QAccessibleTextCursorEvent event(memo, iface->textInterface()->cursorPosition());
    QAccessible::updateAccessibility(&event);
}

MemoAccessible::MemoAccessible(TMemo *memo) : TextBoxAccessible(memo) {}

TMemo *MemoAccessible::memo() const { return static_cast<TMemo *>(widget()); }

long MemoAccessible::send(unsigned int message, unsigned long wParam, long lParam) const
{
    return memo()->send(message, wParam, lParam);
}

long MemoAccessible::characters(long position) const
{
    if (!indexed) {
        // The editor keeps an index of characters by line from here on, for
        // as long as the box lives. It costs a few bytes a line and time at
        // each load: only a box whose text is read this way has one (Qt makes
        // an interface for every widget shown, read or not).
        send(Sci::SCI_ALLOCATELINECHARACTERINDEX, Sci::SC_LINECHARACTERINDEX_UTF32);
        // Mutable, because const queries allocate the index; the flag keeps it to one allocation
        // for this interface.
        indexed = true;
    }
    const long line = memo()->lineAt(position);
    return send(Sci::SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line), Sci::SC_LINECHARACTERINDEX_UTF32) +
           send(Sci::SCI_COUNTCHARACTERS, static_cast<unsigned long>(memo()->lineStart(line)), position);
}

// The reverse of offset(). An offset where a long line is cut has two places in the box, one on
// each side of the break, and afterBreak chooses between them.
long MemoAccessible::position(int offset, bool afterBreak) const
{
    const auto units = [this](long p) { return characters(p); };
    // Besides giving the upper limit, this call makes sure the index exists before the lookups
    // below read it.
    const long total = characters(memo()->length());
    const long at = std::clamp(memo()->breaks.toBoxUnits(std::max(0, offset), units, afterBreak), 0L, total);
    const long line = send(Sci::SCI_LINEFROMINDEXPOSITION, static_cast<unsigned long>(at), Sci::SC_LINECHARACTERINDEX_UTF32);
    const long start = memo()->lineStart(line);
    const long within =
        at - send(Sci::SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line), Sci::SC_LINECHARACTERINDEX_UTF32);
    return within == 0 ? start : send(Sci::SCI_POSITIONRELATIVE, static_cast<unsigned long>(start), within);
}

int MemoAccessible::offset(long position) const
{
    return int(memo()->breaks.toListUnits(position, [this](long p) { return characters(p); }));
}

void MemoAccessible::lineAround(long position, long *start, long *end) const
{
    const auto lineAt = [this](long p) { return memo()->lineAt(p); };
    const long line = lineAt(position);
    const long listLine = memo()->breaks.listLine(line, memo()->lineStart(line));
    const long next = memo()->breaks.boxLine(listLine + 1, lineAt);
    *start = memo()->lineStart(memo()->breaks.boxLine(listLine, lineAt));
    *end = next < send(Sci::SCI_GETLINECOUNT) ? memo()->lineStart(next) : memo()->length();
}

QAccessible::State MemoAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.selectableText = true;
    s.multiLine = true;
    // Asked of the editor each time, so a change of the read-only setting shows at the next query.
    if (send(Sci::SCI_GETREADONLY))
        s.readOnly = true;
    else
        s.editable = true;
    return s;
}

void MemoAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    // With no selection both offsets stay 0.
    if (selectionIndex != 0 || selectionCount() == 0)
        return;
    *startOffset = offset(send(Sci::SCI_GETSELECTIONSTART));
    *endOffset = offset(send(Sci::SCI_GETSELECTIONEND));
}

int MemoAccessible::selectionCount() const
{
    // A selection of breaks alone selects nothing of the list.
    return memo()->SelLength() > 0 ? 1 : 0;
}

void MemoAccessible::removeSelection(int selectionIndex)
{
    // Collapses the selection at the caret; the text and the caret stay as they are.
    if (selectionIndex == 0)
        send(Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(send(Sci::SCI_GETCURRENTPOS)));
}

void MemoAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        memo()->setSelection(position(startOffset), position(endOffset));
}

int MemoAccessible::cursorPosition() const { return offset(send(Sci::SCI_GETCURRENTPOS)); }

void MemoAccessible::setCursorPosition(int position)
{
    // SCI_GOTOPOS also drops the selection and scrolls the caret into view. The parameter hides
    // the method of the same name, hence this->.
    send(Sci::SCI_GOTOPOS, static_cast<unsigned long>(this->position(std::max(0, position))));
}

QString MemoAccessible::range(long start, long end) const
{
    // Limits the start to the text and the end to no less than the start, so a reversed range
    // comes out empty.
    start = std::clamp(start, 0L, memo()->length());
    end = std::clamp(end, start, memo()->length());
    return toQt(memo()->listText(start, end));
}

QString MemoAccessible::text(int startOffset, int endOffset) const
{
    // The end takes the side before a break, so that a range ending at a cut does not reach past
    // it.
    return range(position(startOffset), position(endOffset, false));
}

bool MemoAccessible::boundaries(long position, QAccessible::TextBoundaryType boundaryType, long *start,
                                long *end) const
{
    const long length = memo()->length();
    // The position at the very end is allowed, as the caret can stand there. An empty text has no
    // unit of any kind.
    if (position < 0 || position > length || length == 0)
        return false;
    // A break is no character: what follows it is.
    if (memo()->breaks.isBreak(position))
        ++position;
    switch (boundaryType) {
    case QAccessible::CharBoundary:
        *start = position;
        *end = send(Sci::SCI_POSITIONAFTER, static_cast<unsigned long>(position));
        // At the end of the text no character follows, both positions are equal and there is no
        // unit.
        return *end > *start;
    case QAccessible::WordBoundary:
        *start = send(Sci::SCI_WORDSTARTPOSITION, static_cast<unsigned long>(position), 1);
        *end = send(Sci::SCI_WORDENDPOSITION, static_cast<unsigned long>(position), 1);
        // In "ab  cd" at position 3 both calls give 3; the end then goes back over the spaces to 2
        // and the start to 0, which yields "ab".
        if (*start == *end) {
            // Between words: the word before counts, as in other text boxes.
            *end = send(Sci::SCI_WORDSTARTPOSITION, static_cast<unsigned long>(position), 0);
            if (*end == 0)
                return false;
            *start = send(Sci::SCI_WORDSTARTPOSITION, static_cast<unsigned long>(*end), 1);
        }
        // A word cut by a break goes on in the next piece.
        memo()->wholeWord(start, end);
        return true;
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary:
        // Each line of the list is one phrase: its own paragraph.
        lineAround(position, start, end);
        // An empty last line has no text to give.
        return *end > *start;
    case QAccessible::NoBoundary:
        *start = 0;
        *end = length;
        return true;
    case QAccessible::SentenceBoundary:
        // Sentences are not told apart: callers get an empty string and offsets of -1.
        return false;
    }
    return false;
}

// Finds the unit at offset, steps from its edge to a place inside the neighbouring unit, and asks
// boundaries() again there. The output offsets stay -1 when either search fails or the text ends
// first.
QString MemoAccessible::neighbour(int offset, QAccessible::TextBoundaryType boundaryType, bool after,
                                  int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = -1;
    const long length = memo()->length();
    long start = 0, end = 0;
    // An offset of -1 stands for the end of the text.
    if (!boundaries(offset == -1 ? length : position(offset), boundaryType, &start, &end))
        return QString();
    const auto before = [&](long p) {
        // The character before p, past a break.
        p = send(Sci::SCI_POSITIONBEFORE, static_cast<unsigned long>(p));
        return memo()->breaks.isBreak(p) ? send(Sci::SCI_POSITIONBEFORE, static_cast<unsigned long>(p)) : p;
    };
    long next = after ? end : start;
    if (boundaryType == QAccessible::WordBoundary) {
        // The word before ends where the spaces and marks before this one
        // begin; the next begins after those that follow it.
        if (after) {
            // In "ab, cd" after "ab", next goes from 2 over the comma to 3 and over the space to
            // 4, where a word begins.
            while (next < length && send(Sci::SCI_WORDENDPOSITION, static_cast<unsigned long>(next), 1) == next) {
                const long skipped = send(Sci::SCI_WORDENDPOSITION, static_cast<unsigned long>(next), 0);
                next = skipped > next ? skipped : send(Sci::SCI_POSITIONAFTER, static_cast<unsigned long>(next));
            }
        } else {
            // The same walk backwards: from "cd" at 4 it goes to 3 and then 2, where "ab" ends.
            while (next > 0 && send(Sci::SCI_WORDSTARTPOSITION, static_cast<unsigned long>(next), 1) == next) {
                const long skipped = send(Sci::SCI_WORDSTARTPOSITION, static_cast<unsigned long>(next), 0);
                next = skipped < next ? skipped : before(next);
            }
        }
    }
    if (after ? next >= length : next == 0)
        return QString();
    // Going back, next is where the unit found begins, or where the earlier word ends, so the
    // search must start one character before it.
    if (!boundaries(after ? next : before(next), boundaryType, &start, &end))
        return QString();
    *startOffset = this->offset(start);
    *endOffset = this->offset(end);
    return range(start, end);
}

QString MemoAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                         int *endOffset) const
{
    return neighbour(offset, boundaryType, false, startOffset, endOffset);
}

QString MemoAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                        int *endOffset) const
{
    return neighbour(offset, boundaryType, true, startOffset, endOffset);
}

QString MemoAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                     int *endOffset) const
{
    *startOffset = *endOffset = -1;
    long start = 0, end = 0;
    if (!boundaries(offset == -1 ? memo()->length() : position(offset), boundaryType, &start, &end))
        return QString();
    *startOffset = this->offset(start);
    *endOffset = this->offset(end);
    return range(start, end);
}

int MemoAccessible::characterCount() const { return offset(memo()->length()); }

QRect MemoAccessible::characterRect(int offset) const
{
    // The offset just past the last character has no character to measure and gets an empty
    // rectangle.
    if (offset < 0 || offset >= characterCount())
        return QRect();
    const long p = position(offset);
    const int x = int(send(Sci::SCI_POINTXFROMPOSITION, 0, p));
    const int y = int(send(Sci::SCI_POINTYFROMPOSITION, 0, p));
    const int height = int(send(Sci::SCI_TEXTHEIGHT, static_cast<unsigned long>(memo()->lineAt(p))));
    const long next = send(Sci::SCI_POSITIONAFTER, static_cast<unsigned long>(p));
    // The width is the character's advance in the text area's font, not a distance measured in the
    // editor.
    const int width = QFontMetrics(memo()->textArea()->font()).horizontalAdvance(range(p, next));
    QRect r(x, y, width, height);
    // The editor's points are relative to the text area, while assistive technology expects screen
    // coordinates.
    r.moveTo(memo()->textArea()->mapToGlobal(r.topLeft()));
    return r;
}

int MemoAccessible::offsetAtPoint(const QPoint &point) const
{
    const QPoint p = memo()->textArea()->mapFromGlobal(point);
    // Points left of or above the text area count as its edge, since the x value is passed
    // unsigned. The editor answers -1 when no text is near, and that is passed on.
    const long pos = send(Sci::SCI_POSITIONFROMPOINTCLOSE, static_cast<unsigned long>(std::max(0, p.x())), std::max(0, p.y()));
    return pos < 0 ? -1 : offset(pos);
}

void MemoAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // The second position is the one the editor favours: if the range does not fit, its start is
    // kept in view.
    send(Sci::SCI_SCROLLRANGE, static_cast<unsigned long>(position(std::max(0, endIndex))), position(std::max(0, startIndex)));
}

QString MemoAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // One font and one colour for the whole text.
    *startOffset = *endOffset = -1;
    // Unlike characterRect(), this accepts the offset at the end, where the caret may stand.
    if (offset < 0 || offset > characterCount())
        return QString();
    *startOffset = 0;
    *endOffset = characterCount();
    const QFont f = memo()->textArea()->font();
    const long fore = send(Sci::SCI_STYLEGETFORE, Sci::STYLE_DEFAULT);
    const long back = send(Sci::SCI_STYLEGETBACK, Sci::STYLE_DEFAULT);
    return QStringLiteral("font-family:\"%1\";font-size:%2pt;color:%3;background-color:%4;")
        .arg(f.family())
        .arg(int(f.pointSizeF() > 0 ? f.pointSizeF() : 0))
        .arg(rgb(fore), rgb(back));
}

void MemoAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    // An end at or before the start makes this an insertion, which is how insertText() arrives,
    // with equal offsets.
    const long start = position(std::max(0, startOffset));
    const long end = endOffset > startOffset ? position(endOffset, false) : start;
    // Lone surrogates go first, as UTF-8 has no form for them. The max keeps the range from
    // running backwards when the two ends fall on different sides of a break.
    memo()->replaceRange(start, std::max(start, end), withCrLf(withoutLoneSurrogates(text)));
}

} // namespace vcl
