// The editor inside the phrase box (vcl/memo.h): QScintilla set up as a
// plain text box, whose keys, word selection and copies treat the box's soft
// breaks as nothing. Only the box uses it.
#pragma once

#include <Qsci/qsciscintilla.h>

#include <QFocusEvent>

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
        Editing editing(memo);
        return QsciScintilla::event(e);
    }
    bool viewportEvent(QEvent *e) override
    {
        Editing editing(memo);
        return QsciScintilla::viewportEvent(e);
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
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    // The editor's own menu, and the box's "Encoding" after it.
    void contextMenuEvent(QContextMenuEvent *e) override;
    QMimeData *toMimeData(const QByteArray &text, bool rectangular) const override;

private:
    // Runs a command as if no break were there; false for one that needs not.
    bool command(int message);
    // Typing over the end of a piece replaces the character after its break.
    void overtypeAtBreak();
    bool midWordBreak(long pos) const { return memo->midWordBreak(pos); }

    TMemo *memo;
};

} // namespace vcl
