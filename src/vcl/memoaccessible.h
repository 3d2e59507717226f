// The multi-line text box as assistive technology sees it: editable text
// whose character offsets are the box's byte positions (one byte is one
// character here), so no answer has to count the characters before a caret
// near the end of a list of a million lines.
#pragma once

#include <QAccessible>
#include <QAccessibleWidget>

namespace vcl {

class TMemo;

// Makes every TMemo answer with MemoAccessible instead of QScintilla's own
// interface, which counts every character before the caret at each caret
// move; safe to call often.
void installMemoAccessible();

// Tells assistive technology where the caret is; nothing while none listens.
void accessibleCaretMoved(TMemo *memo);

class MemoAccessible : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface {
public:
    explicit MemoAccessible(TMemo *memo);

    TMemo *memo() const;

    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType t) override;

    // Text
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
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

    // Editable text
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

private:
    long send(unsigned int message, unsigned long wParam = 0, long lParam = 0) const;
    // The piece of text around position that boundaryType asks for; false
    // when there is none.
    bool boundaries(long position, QAccessible::TextBoundaryType boundaryType, long *start, long *end) const;
    QString range(long start, long end) const;
};

} // namespace vcl
