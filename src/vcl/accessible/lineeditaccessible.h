// The layer's single-line boxes (the highlight box and the grid's cell
// editor) as assistive technology sees them: their text, with offsets that
// count characters (code points) as AT-SPI counts them. Qt's own interface
// for a line edit counts UTF-16 units, so that an emoji is two characters
// and an offset after it lands inside it.
#pragma once

#include "vcl/accessible/textboxaccessible.h"

class QLineEdit;

namespace vcl {

// Makes every TEdit and the grid's cell editor answer with
// LineEditAccessible; safe to call often.
void installLineEditAccessible();

class LineEditAccessible : public TextBoxAccessible {
public:
    explicit LineEditAccessible(QLineEdit *edit);

    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString &text) override;
    QAccessible::State state() const override;

    // Text, in characters
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    // Editable text, in characters
    void replaceText(int startOffset, int endOffset, const QString &text) override;

private:
    QLineEdit *edit() const;
    // Character offsets and the box's UTF-16 positions.
    int unitOf(int offset) const;
    int offsetOf(int unit) const;
    enum class Side { Before, At, After };
    QString unit(int offset, QAccessible::TextBoundaryType boundaryType, Side side, int *startOffset,
                 int *endOffset) const;
};

} // namespace vcl
