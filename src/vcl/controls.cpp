#include "vcl/controls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QMouseEvent>

#include "vcl/qtext.h"
#include "vcl/colors.h"
#include "vcl/accessible/controlsaccessible.h"
#include "vcl/accessible/lineeditaccessible.h"
#include "vcl/layout.h"

namespace vcl {

void SetBounds(QWidget *control, int left, int top, int width, int height)
{
    control->setGeometry(px(left, top, width, height));
}

void SetAccessibleName(QWidget *control, const std::string &name) { control->setAccessibleName(toQt(name)); }

void SetAccessibleDescription(QWidget *control, const std::string &description)
{
    control->setAccessibleDescription(toQt(description));
}

void SetTabOrder(std::initializer_list<QWidget *> controls)
{
    QWidget *previous = nullptr;
    for (QWidget *c : controls) {
        if (previous)
            QWidget::setTabOrder(previous, c);
        previous = c;
    }
}

namespace {
bool releasedInside(const QWidget *w, const QMouseEvent *e)
{
    return e->button() == Qt::LeftButton && w->rect().contains(e->position().toPoint());
}
} // namespace

TButton::TButton(QWidget *parent, const std::string &caption) : QPushButton(toQt(caption), parent)
{
    // Buttons take the focus when clicked on every platform, so that an open
    // cell editor elsewhere closes and keeps its text before the click runs.
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { fire(OnClick, this); });
}

void TButton::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        setFocus(Qt::MouseFocusReason);
    QPushButton::mousePressEvent(e);
}

void TButton::SetShortcut(const std::string &keys)
{
    const QKeySequence sequence(toQt(keys), QKeySequence::PortableText);
    // Qt's own button shortcut: window-wide, and read out by screen readers.
    setShortcut(sequence);
    setToolTip(QStringLiteral("%1 (%2)").arg(text(), sequence.toString(QKeySequence::NativeText)));
}

bool TButton::event(QEvent *e)
{
    if (e->type() == QEvent::Shortcut) {
        pressByShortcut();
        return true;
    }
    return QPushButton::event(e);
}

void TButton::pressByShortcut()
{
    const QPointer<QWidget> back = QApplication::focusWidget();
    setFocus(Qt::ShortcutFocusReason);
    click();
    // A closed cell editor is hidden: its grid takes the focus back.
    for (QWidget *w = back; w && w != this && !w->isWindow(); w = w->parentWidget()) {
        if (w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus) {
            // Not the shortcut reason: a line edit would select all its text.
            w->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

void TButton::keyPressEvent(QKeyEvent *e)
{
    // Enter presses the focused button, as Space does; the keypad's Enter too.
    const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && plain) {
        animateClick();
        return;
    }
    QPushButton::keyPressEvent(e);
}

TEdit::TEdit(QWidget *parent) : QLineEdit(parent) { installLineEditAccessible(); }

std::string TEdit::Text() const { return fromQt(text()); }

void TEdit::SetText(const std::string &text) { setText(toQt(text)); }

void TEdit::mouseReleaseEvent(QMouseEvent *e)
{
    QLineEdit::mouseReleaseEvent(e);
    const bool second = swallowNextRelease;
    swallowNextRelease = false;
    if (!second && releasedInside(this, e))
        fire(OnClick, this);
}

void TEdit::mouseDoubleClickEvent(QMouseEvent *e)
{
    // The first release of the pair has already clicked.
    if (e->button() == Qt::LeftButton)
        swallowNextRelease = true;
    QLineEdit::mouseDoubleClickEvent(e);
}

void TEdit::keyPressEvent(QKeyEvent *e)
{
    // The handler sees a key that is one byte of the text: Enter, or an ASCII
    // character. Any other character is several bytes in UTF-8 and goes to
    // the box whole, unseen.
    char key = 0;
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        key = '\r';
    } else {
        const QString t = e->text();
        if (t.size() == 1 && t.at(0).unicode() < 0x80 && t.at(0).unicode() != 0)
            key = char(t.at(0).unicode());
    }
    if (key == 0 || !OnKeyPress) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    const char original = key;
    if (!fire(OnKeyPress, this, key))
        return;                     // the handler failed; the key goes nowhere
    if (key == 0) {
        e->accept();                // swallowed
    } else if (key == original) {
        QLineEdit::keyPressEvent(e);
    } else if (key == '\b') {
        backspace();
    } else if (key != '\r' && static_cast<unsigned char>(key) < 0x80) {
        // A byte past ASCII is no character on its own: nothing is typed.
        insert(toQt(std::string_view(&key, 1)));
    }
}

TLabel::TLabel(QWidget *parent, const std::string &caption) : QLabel(toQt(caption), parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TLabel::SetWordWrap(bool on)
{
    setWordWrap(on);
    fitHeight();
}

void TLabel::SetAutoSize(bool on)
{
    autoSize = on;
    fitHeight();
}

void TLabel::SetFocusControl(QWidget *control) { setBuddy(control); }

void TLabel::resizeEvent(QResizeEvent *e)
{
    QLabel::resizeEvent(e);
    fitHeight();
}

void TLabel::fitHeight()
{
    if (!autoSize)
        return;
    const int h = wordWrap() ? heightForWidth(width()) : sizeHint().height();
    if (h > 0 && h != height())
        resize(width(), h);
}

TPanel::TPanel(QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setFocusPolicy(Qt::NoFocus);
    ShowButtonFace(this);
    installControlsAccessible();
}

TStaticText::TStaticText(QWidget *parent, const std::string &caption) : QLabel(toQt(caption), parent)
{
    setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    installControlsAccessible();
}

void TStaticText::SetFont(const QFont &font, const QColor &c)
{
    setFont(font);
    color = c;
    applyColor();
}

void TStaticText::applyColor()
{
    if (!color.isValid())
        return;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, ReadableOn(color, p.color(backgroundRole()), textContrast));
    setPalette(p); // no new change when it is the same
}

void TStaticText::changeEvent(QEvent *e)
{
    // A new theme, or the window's new background behind the text.
    if (e->type() == QEvent::PaletteChange)
        applyColor();
    QLabel::changeEvent(e);
}

void TStaticText::Click() { fire(OnClick, this); }

void TStaticText::mouseReleaseEvent(QMouseEvent *e)
{
    QLabel::mouseReleaseEvent(e);
    if (releasedInside(this, e))
        Click();
}

} // namespace vcl
