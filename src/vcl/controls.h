// The simple controls the window is built from, each a thin class over Qt.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <initializer_list>
#include <string>

#include "vcl/events.h"

namespace vcl {

// Sets the keyboard order among siblings: Tab moves from each to the next.
void SetTabOrder(std::initializer_list<QWidget *> controls);

// Places a control at a position and size given in layout pixels.
void SetBounds(QWidget *control, int left, int top, int width, int height);

// What assistive technology announces for a control: its name (from its
// caption or role) and a longer description, e.g. where a link leads.
void SetAccessibleName(QWidget *control, const std::string &name);
void SetAccessibleDescription(QWidget *control, const std::string &description);

class TButton : public QPushButton {
    Q_OBJECT
public:
    TButton(QWidget *parent, const std::string &caption);
    TNotifyEvent OnClick;

    // A key combination ("Ctrl+S") that presses the button from anywhere in
    // its window. It presses as a click does (the focus comes here first, so
    // that an open cell editor closes and keeps its text), then gives the
    // focus back to where the user was. The tooltip names the keys.
    void SetShortcut(const std::string &keys);

protected:
    bool event(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void pressByShortcut();
};

using TKeyPressEvent = std::function<void(TObject *Sender, char &Key)>;

class TEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdit(QWidget *parent);
    std::string Text() const;
    void SetText(const std::string &text);

    // A left click released over the box; once for a double click.
    TNotifyEvent OnClick;
    // A key that is an ASCII character; Enter is 13. Setting Key to 0
    // swallows the key, another ASCII character types that one instead.
    // Characters beyond ASCII go to the box without it.
    TKeyPressEvent OnKeyPress;

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    bool swallowNextRelease = false;
};

class TLabel : public QLabel {
    Q_OBJECT
public:
    TLabel(QWidget *parent, const std::string &caption);
    void SetWordWrap(bool on);
    // With word wrap, the label keeps its width and takes the height its text needs.
    void SetAutoSize(bool on);
    // The control this label names, for assistive technology.
    void SetFocusControl(QWidget *control);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void fitHeight();
    bool autoSize = false;
};

// Button-face background with a raised one-pixel bevel; takes no focus.
class TPanel : public QFrame {
    Q_OBJECT
public:
    explicit TPanel(QWidget *parent);
};

// A centred line of text that can be clicked; takes no focus.
class TStaticText : public QLabel {
    Q_OBJECT
public:
    TStaticText(QWidget *parent, const std::string &caption);
    // The colour is kept where it reads on the background behind the text,
    // and otherwise lightened or darkened, hue kept, until it does.
    void SetFont(const QFont &font, const QColor &color);
    TNotifyEvent OnClick;
    // What a click does; a screen reader's activation of the link runs it.
    void Click();

protected:
    void changeEvent(QEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void applyColor();
    QColor color;
};

} // namespace vcl
