// The editor inside the phrase box (vcl/memo.h): QScintilla set up as a
// plain text box, whose keys, word selection and copies treat the box's soft
// breaks as nothing. Only the box uses it.
#pragma once

#include <Qsci/qsciscintilla.h>

#include <QFocusEvent>

#include <new>

#include "vcl/memo.h"

namespace vcl {

// The box listens for changes only as they are about to happen: QScintilla
// answers every completed insertion or deletion with a count of the
// characters before it, which costs a keystroke near the end of a large list
// a tenth of a second.
inline constexpr int memoChangeEvents = QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE;

// Every event it handles is an edit of the box, and the keys that move or
// delete by characters or words step over breaks.
class TMemo::Editor : public QsciScintilla {
public:
    explicit Editor(TMemo *memo);

    bool take(QEvent *e) { return event(e); }
    QVariant query(Qt::InputMethodQuery q) const { return QsciScintilla::inputMethodQuery(q); }

protected:
    bool event(QEvent *e) override
    {
        return guarded([&] { return QsciScintilla::event(e); });
    }
    bool viewportEvent(QEvent *e) override
    {
        return guarded([&] { return QsciScintilla::viewportEvent(e); });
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
    void inputMethodEvent(QInputMethodEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    // The editor's own menu, and the box's "Encoding" after it.
    void contextMenuEvent(QContextMenuEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    QMimeData *toMimeData(const QByteArray &text, bool rectangular) const override;
    // What a paste or a drop puts in, once the box has room for it.
    QByteArray fromMimeData(const QMimeData *source, bool &rectangular) const override;

private:
    // Runs one of the editor's events as an edit of the box. An error (no
    // memory for what a paste, a drop or a key puts in) ends the event with
    // the error box, and the list as it was: Scintilla's own event paths let
    // it out, or catch it and only say so in their status.
    template <typename Handle>
    bool guarded(Handle handle)
    {
        bool handled = true;
        runReporting([&] {
            Editing editing(memo);
            handled = handle();
            if (SendScintilla(SCI_GETSTATUS) == SC_STATUS_BADALLOC) {
                SendScintilla(SCI_SETSTATUS, 0L);
                throw std::bad_alloc();
            }
        });
        return handled;
    }
    // Runs a command as if no break were there; false for one that needs not.
    bool command(int message);
    // Typing over the end of a piece replaces the character after its break.
    void overtypeAtBreak();
    bool midWordBreak(long pos) const { return memo->midWordBreak(pos); }

    // Scintilla's Qt platform measures a run of text with a QTextLayout of
    // the run alone, whose direction the run's first letter decides, and
    // takes cursorToX after each character for where the character ends:
    // in a right-to-left run those fall from right to left, so the run seems
    // to end where it begins, takes no room and is never drawn. The box
    // draws each row that holds right-to-left text itself, laid out as Qt
    // lays out a paragraph (bidirectional order, shaping, fallback fonts),
    // and finds the character under the mouse in that same layout.
    class RowLayout;
    // The rows in view that need it, drawn over what the editor drew.
    void drawRightToLeftRows(const QRect &dirty);
    // The position under a point of the text area, when its row is one the
    // box draws; -1 otherwise.
    long rightToLeftPositionAt(const QPoint &point) const;

    TMemo *memo;
    // Where a drag of the mouse began, on a row the box draws; -1 for none.
    long dragAnchor = -1;
};

} // namespace vcl
