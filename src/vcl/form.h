// A top-level window with the events the program's window relies on.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "vcl/events.h"

class QScreen;
class QVBoxLayout;

namespace vcl {

using TCloseQueryEvent = std::function<void(TObject *Sender, bool &CanClose)>;
using TKeptCopyEvent =
    std::function<void(TObject *Sender, const std::string &FileName, const std::string &CopyName)>;

class TForm : public QWidget {
    Q_OBJECT
public:
    TForm();

    void SetCaption(const std::string &caption);
    // Outer size in layout pixels; the frame the system draws is taken from it
    // as the system's frame measures, approximated until the window is shown.
    void SetOuterSize(int layoutWidth, int layoutHeight);

    // Raised once, after the constructor has built every control.
    TNotifyEvent OnCreate;
    // Raised once, when keyboard focus first enters the window.
    TNotifyEvent OnActivate;
    // Asked before every close; the window closes only when CanClose stays true.
    TCloseQueryEvent OnCloseQuery;
    // At start-up, when the user has the copy a crash left of a file opened
    // (vcl/filenotices.h): it is to become the list, unsaved, named after
    // FileName. Raises when it cannot; the copy then stays.
    TKeptCopyEvent OnOpenKeptCopy;

    // Docking: a control along the bottom edge at its own height, and one that
    // fills the rest of the client area; both follow the window's size.
    void DockBottom(QWidget *control);
    void DockClient(QWidget *control);

    // A key combination ("Ctrl+Q") that closes the window from anywhere in
    // it, asking the close query first as every close does.
    void SetCloseShortcut(const std::string &keys);

    // Runs the close query as a close request would; true when it allows.
    bool CloseQuery();

    void DoCreate();

    // Runs the action once the first activation's handler is done, as a
    // user's first command would run; soon, when that is already past.
    void AfterActivation(TNotifyEvent action);

protected:
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    QVBoxLayout *dock();
    void runAfterActivation();
    TNotifyEvent afterActivation;
    bool activated = false;
    bool placed = false;
};

// Moves a top-level window so that its frame stands in the middle of the
// screen's available area.
void CentreOnScreen(QWidget *window, QScreen *screen);

} // namespace vcl
