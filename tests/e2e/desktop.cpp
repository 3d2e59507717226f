#include "desktop.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

#ifndef QUORVEL_EXE
#error "QUORVEL_EXE must name the built program"
#endif

namespace e2e {

namespace {

// In the session's own runtime folder: no clash with other sessions.
const QString waylandSocket = QStringLiteral("quorvel-e2e");

QString toolPath(const char *name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

// Children die with the test, even when the test itself crashes.
void dieWithParent(QProcess &p)
{
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// The environment of a plain X session: nothing of the caller's desktop
// (theme plugins, scaling, session manager, accessibility bus) leaks in, so
// the program looks the same on every machine.
QProcessEnvironment sessionEnvironment(Session session, const QString &display, const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
             "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI", "QT_DEVICE_PIXEL_RATIO",
             "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "QT_IM_MODULE", "XMODIFIERS", "XDG_CURRENT_DESKTOP",
             "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
             "SESSION_MANAGER", "WAYLAND_DISPLAY", "XAUTHORITY"})
        env.remove(QString::fromLatin1(name));
    if (session == Session::Wayland) {
        // No X display to fall back on: Wayland or nothing.
        env.remove(QStringLiteral("DISPLAY"));
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandSocket);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    } else {
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/.runtime"));
    // No session bus: nothing to talk to, and nothing autostarted.
    env.insert(
        QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home + QStringLiteral("/.no-bus"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return env;
}

// Under Wayland: beside the output, the X screen has room to park the
// pointer, so that it enters Weston's window (Weston follows the pointer only
// once it has entered).
constexpr int parking = 64;

// A solid background to tell the window from, no panel, no screen lock.
const char westonConfig[] = "[core]\nidle-time=0\n"
                            "[shell]\nbackground-color=0xff204060\npanel-position=none\nlocking=false\n";
constexpr QRgb westonBackground = 0xff204060;
// The title bar and border Qt draws around its window under Weston.
const QMargins decoration(3, 30, 3, 3);

int shellValue(const QByteArray &shell, const char *name)
{
    const QByteArray key = QByteArray(name) + '=';
    for (const QByteArray &line : shell.split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().toInt();
    return 0;
}

} // namespace

QPoint clientOrigin(const Window &w) { return w.geometry.topLeft(); }

Desktop::Desktop(Session session) : session(session)
{
    QDir(home.path()).mkpath(QStringLiteral(".runtime"));
    QFile::setPermissions(home.path() + QStringLiteral("/.runtime"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

Desktop::~Desktop()
{
    stop(program);
    stop(compositor);
    stop(server);
}

void Desktop::stop(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(2000)) {
        p.kill();
        p.waitForFinished(2000);
    }
}

bool Desktop::start(const QStringList &arguments)
{
    if (!home.isValid()) {
        lastError = QStringLiteral("no temporary folder");
        return false;
    }
    return startServer() && (session == Session::X11 || startCompositor()) && startProgram(arguments);
}

bool Desktop::startServer()
{
    const QString xvfb = toolPath("Xvfb");
    QList<const char *> tools {"Xvfb", "xdotool", "import"};
    if (session == Session::Wayland)
        tools << "weston" << "weston-screenshooter";
    for (const char *name : tools) {
        if (toolPath(name).isEmpty()) {
            lastError = QStringLiteral("%1 is not installed (bash scripts/setup.sh --test installs it)")
                            .arg(QString::fromLatin1(name));
            return false;
        }
    }

    // Xvfb picks a free display itself and writes its number to this pipe
    // once it accepts clients: no guessing, no races with parallel runs.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        lastError = QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    ::fcntl(fds[1], F_SETFD, 0); // the server's end survives exec
    const int margin = session == Session::Wayland ? parking : 0;
    server.setProgram(xvfb);
    server.setArguments({QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-screen"),
        QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(screenWidth + margin).arg(screenHeight + margin),
        QStringLiteral("-dpi"),
        QStringLiteral("96"), QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    server.setProcessChannelMode(QProcess::MergedChannels);
    dieWithParent(server);
    server.start();
    ::close(fds[1]);
    if (!server.waitForStarted(5000)) {
        ::close(fds[0]);
        lastError = QStringLiteral("Xvfb did not start: ") + server.errorString();
        return false;
    }

    QByteArray number;
    QElapsedTimer clock;
    clock.start();
    while (!number.endsWith('\n') && clock.elapsed() < 10000) {
        pollfd pfd {fds[0], POLLIN, 0};
        if (::poll(&pfd, 1, 100) <= 0)
            continue;
        char buf[16];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        number.append(buf, n);
    }
    ::close(fds[0]);
    bool ok = false;
    const int d = number.trimmed().toInt(&ok);
    if (!ok) {
        lastError = QStringLiteral("Xvfb gave no display number: ") + QString::fromLocal8Bit(server.readAll());
        return false;
    }
    display = QStringLiteral(":%1").arg(d);
    return true;
}

bool Desktop::startCompositor()
{
    const QString config = home.filePath(QStringLiteral("weston.ini"));
    QFile ini(config);
    if (!ini.open(QIODevice::WriteOnly) || ini.write(westonConfig) < 0) {
        lastError = QStringLiteral("cannot write ") + config;
        return false;
    }
    ini.close();
    if (!movePointer(QPoint(screenWidth + parking / 2, screenHeight + parking / 2)))
        return false;

    compositor.setProgram(toolPath("weston"));
    // Pixman: the CPU renderer, so screenshots need no GPU. --debug lets
    // weston-screenshooter take them.
    compositor.setArguments({QStringLiteral("--backend=x11-backend.so"), QStringLiteral("--use-pixman"),
        QStringLiteral("--width=%1").arg(screenWidth), QStringLiteral("--height=%1").arg(screenHeight),
        QStringLiteral("--socket=") + waylandSocket, QStringLiteral("--config=") + config,
        QStringLiteral("--idle-time=0"), QStringLiteral("--debug")});
    QProcessEnvironment env = sessionEnvironment(Session::X11, display, home.path());
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    compositor.setProcessEnvironment(env);
    // To a file: nothing reads a pipe, and a full one would stall it.
    const QString log = home.filePath(QStringLiteral("weston.log"));
    compositor.setProcessChannelMode(QProcess::MergedChannels);
    compositor.setStandardOutputFile(log);
    dieWithParent(compositor);
    compositor.start();
    if (!compositor.waitForStarted(5000)) {
        lastError = QStringLiteral("weston did not start: ") + compositor.errorString();
        return false;
    }
    // Ready once its shell has drawn the background.
    const QString why = poll([&] {
        if (compositor.state() != QProcess::Running) {
            QFile output(log);
            output.open(QIODevice::ReadOnly);
            return QStringLiteral("weston ended: ") + QString::fromLocal8Bit(output.readAll());
        }
        const QImage shot = westonScreenshot();
        if (shot.isNull() || shot.pixel(0, 0) != westonBackground)
            return QStringLiteral("weston showed no desktop within 10 s: ") + lastError;
        return QString();
    });
    lastError = why;
    return why.isEmpty();
}

bool Desktop::startProgram(const QStringList &arguments)
{
    program.setProgram(QStringLiteral(QUORVEL_EXE));
    program.setArguments(arguments);
    program.setWorkingDirectory(home.path());
    QProcessEnvironment env = sessionEnvironment(session, display, home.path());
    for (auto v = programVariables.cbegin(); v != programVariables.cend(); ++v)
        env.insert(v.key(), v.value());
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    dieWithParent(program);
    program.start();
    if (!program.waitForStarted(5000)) {
        lastError = QStringLiteral("the program did not start: ") + program.errorString();
        return false;
    }
    const QString why = poll([this] {
        if (!running())
            return QStringLiteral("the program ended before showing a window: ") + programOutput();
        return windows().isEmpty() ? QStringLiteral("no window appeared within 10 s") : QString();
    });
    lastError = why;
    return why.isEmpty();
}

bool Desktop::tool(const QStringList &command, QByteArray *output, int timeoutMs)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.remove(QStringLiteral("XAUTHORITY"));
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandSocket);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral(".runtime")));
    // The tools' settings and caches too stay in the session's folder.
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(home.path());
    dieWithParent(p);
    p.start(command.first(), command.mid(1));
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        lastError = command.join(QLatin1Char(' ')) + QStringLiteral(" did not finish");
        return false;
    }
    if (output)
        *output = p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        lastError = command.join(QLatin1Char(' ')) + QStringLiteral(" failed: ") +
            QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    return true;
}

QList<Window> Desktop::windows()
{
    if (session == Session::Wayland)
        return windowsOnScreen();
    QList<Window> found;
    QByteArray ids;
    // xdotool exits 1 when nothing matches: that is an empty list.
    if (program.state() != QProcess::Running ||
        !tool({toolPath("xdotool"), QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                  QString::number(program.processId())},
            &ids))
        return found;
    for (const QByteArray &line : ids.split('\n')) {
        bool ok = false;
        const quint32 id = line.trimmed().toUInt(&ok);
        if (!ok)
            continue;
        QByteArray name, shell;
        if (!tool({toolPath("xdotool"), QStringLiteral("getwindowname"), QString::number(id)}, &name) ||
            !tool({toolPath("xdotool"), QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                      QString::number(id)},
                &shell))
            continue;
        if (name.endsWith('\n'))
            name.chop(1);
        found.append({id, QString::fromUtf8(name),
            QRect(shellValue(shell, "X"), shellValue(shell, "Y"), shellValue(shell, "WIDTH"),
                shellValue(shell, "HEIGHT"))});
    }
    return found;
}

bool Desktop::waitForWindow(const QString &name, Window &found, int timeoutMs)
{
    QStringList seen;
    const QString why = poll(
        [&] {
            seen.clear();
            for (const Window &w : windows()) {
                if (w.name == name) {
                    found = w;
                    return QString();
                }
                seen << QLatin1Char('"') + w.name + QLatin1Char('"');
            }
            return QStringLiteral("no window \"%1\" appeared; visible: %2")
                .arg(name, seen.isEmpty() ? QStringLiteral("none") : seen.join(QStringLiteral(", ")));
        },
        timeoutMs);
    lastError = why;
    return why.isEmpty();
}

bool Desktop::waitForNoWindow(const QString &name, int timeoutMs)
{
    const QString why = poll(
        [&] {
            for (const Window &w : windows())
                if (w.name == name)
                    return QStringLiteral("the window \"%1\" is still shown").arg(name);
            return QString();
        },
        timeoutMs);
    lastError = why;
    return why.isEmpty();
}

QList<Window> Desktop::windowsOnScreen()
{
    if (program.state() != QProcess::Running)
        return {};
    const QImage shot = westonScreenshot();
    // The window's rows and columns: more than a pointer's worth of pixels
    // that are not the background.
    QList<int> inColumn(shot.width()), inRow(shot.height());
    for (int y = 0; y < shot.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x)
            if (line[x] != westonBackground) {
                ++inColumn[x];
                ++inRow[y];
            }
    }
    auto span = [](const QList<int> &counts, int &first, int &last) {
        first = -1;
        for (int i = 0; i < counts.size(); ++i)
            if (counts[i] > 100) {
                if (first < 0)
                    first = i;
                last = i;
            }
        return first >= 0;
    };
    int left = 0, right = 0, top = 0, bottom = 0;
    if (!span(inColumn, left, right) || !span(inRow, top, bottom))
        return {};
    return {{0, QString(), QRect(QPoint(left, top), QPoint(right, bottom)) - decoration}};
}

bool Desktop::focus(const Window &w)
{
    if (session == Session::Wayland)
        return true; // the compositor gives a new window the focus itself
    return tool({toolPath("xdotool"), QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(w.id)},
        nullptr, 5000);
}

bool Desktop::requestClose(const Window &w)
{
    if (session == Session::Wayland) {
        const QRect frame = w.geometry + decoration;
        return click(QPoint(frame.right() - 16, frame.top() + 15));
    }
    xcb_connection_t *c = xcb_connect(display.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        lastError = QStringLiteral("cannot connect to ") + display;
        return false;
    }
    auto atom = [c](const char *name) {
        xcb_intern_atom_reply_t *r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    };
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");

    // As a window manager does: only a window that takes part in the
    // protocol is asked; any other would simply be destroyed.
    bool takesPart = false;
    xcb_get_property_reply_t *prop =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w.id, protocols, XCB_ATOM_ATOM, 0, 32), nullptr);
    if (prop) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(prop));
        const int n = xcb_get_property_value_length(prop) / int(sizeof(xcb_atom_t));
        for (int i = 0; i < n; ++i)
            takesPart = takesPart || atoms[i] == deleteWindow;
        std::free(prop);
    }
    if (takesPart) {
        xcb_client_message_event_t ev {};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = w.id;
        ev.type = protocols;
        ev.data.data32[0] = deleteWindow;
        ev.data.data32[1] = XCB_CURRENT_TIME;
        // Checked, so the server has handled the request before we hang up:
        // a request still unread when the connection closes can be lost.
        xcb_generic_error_t *error = xcb_request_check(
            c, xcb_send_event_checked(c, 0, w.id, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&ev)));
        if (error) {
            lastError = QStringLiteral("the close request failed with X error %1").arg(error->error_code);
            takesPart = false;
            std::free(error);
        }
    } else {
        lastError = QStringLiteral("the window \"%1\" does not take close requests (no WM_DELETE_WINDOW)").arg(w.name);
    }
    xcb_disconnect(c);
    return takesPart;
}

bool Desktop::click(QPoint p)
{
    // No --sync: it waits for pointer motion, and there is none when the
    // pointer is already there.
    return tool({toolPath("xdotool"), QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
        QStringLiteral("click"), QStringLiteral("1")});
}

bool Desktop::movePointer(QPoint p)
{
    return tool({toolPath("xdotool"), QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
}

// Characters beyond the keyboard's map get spare keys of their own, once,
// and are pressed by their keycode. By its keysym, xdotool finds none of
// them and remaps a scratch key for each in turn, putting it back at once:
// a program slow to read the new map then reads the old one and loses the
// character, or types another.
bool Desktop::mapCharacters(const QString &text)
{
    QList<uint> missing;
    for (const uint c : text.toUcs4())
        if (c >= 0x80 && !missing.contains(c) && !spareKeys.contains(c))
            missing << c;
    if (missing.isEmpty())
        return true;
    xcb_connection_t *c = xcb_connect(display.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const xcb_setup_t *setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *map = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, uint8_t(count)), nullptr);
    bool done = map != nullptr;
    if (map) {
        const int perKey = map->keysyms_per_keycode;
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
        // xdotool reads "8" and "9" as keysyms: keycodes from 10 on.
        int next = std::max(0, 10 - int(setup->min_keycode));
        std::vector<xcb_keysym_t> table(syms, syms + count * perKey);
        int first = count, last = -1;
        for (const uint ch : missing) {
            while (next < count && std::any_of(syms + next * perKey, syms + (next + 1) * perKey, [](xcb_keysym_t k) { return k != 0; }))
                ++next;
            if (next == count) {
                done = false;
                break;
            }
            // Unicode keysyms; Latin-1 has its own.
            table[size_t(next * perKey)] = table[size_t(next * perKey + 1)] = ch < 0x100 ? ch : 0x01000000 | ch;
            spareKeys.insert(ch, setup->min_keycode + next);
            first = std::min(first, next);
            last = next++;
        }
        // One change for all: the program reads the new map once, whole.
        if (last >= first)
            xcb_change_keyboard_mapping(c, uint8_t(last - first + 1), xcb_keycode_t(setup->min_keycode + first),
                uint8_t(perKey), table.data() + first * perKey);
        free(map);
    }
    // A round trip: the server has applied the change before we hang up
    // (unread requests of a closed connection are dropped) and before any
    // key is pressed, so the program reads the new map, which the server
    // announces at once, before the first key that needs it.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    return done;
}

bool Desktop::type(const QString &text)
{
    if (!mapCharacters(text))
        return false;
    const auto typed = [this](const QString &ascii) {
        return ascii.isEmpty()
            || tool({toolPath("xdotool"), QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("8"), ascii},
                nullptr, 30000);
    };
    QString ascii;
    for (const uint c : text.toUcs4()) {
        if (c < 0x80) {
            ascii += QChar(c);
            continue;
        }
        if (!typed(ascii))
            return false;
        ascii.clear();
        if (!tool({toolPath("xdotool"), QStringLiteral("key"), QString::number(spareKeys.value(c))}))
            return false;
    }
    return typed(ascii);
}

bool Desktop::key(const QString &keys) { return tool({toolPath("xdotool"), QStringLiteral("key"), keys}); }

QImage Desktop::westonScreenshot()
{
    // It writes wayland-screenshot-<time>.png into the working folder.
    const QString shots = home.filePath(QStringLiteral(".shots"));
    QDir(shots).removeRecursively();
    QDir().mkpath(shots);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandSocket);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral(".runtime")));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(shots);
    p.setProcessChannelMode(QProcess::MergedChannels);
    dieWithParent(p);
    p.start(toolPath("weston-screenshooter"), {});
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished(1000);
        lastError = QStringLiteral("weston-screenshooter failed: ") + QString::fromLocal8Bit(p.readAll());
        return QImage();
    }
    const QStringList taken = QDir(shots).entryList({QStringLiteral("*.png")}, QDir::Files);
    if (taken.size() != 1) {
        lastError = QStringLiteral("weston-screenshooter wrote no picture: ") + QString::fromLocal8Bit(p.readAll());
        return QImage();
    }
    return QImage(shots + QLatin1Char('/') + taken.first()).convertToFormat(QImage::Format_RGB32);
}

QImage Desktop::screenshot()
{
    if (session == Session::Wayland)
        return westonScreenshot();
    QByteArray data;
    // PPM: no compression to wait for, and no alpha channel.
    if (!tool({toolPath("import"), QStringLiteral("-display"), display, QStringLiteral("-window"),
                  QStringLiteral("root"), QStringLiteral("ppm:-")},
            &data))
        return QImage();
    return QImage::fromData(data, "PPM").convertToFormat(QImage::Format_RGB32);
}

bool Desktop::running() const { return program.state() == QProcess::Running; }

bool Desktop::waitForExit(int timeoutMs, int &exitCode)
{
    if (program.state() != QProcess::NotRunning && !program.waitForFinished(timeoutMs))
        return false;
    exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    return true;
}

bool Desktop::waitForEnd(int timeoutMs, int &exitCode, int &signal)
{
    if (program.state() != QProcess::NotRunning && !program.waitForFinished(timeoutMs))
        return false;
    // Qt gives the signal's number as the code of a crashed process.
    const bool crashed = program.exitStatus() == QProcess::CrashExit;
    exitCode = crashed ? -1 : program.exitCode();
    signal = crashed ? program.exitCode() : 0;
    return true;
}

bool Desktop::signalProgram(int signal)
{
    return program.state() == QProcess::Running && ::kill(pid_t(program.processId()), signal) == 0;
}

void Desktop::killDisplay()
{
    QProcess &display = session == Session::Wayland ? compositor : server;
    display.kill();
    display.waitForFinished(5000);
}

bool Desktop::startAgain() { return startProgram({}); }

QString Desktop::programOutput()
{
    // Nothing reads the pipe between calls: take what is waiting now.
    if (program.state() == QProcess::Running)
        program.waitForReadyRead(100);
    return QString::fromLocal8Bit(program.readAll());
}

QString Desktop::poll(const std::function<QString()> &check, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QString why;
    for (;;) {
        why = check();
        if (why.isEmpty() || clock.elapsed() > timeoutMs)
            return why;
        QThread::msleep(50);
    }
}

} // namespace e2e
