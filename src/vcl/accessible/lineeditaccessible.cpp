/*
 * Lets assistive technology read, select and edit the text of a one-line edit box. Offsets on the
 * accessibility side count code points, while QLineEdit and QString count UTF-16 units, so offsets
 * coming in pass through unitOf() and positions going out through offsetOf(). Words, sentences and
 * lines are found by Qt's default search, run over a copy of the text in UnitText, and the ends it
 * finds are converted back. Nothing is cached between calls: each reads the box as it is, so an
 * offset holds only until the text changes.
 */
#include "vcl/accessible/lineeditaccessible.h"

#include <QFontMetrics>
#include <QLineEdit>

#include <algorithm>

#include "vcl/controls.h"
#include "vcl/inplaceedit.h"
#include "vcl/qtext.h"

namespace vcl {

namespace {

// Both edit classes share one interface, which needs no more of them than QLineEdit. The checked
// cast here is what lets edit() use a static one later.
QAccessibleInterface *createLineEditAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(TEdit::staticMetaObject.className())
        || className == QLatin1String(InplaceEdit::staticMetaObject.className()))
        if (auto *edit = qobject_cast<QLineEdit *>(object))
            return new LineEditAccessible(edit);
    return nullptr;
}

// The same text in UTF-16 units: Qt's own rules for words, sentences and
// lines (QTextBoundaryFinder over the text) answer there, and their ends are
// turned back into characters.
class UnitText : public QAccessibleTextInterface {
public:
    explicit UnitText(const QString &text) : whole(text) {}
    // Offsets are plain UTF-16 indexes here, with no conversion, because QTextBoundaryFinder works
    // in them.
    QString text(int startOffset, int endOffset) const override { return whole.mid(startOffset, endOffset - startOffset); }
    int characterCount() const override { return int(whole.size()); }
    // The search needs only the text and its length. The members from here on are pure virtual in
    // Qt's interface, so they get empty answers just to make the class usable.
    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        return {};
    }

private:
    QString whole;
};

} // namespace

void installLineEditAccessible()
{
    // The static local makes the installation happen once, however often this is called.
    static const bool installed = (QAccessible::installFactory(createLineEditAccessible), true);
    (void)installed;
}

LineEditAccessible::LineEditAccessible(QLineEdit *edit) : TextBoxAccessible(edit) {}

QLineEdit *LineEditAccessible::edit() const { return static_cast<QLineEdit *>(widget()); }

QString LineEditAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value && !edit()->text().isEmpty())
        return edit()->text();
    return QAccessibleWidget::text(t);
}

void LineEditAccessible::setText(QAccessible::Text t, const QString &text)
{
    if (t == QAccessible::Value)
        edit()->setText(text);
    else
        QAccessibleWidget::setText(t, text);
}

QAccessible::State LineEditAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = !edit()->isReadOnly();
    s.readOnly = edit()->isReadOnly();
    s.selectableText = true;
    return s;
}

// Walks the text from its start, taking two units for a surrogate pair and one for anything else,
// a lone surrogate included. In "a", a pair, "b", offset 2 is unit 3. A negative offset gives 0,
// and one past the end gives the text's length.
int LineEditAccessible::unitOf(int offset) const
{
    const QString text = edit()->text();
    qsizetype unit = 0;
    for (int k = 0; k < offset && unit < text.size(); ++k)
        unit += text[unit].isHighSurrogate() && unit + 1 < text.size() && text[unit + 1].isLowSurrogate() ? 2 : 1;
    return int(unit);
}

// The reverse of unitOf(): counts the units before the given one, leaving out the second half of
// each pair. In "a", a pair, "b", unit 3 is offset 2. Unit 2, inside the pair, also gives 2, the
// offset after it. Units outside the text are clamped to its ends.
int LineEditAccessible::offsetOf(int unit) const
{
    const QString text = edit()->text();
    unit = std::clamp(unit, 0, int(text.size()));
    int offset = 0;
    for (qsizetype k = 0; k < unit; ++k)
        if (!(text[k].isLowSurrogate() && k > 0 && text[k - 1].isHighSurrogate()))
            ++offset;
    return offset;
}

void LineEditAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    // A line edit has one selection at most, so an index other than 0 finds nothing and both
    // offsets stay 0.
    if (selectionIndex != 0 || !edit()->hasSelectedText())
        return;
    // The end is worked out in units and converted afterwards; adding the selected text's unit
    // length to a converted start would count each pair twice.
    const int start = edit()->selectionStart();
    *startOffset = offsetOf(start);
    *endOffset = offsetOf(start + int(edit()->selectedText().size()));
}

int LineEditAccessible::selectionCount() const { return edit()->hasSelectedText() ? 1 : 0; }

void LineEditAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        edit()->deselect();
}

void LineEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    const int start = unitOf(startOffset);
    // The length is a difference of units, not of offsets, since a pair in the range is two units
    // long. An end before the start gives a negative length, which QLineEdit accepts.
    edit()->setSelection(start, unitOf(endOffset) - start);
}

int LineEditAccessible::cursorPosition() const { return offsetOf(edit()->cursorPosition()); }

void LineEditAccessible::setCursorPosition(int position) { edit()->setCursorPosition(unitOf(position)); }

QString LineEditAccessible::text(int startOffset, int endOffset) const
{
    const int start = unitOf(startOffset);
    // Without the lower bound, an end one unit before the start would pass -1 to mid(), which
    // means everything up to the end of the text.
    return edit()->text().mid(start, std::max(0, unitOf(endOffset) - start));
}

// Converting the length in units gives the count of code points, so a text of one surrogate pair
// has one character.
int LineEditAccessible::characterCount() const { return offsetOf(int(edit()->text().size())); }

// Does the work of the three text...Offset methods, which differ only in the side they ask for.
// When nothing is found, both offsets are left at -1.
QString LineEditAccessible::unit(int offset, QAccessible::TextBoundaryType boundaryType, Side side, int *startOffset,
                                 int *endOffset) const
{
    *startOffset = *endOffset = -1;
    const int count = characterCount();
    // An offset of -1 stands for the end of the text. The end itself is allowed below, since the
    // caret can stand there.
    if (offset == -1)
        offset = count;
    if (offset < 0 || offset > count)
        return QString();
    if (boundaryType == QAccessible::CharBoundary) {
        // A character is one code point, as offsets count them.
        const int at = side == Side::Before ? offset - 1 : side == Side::After ? offset + 1 : offset;
        // With 3 characters and offset 3, Before gives character 2, while At and After have none
        // to give.
        if (at < 0 || at >= count)
            return QString();
        *startOffset = at;
        *endOffset = at + 1;
        return text(at, at + 1);
    }
    const UnitText units(edit()->text());
    int start = -1, end = -1;
    const int unit = unitOf(offset);
    // These are Qt's own implementations, run on the copy; start and end come back in units of it.
    const QString found = side == Side::Before  ? units.textBeforeOffset(unit, boundaryType, &start, &end)
                          : side == Side::After ? units.textAfterOffset(unit, boundaryType, &start, &end)
                                                : units.textAtOffset(unit, boundaryType, &start, &end);
    // offsetOf() would clamp a start of -1 to 0 and so report a place in the text although nothing
    // was found.
    if (start < 0)
        return found;
    *startOffset = offsetOf(start);
    *endOffset = offsetOf(end);
    return found;
}

QString LineEditAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                             int *endOffset) const
{
    return unit(offset, boundaryType, Side::Before, startOffset, endOffset);
}

QString LineEditAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                            int *endOffset) const
{
    return unit(offset, boundaryType, Side::After, startOffset, endOffset);
}

QString LineEditAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                         int *endOffset) const
{
    return unit(offset, boundaryType, Side::At, startOffset, endOffset);
}

QRect LineEditAccessible::characterRect(int offset) const
{
    const QString ch = text(offset, offset + 1);
    // The offset at the end of the text has no character and so no rectangle.
    if (ch.isEmpty())
        return QRect();
    // Where the box shows its caret, moved by the text between the caret
    // and the character.
    const QString all = edit()->text();
    const int caret = edit()->cursorPosition();
    const int unit = unitOf(offset);
    const QFontMetrics fm(edit()->font());
    const QRect caretRect = edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // The caret's rectangle already follows the box's scrolling. With the caret at x 40, 24 pixels
    // of text before it and 8 before the character, the character starts at 40 + 8 - 24 = 24.
    const int x = caretRect.x() + fm.horizontalAdvance(all.left(unit)) - fm.horizontalAdvance(all.left(caret));
    QRect r(x, caretRect.y(), fm.horizontalAdvance(ch), caretRect.height());
    // Worked out in the box's own coordinates until here; callers expect the screen's.
    r.moveTo(edit()->mapToGlobal(r.topLeft()));
    return r;
}

int LineEditAccessible::offsetAtPoint(const QPoint &point) const
{
    // The point comes in screen coordinates, and the box answers with a cursor position in units.
    return offsetOf(edit()->cursorPositionAt(edit()->mapFromGlobal(point)));
}

// QLineEdit has no call to scroll; it keeps its cursor in view, so the cursor is moved to the
// start of the range.
void LineEditAccessible::scrollToSubstring(int startIndex, int) { edit()->setCursorPosition(unitOf(startIndex)); }

QString LineEditAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // One font and colour for the whole text: no attributes of a range.
    *startOffset = *endOffset = -1;
    // The offset just past the last character is accepted too, as the caret may stand there.
    if (offset < 0 || offset > characterCount())
        return QString();
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}

void LineEditAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    const int start = unitOf(startOffset);
    // The new text is built whole and set at once. Qt's setText() moves the cursor to the end and
    // clears the selection and the undo history, so a caller must ask for positions again. An end
    // before the start replaces nothing and only inserts.
    edit()->setText(edit()->text().replace(start, std::max(0, unitOf(endOffset) - start), withoutLoneSurrogates(text)));
}

} // namespace vcl
