// A private X server with the real program in it, driven from outside: real
// X input events through xdotool, screenshots through ImageMagick's import,
// and the close request a window manager sends. Nothing here reaches into
// the program; everything it learns, it learns from the screen and the files.
//
// A Wayland session puts Weston between the two: the compositor runs as a
// window of the private X server (its x11 back end, which gives it a seat
// with a keyboard and a pointer fed by the same X input events), and the
// program runs on its Wayland platform with no X display at all. Screenshots
// come from Weston itself.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace e2e {

// A top-level window as the X server reports it.
struct Window {
    quint32 id = 0;
    QString name;
    QRect geometry; // in screen pixels
};

// Fixed screen: the program's window (1008 x 578 logical pixels) fits with room
// for its boxes and dialogs, and the reference renderings use the same size.
inline constexpr int screenWidth = 1280;
inline constexpr int screenHeight = 1024;

enum class Session { X11, Wayland };

class Desktop {
public:
    explicit Desktop(Session session = Session::X11);
    ~Desktop(); // ends the program and the X server, whatever state they are in

    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;

    // Starts Xvfb on a free display, then the program with these arguments;
    // true once the program shows a window. On false, error() says what went
    // wrong.
    bool start(const QStringList &arguments = {});
    // A variable of the program's environment (LC_ALL, say), set before start().
    void setProgramVariable(const QString &name, const QString &value) { programVariables.insert(name, value); }
    QString error() const { return lastError; }

    // A folder of this session's own, for files the test writes or reads.
    QString folder() const { return home.path(); }

    // The program's visible top-level windows. Under Wayland the compositor
    // names none: the one window is found on the screen, without its name.
    QList<Window> windows();
    // Waits until a visible window with exactly this name exists.
    bool waitForWindow(const QString &name, Window &found, int timeoutMs = 10000);
    // Waits until no visible window has this name.
    bool waitForNoWindow(const QString &name, int timeoutMs = 10000);

    // What a window manager does when a window is mapped or raised: gives it
    // the keyboard focus.
    bool focus(const Window &w);
    // The close box of a window manager: a WM_DELETE_WINDOW request. Under
    // Wayland, a click on the close box of the title bar the program draws.
    bool requestClose(const Window &w);

    // Real input events, through the XTEST extension.
    bool click(QPoint screenPos);
    bool movePointer(QPoint screenPos);
    bool type(const QString &text);
    bool key(const QString &keys); // xdotool key names: "Return", "ctrl+a"

    QImage screenshot();

    // The program's process.
    bool running() const;
    bool waitForExit(int timeoutMs, int &exitCode);
    // How it ended: its exit code, or the signal that ended it (0 for none).
    bool waitForEnd(int timeoutMs, int &exitCode, int &signal);
    // A signal to the program, as kill(1) sends one.
    bool signalProgram(int signal);
    // The X server (or, under Wayland, the compositor) killed under the
    // program, as a crash of the display takes it away.
    void killDisplay();
    // The program started again in the same session, once it has ended.
    bool startAgain();
    QString programOutput();

    // Repeats check() until it returns an empty string (success) or the time
    // is up; returns the last complaint. For what takes the program a moment.
    static QString poll(const std::function<QString()> &check, int timeoutMs = 10000);

private:
    bool startServer();
    bool startCompositor();
    QImage westonScreenshot();
    QList<Window> windowsOnScreen();
    bool mapCharacters(const QString &text);
    QHash<uint, int> spareKeys; // characters given a key of their own: its keycode
    bool startProgram(const QStringList &arguments);
    bool tool(const QStringList &command, QByteArray *output = nullptr, int timeoutMs = 10000);
    void stop(QProcess &p);

    Session session;
    QTemporaryDir home;
    QString display; // ":N"
    QProcess server;
    QProcess compositor; // Weston, in a Wayland session
    QProcess program;
    QHash<QString, QString> programVariables;
    QString lastError;
};

// The program's main window position: its top-left client pixel on screen.
// Without a window manager there is no frame, so the client area is the
// window itself (under Wayland, windows() gives the client area too).
QPoint clientOrigin(const Window &w);

} // namespace e2e
