/*
 * Answers assistive technology's questions about a TMemo by turning each into messages to the
 * Scintilla editor. A factory registered with Qt hands out a MemoAccessible for a memo; it keeps
 * no text, caret or selection of its own, so an answer reflects the editor at the time of the
 * call. Offsets are editor byte positions. The before, at and after queries share boundaries() to
 * find a piece of text and range() to fetch it, while inserted and replacing text first passes
 * through withCrLf().
 */
#include "vcl/memoaccessible.h"

#include <QFontMetrics>
#include <algorithm>
#include <string>

#include "core/linebreaks.h"
#include "vcl/codepage.h"
#include "vcl/memo.h"

namespace vcl {

namespace {

// Qt asks its factories with the object's class name first and then with those of its base
// classes. Answering only to TMemo's own name therefore settles the matter before a base class's
// interface is considered, and a class derived from TMemo gets here on a later step.
QAccessibleInterface *createMemoAccessible(const QString &className, QObject *object)
{
    if (className != QLatin1String(TMemo::staticMetaObject.className()))
        return nullptr;
    if (auto *memo = qobject_cast<TMemo *>(object))
        return new MemoAccessible(memo);
    return nullptr;
}

// Text put in by assistive technology breaks its lines as the box does, by
// the rule a loaded file follows. That rule ends a file at its first zero
// byte; here a zero byte stays text, so the rule goes over each piece
// between zero bytes.
std::string withCrLf(const QString &text)
{
    const std::string in = fromQt(text);
    std::string out;
    for (size_t start = 0;;) {
        // find gives npos when no zero byte is left; min turns that into the end of the text, so
        // the last piece is handled like the others and ends the loop below.
        const size_t zero = std::min(in.find('\0', start), in.size());
        const size_t n = zero - start;
        const size_t done = out.size();
        // The rule works in place and may lengthen the piece, so the piece is copied into a space
        // twice its size and the string is then cut to the length the rule returns. A piece of 3
        // bytes gets 6; if the rule returns 4, the last 2 are dropped.
        out.resize(done + 2 * n);   // the room the rule needs
        in.copy(out.data() + done, n, start);
        out.resize(done + quorvel::normaliseLineBreaks(out.data() + done, n));
        if (zero == in.size())
            return out;
        out += '\0';
        start = zero + 1;
    }
}

// Scintilla keeps red in the lowest byte and blue in the third: 0x336699 gives rgb(153,102,51).
QString rgb(long colour)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(colour & 0xff).arg((colour >> 8) & 0xff).arg((colour >> 16) & 0xff);
}

} // namespace

void installMemoAccessible()
{
    // The initialiser of a function's static runs once, which is what makes repeated calls
    // harmless. installFactory returns nothing, so the comma supplies the value to store.
    static const bool installed = (QAccessible::installFactory(createMemoAccessible), true);
    (void)installed;
}

void accessibleCaretMoved(TMemo *memo)
{
    if (!QAccessible::isActive())
        return;
    const long caret = memo->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    QAccessibleTextCursorEvent event(memo, int(caret));
    QAccessible::updateAccessibility(&event);
}

MemoAccessible::MemoAccessible(TMemo *memo) : QAccessibleWidget(memo, QAccessible::EditableText) {}

// The constructor accepts nothing but a TMemo, so the cast needs no check at run time.
TMemo *MemoAccessible::memo() const { return static_cast<TMemo *>(widget()); }

long MemoAccessible::send(unsigned int message, unsigned long wParam, long lParam) const
{
    return memo()->SendScintilla(message, wParam, lParam);
}

QAccessible::State MemoAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.selectableText = true;
    s.multiLine = true;
    if (send(QsciScintillaBase::SCI_GETREADONLY))
        s.readOnly = true;
    else
        s.editable = true;
    return s;
}

// The result is an untyped pointer, and each base class sits at its own address within the object.
// The cast to the exact interface must come before the conversion to void *, or the caller would
// call through the wrong table.
void *MemoAccessible::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (t == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
}

// One selection at most is reported, under index 0. Another index, or a caret with nothing
// selected, gives 0 and 0.
void MemoAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || selectionCount() == 0)
        return;
    *startOffset = int(send(QsciScintillaBase::SCI_GETSELECTIONSTART));
    *endOffset = int(send(QsciScintillaBase::SCI_GETSELECTIONEND));
}

int MemoAccessible::selectionCount() const
{
    return send(QsciScintillaBase::SCI_GETSELECTIONSTART) != send(QsciScintillaBase::SCI_GETSELECTIONEND) ? 1 : 0;
}

void MemoAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void MemoAccessible::removeSelection(int selectionIndex)
{
    // Collapses the selection onto the caret, which stays where it is.
    if (selectionIndex == 0)
        send(QsciScintillaBase::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(cursorPosition()));
}

// startOffset becomes the anchor and endOffset the caret. addSelection comes here too, so it
// replaces the current selection and does not add a second one.
void MemoAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        send(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(startOffset), endOffset);
}

int MemoAccessible::cursorPosition() const { return int(send(QsciScintillaBase::SCI_GETCURRENTPOS)); }

void MemoAccessible::setCursorPosition(int position)
{
    // The position travels as an unsigned number, so a negative one is raised to 0 before the
    // cast. Going there also drops the selection and scrolls the caret into view.
    send(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(std::max(0, position)));
}

QString MemoAccessible::range(long start, long end) const
{
    // start is clamped first because it is the lower limit for end, and std::clamp needs its
    // limits in order. With 10 bytes of text, 8 to 20 becomes 8 to 10, and 5 to 3 becomes the
    // empty range 5 to 5.
    start = std::clamp(start, 0L, long(characterCount()));
    end = std::clamp(end, start, long(characterCount()));
    std::string bytes(size_t(end - start), '\0');
    // The editor writes a zero after the bytes asked for; it lands on the string's own terminator,
    // so the buffer needs no extra byte.
    if (end > start)
        memo()->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, start, end, bytes.data());
    return toQt(bytes);
}

QString MemoAccessible::text(int startOffset, int endOffset) const { return range(startOffset, endOffset); }

// A position equal to the length is accepted, since the caret can stand after the last byte; empty
// text has no pieces at all. start and end may have been written even when the result is false, so
// callers use them only after true.
bool MemoAccessible::boundaries(long position, QAccessible::TextBoundaryType boundaryType, long *start,
                                long *end) const
{
    const long length = characterCount();
    if (position < 0 || position > length || length == 0)
        return false;
    switch (boundaryType) {
    case QAccessible::CharBoundary:
        *start = position;
        *end = std::min(position + 1, length);
        return *end > *start;
    // The last argument 1 makes the editor move over word characters only, so both ends stay at
    // position when no word touches it. With 0 it moves over a run of one kind, such as spaces. In
    // "foo  bar" position 4 lies between the two spaces: end goes back to 3, then start to 0, and
    // the word is "foo".
    case QAccessible::WordBoundary:
        *start = send(QsciScintillaBase::SCI_WORDSTARTPOSITION, static_cast<unsigned long>(position), 1);
        *end = send(QsciScintillaBase::SCI_WORDENDPOSITION, static_cast<unsigned long>(position), 1);
        if (*start == *end) {
            // Between words: the word before counts, as in other text boxes.
            *end = send(QsciScintillaBase::SCI_WORDSTARTPOSITION, static_cast<unsigned long>(position), 0);
            if (*end == 0)
                return false;
            *start = send(QsciScintillaBase::SCI_WORDSTARTPOSITION, static_cast<unsigned long>(*end), 1);
        }
        return true;
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary: {
        // Each line of the box is one phrase: its own paragraph.
        const long line = send(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
        *start = send(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        *end = send(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1));
        // The next line's start serves as the end, so a line includes its line break: in
        // "ab\r\ncd" the first line is 0 to 4. A negative answer means there is no such line, and
        // the text's end stands in. An empty last line has start equal to end and counts as no
        // piece.
        if (*end < 0)
            *end = length;
        return *end > *start;
    }
    case QAccessible::NoBoundary:
        *start = 0;
        *end = length;
        return true;
    case QAccessible::SentenceBoundary:
        return false;
    }
    return false;
}

// Finds the piece at offset, then asks for the piece holding the byte just before its start. An
// offset of -1 means the end of the text. Both out values stay -1 whenever the answer is empty.
QString MemoAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                         int *endOffset) const
{
    *startOffset = *endOffset = -1;
    const long position = offset == -1 ? characterCount() : offset;
    long start = 0, end = 0;
    if (!boundaries(position, boundaryType, &start, &end))
        return QString();
    long previous = start;
    if (boundaryType == QAccessible::WordBoundary) {
        // The word before ends where the spaces and marks before this one begin.
        while (previous > 0 && send(QsciScintillaBase::SCI_WORDSTARTPOSITION, static_cast<unsigned long>(previous), 1) == previous) {
            const long skipped = send(QsciScintillaBase::SCI_WORDSTARTPOSITION, static_cast<unsigned long>(previous), 0);
            previous = skipped < previous ? skipped : previous - 1;
        }
    }
    if (previous == 0 || !boundaries(previous - 1, boundaryType, &start, &end))
        return QString();
    *startOffset = int(start);
    *endOffset = int(end);
    return range(start, end);
}

// The mirror of textBeforeOffset: finds the piece at offset, then the one that begins at its end.
// A piece reaching the end of the text has nothing after it.
QString MemoAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                        int *endOffset) const
{
    *startOffset = *endOffset = -1;
    const long position = offset == -1 ? characterCount() : offset;
    long start = 0, end = 0;
    if (!boundaries(position, boundaryType, &start, &end) || end >= characterCount())
        return QString();
    long next = end;
    if (boundaryType == QAccessible::WordBoundary) {
        // The next word begins after the spaces and marks that follow this one.
        const long length = characterCount();
        // Runs until a word begins at next. In "foo  bar" with offset 1 the first word ends at 3,
        // the spaces are skipped to 5, and the query there gives 5 to 8. Each pass moves forward
        // by at least one, so the loop ends.
        while (next < length && send(QsciScintillaBase::SCI_WORDENDPOSITION, static_cast<unsigned long>(next), 1) == next) {
            const long skipped = send(QsciScintillaBase::SCI_WORDENDPOSITION, static_cast<unsigned long>(next), 0);
            next = skipped > next ? skipped : next + 1;
        }
        // Only spaces or marks followed. Without this return, boundaries() at the end of the text
        // would fall back to an earlier word.
        if (next >= length)
            return QString();
    }
    if (!boundaries(next, boundaryType, &start, &end))
        return QString();
    *startOffset = int(start);
    *endOffset = int(end);
    return range(start, end);
}

QString MemoAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                     int *endOffset) const
{
    *startOffset = *endOffset = -1;
    const long position = offset == -1 ? characterCount() : offset;
    long start = 0, end = 0;
    if (!boundaries(position, boundaryType, &start, &end))
        return QString();
    *startOffset = int(start);
    *endOffset = int(end);
    return range(start, end);
}

int MemoAccessible::characterCount() const { return int(send(QsciScintillaBase::SCI_GETLENGTH)); }

QRect MemoAccessible::characterRect(int offset) const
{
    // The offset after the last byte is a valid caret place but has no character to measure, so it
    // gets an empty rectangle.
    if (offset < 0 || offset >= characterCount())
        return QRect();
    const auto position = static_cast<unsigned long>(offset);
    const int x = int(send(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, long(position)));
    const int y = int(send(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, long(position)));
    const long line = send(QsciScintillaBase::SCI_LINEFROMPOSITION, position);
    const int height = int(send(QsciScintillaBase::SCI_TEXTHEIGHT, static_cast<unsigned long>(line)));
    const int width = QFontMetrics(memo()->font()).horizontalAdvance(range(offset, offset + 1));
    QRect r(x, y, width, height);
    // The editor answers in viewport coordinates, while Qt's accessibility interface expects
    // screen ones. moveTo shifts the rectangle and keeps its size.
    r.moveTo(memo()->viewport()->mapToGlobal(r.topLeft()));
    return r;
}

// Takes a screen point, the reverse of characterRect. A point left of or above the viewport is
// pulled to its edge; the editor answers -1 when no character is close to the point.
int MemoAccessible::offsetAtPoint(const QPoint &point) const
{
    const QPoint p = memo()->viewport()->mapFromGlobal(point);
    return int(send(QsciScintillaBase::SCI_POSITIONFROMPOINTCLOSE, static_cast<unsigned long>(std::max(0, p.x())),
                    std::max(0, p.y())));
}

void MemoAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // The second argument is the position the editor favours when the whole range does not fit, so
    // the start of the substring is the part that stays in view.
    send(QsciScintillaBase::SCI_SCROLLRANGE, static_cast<unsigned long>(std::max(0, endIndex)), std::max(0, startIndex));
}

QString MemoAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // One font and one colour for the whole text.
    *startOffset = *endOffset = -1;
    // Here the offset at the very end is allowed, unlike in characterRect, so a caret after the
    // last byte still gets the text's attributes.
    if (offset < 0 || offset > characterCount())
        return QString();
    *startOffset = 0;
    *endOffset = characterCount();
    const QFont f = memo()->font();
    const long fore = send(QsciScintillaBase::SCI_STYLEGETFORE, QsciScintillaBase::STYLE_DEFAULT);
    const long back = send(QsciScintillaBase::SCI_STYLEGETBACK, QsciScintillaBase::STYLE_DEFAULT);
    // A font sized in pixels reports a point size of -1, which is written as 0; fractions are cut,
    // so 10.5 becomes 10.
    return QStringLiteral("font-family:\"%1\";font-size:%2pt;color:%3;background-color:%4;")
        .arg(f.family())
        .arg(int(f.pointSizeF() > 0 ? f.pointSizeF() : 0))
        .arg(rgb(fore), rgb(back));
}

void MemoAccessible::deleteText(int startOffset, int endOffset)
{
    const long start = std::clamp(long(startOffset), 0L, long(characterCount()));
    const long end = std::clamp(long(endOffset), start, long(characterCount()));
    // The message takes a start and a length, not an end. With 10 bytes of text, 8 to 20 deletes 2
    // bytes from 8; an end before the start deletes nothing.
    send(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(start), end - start);
}

void MemoAccessible::insertText(int offset, const QString &text)
{
    const std::string bytes = withCrLf(text);
    // The editor reads position -1 as the caret, so the clamp makes a negative offset mean the
    // start of the text instead.
    const long position = std::clamp(long(offset), 0L, long(characterCount()));
    memo()->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, uintptr_t(position), bytes.c_str());
}

void MemoAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    const std::string bytes = withCrLf(text);
    const long start = std::clamp(long(startOffset), 0L, long(characterCount()));
    const long end = std::clamp(long(endOffset), start, long(characterCount()));
    // The target is a range the editor keeps apart from the selection, so the user's selection
    // need not be moved to make the change. It must be set before SCI_REPLACETARGET, which acts on
    // it. Equal offsets make this a plain insertion.
    send(QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<unsigned long>(start), end);
    // The length is passed along, so a zero byte within the text does not end it.
    memo()->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, uintptr_t(bytes.size()), bytes.c_str());
}

} // namespace vcl
