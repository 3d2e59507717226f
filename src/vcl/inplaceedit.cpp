#include "vcl/inplaceedit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <limits>

#include "vcl/accessible/lineeditaccessible.h"
#include "vcl/grid.h"

namespace vcl {

InplaceEdit::InplaceEdit(TStringGrid *owner, QWidget *parent) : QLineEdit(parent), grid(owner)
{
    installLineEditAccessible();
    setFrame(false);
    setAutoFillBackground(true);
    // A cell holds a text of any length; QLineEdit would cut a typed or
    // pasted one at 32,767 characters.
    setMaxLength(std::numeric_limits<int>::max());
    // At the top, as the handler writes it, not centred in the row; on the
    // left in either direction, as a right-to-left phrase is written too.
    setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignTop);
    hide();
}

void InplaceEdit::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        grid->navigate(e->key());
        e->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        grid->closeEditor();
        e->accept();
        return;
    case Qt::Key_Escape: // neither closes nor restores the old text
    case Qt::Key_F2:
        e->accept();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        // Caret only, even at either end of the text: never to the grid.
        QLineEdit::keyPressEvent(e);
        e->accept();
        return;
    default:
        break;
    }
    QLineEdit::keyPressEvent(e);
}

void InplaceEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    grid->editorLostFocus(e->reason());
}

bool InplaceEdit::focusNextPrevChild(bool next) { return grid->editorLeavesByTab(next); }

} // namespace vcl
