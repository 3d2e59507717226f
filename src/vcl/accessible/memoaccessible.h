// The multi-line text box as assistive technology sees it: the list's
// editable text, never the pieces a long line is shown in. Offsets count
// characters (UTF-8 sequences); the editor's line index of characters answers
// them, so none has to count the characters before a caret near the end of a
// list of a million lines.
#pragma once

#include "vcl/accessible/textboxaccessible.h"

namespace vcl {

class TMemo;

// Makes every TMemo answer with MemoAccessible, and its editor with none of
// QScintilla's own interface, which counts every character before the caret
// at each caret move; safe to call often.
void installMemoAccessible();

// Tells assistive technology where the caret is; nothing while none listens.
void accessibleCaretMoved(TMemo *memo);

class MemoAccessible : public TextBoxAccessible {
public:
    explicit MemoAccessible(TMemo *memo);

    TMemo *memo() const;

    QAccessible::State state() const override;
    // The editor inside is no part of what the box shows a reader.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    // Text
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

    // Editable text
    void replaceText(int startOffset, int endOffset, const QString &text) override;

private:
    long send(unsigned int message, unsigned long wParam = 0, long lParam = 0) const;
    // Editor position <-> offset: the editor's characters before a position,
    // less the breaks there.
    long characters(long position) const;
    long position(int offset, bool afterBreak = true) const;
    int offset(long position) const;
    // Where the list line holding position begins and where the next does.
    void lineAround(long position, long *start, long *end) const;
    // The unit of text around the editor position that boundaryType asks
    // for, as editor positions; false when there is none.
    bool boundaries(long position, QAccessible::TextBoundaryType boundaryType, long *start, long *end) const;
    // The unit before or after the one at offset.
    QString neighbour(int offset, QAccessible::TextBoundaryType boundaryType, bool after, int *startOffset,
                      int *endOffset) const;
    QString range(long start, long end) const;

    mutable bool indexed = false;
};

} // namespace vcl
