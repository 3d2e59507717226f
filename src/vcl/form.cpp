#include "vcl/form.h"

#include <QCloseEvent>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include "vcl/qtext.h"
#include "vcl/colors.h"
#include "vcl/accessible/controlsaccessible.h"
#include "vcl/layout.h"

namespace vcl {

TForm::TForm() : QWidget(nullptr)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    ShowButtonFace(this);
    installControlsAccessible();
}

void TForm::SetCaption(const std::string &caption) { setWindowTitle(toQt(caption)); }

void TForm::SetOuterSize(int layoutWidth, int layoutHeight)
{
    // Qt sizes the client area; take off the frame the layout was made with
    // (9 pixels each side, 36 for the title bar and lower edge at 120 ppi).
    resize(px(layoutWidth - 18), px(layoutHeight - 45));
}

QVBoxLayout *TForm::dock()
{
    if (auto *l = qobject_cast<QVBoxLayout *>(layout()))
        return l;
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    return l;
}

void TForm::DockBottom(QWidget *control)
{
    control->setFixedHeight(control->height());
    dock()->addWidget(control);
}

void TForm::DockClient(QWidget *control)
{
    // Its minimum size must not hold the window open: the window has none.
    control->setMinimumSize(0, 0);
    control->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    dock()->insertWidget(0, control, 1);
}

void TForm::SetCloseShortcut(const std::string &keys)
{
    auto *shortcut = new QShortcut(QKeySequence(toQt(keys), QKeySequence::PortableText), this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &QWidget::close);
}

void TForm::DoCreate() { fire(OnCreate, this); }

bool TForm::CloseQuery()
{
    bool canClose = true;
    if (!fire(OnCloseQuery, this, canClose))
        canClose = false;   // an error in the query keeps the window open
    return canClose;
}

void TForm::AfterActivation(TNotifyEvent action)
{
    afterActivation = std::move(action);
    if (activated)
        runAfterActivation();
}

void TForm::runAfterActivation()
{
    if (!afterActivation)
        return;
    // Queued: the activation's repaint comes first, and the action's boxes
    // open from the event loop, not from inside the activation.
    QTimer::singleShot(0, this, [this, action = std::move(afterActivation)] { fire(action, this); });
    afterActivation = nullptr;
}

bool TForm::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate && !activated) {
        activated = true;
        const bool handled = QWidget::event(e);
        fire(OnActivate, this);
        runAfterActivation();
        return handled;
    }
    return QWidget::event(e);
}

void TForm::closeEvent(QCloseEvent *e)
{
    if (CloseQuery())
        e->accept();
    else
        e->ignore();
}

void TForm::showEvent(QShowEvent *e)
{
    // Centred on the screen the first time it is shown normally.
    if (!placed && !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
        placed = true;
        CentreOnScreen(this, screen());
    }
    QWidget::showEvent(e);
}

void CentreOnScreen(QWidget *window, QScreen *screen)
{
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

} // namespace vcl
