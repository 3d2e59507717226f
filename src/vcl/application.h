// The application object: owns Qt's application (with Qt's own translations
// for the user's language), creates the main window, runs the event loop and
// shows the error box for errors that end a handler.
#pragma once

#include <QApplication>
#include <memory>
#include <string>

#include "vcl/form.h"

namespace vcl {

class TApplication {
public:
    TApplication(int &argc, char **argv);
    ~TApplication();

    void Initialize();
    // The icon of every window, from a resource or file path.
    void SetIcon(const char *path);

    // Builds the window (its constructor lays out the controls), makes it the
    // main window, then raises its creation event.
    template <typename Form>
    void CreateForm(Form *&reference)
    {
        reference = new Form();
        setMainForm(reference);
    }

    // Shows the main window as the start-up show state asks, then runs the
    // event loop until it closes. Returns the exit code.
    int Run();

    // Handles every waiting event, pending repaints included, then returns.
    void ProcessMessages();

    // Full path of the running executable, as the file system spells it
    // (files/textfile.h).
    std::string ExeName() const;
    // The executable's file name cut at its first full stop, capitalised.
    std::string Title() const;

    // The error box: error icon, OK, titled with Title().
    void ShowException(const std::exception &e);
    void ShowErrorText(const std::string &text);

    TForm *MainForm() const { return mainForm; }

    // The desktop session is ending (log off, shut down): the main window is
    // asked as a close would ask it. True when the session may end.
    bool QueryEndSession();

private:
    void setMainForm(TForm *form);
    void showError(const QString &text);

    std::unique_ptr<QApplication> qtApp;
    TForm *mainForm = nullptr;
};

// The one application object, alive while a TApplication exists.
extern TApplication *Application;

// The window a box opens over: the active modal box, else the active
// window, else the main window.
QWidget *boxOwner();

// A file named on the command line, as a full path in the file system's own
// spelling (files/paths.h).
std::string fileNameFromArgument(const std::string &argument);

// The program's name from an executable path, as the title rule asks.
std::string titleFromExePath(const std::string &exePath);
// A message as the error box shows it: a full stop is added unless the text
// is empty or already ends in a character at or below '.'.
std::string withFullStop(std::string text);

} // namespace vcl
