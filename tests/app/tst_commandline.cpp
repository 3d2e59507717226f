// The command line: what is read from it, and the built program's output and
// exit codes for --help, --version and the errors, with no display at all.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "commandline.h"

#ifndef QUORVEL_EXE
#error "QUORVEL_EXE must name the built program"
#endif

using quorvel::CommandLine;
using Action = CommandLine::Action;

Q_DECLARE_METATYPE(Action)

namespace {

// The program's environment with no way to reach a display: whatever needs
// one fails at once.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

struct Run {
    int exitCode = -1;
    QByteArray out, err;
};

Run run(const QStringList &arguments)
{
    QProcess p;
    p.setProcessEnvironment(withoutDisplay());
    p.start(QStringLiteral(QUORVEL_EXE), arguments);
    Run r;
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Action>("action");
        QTest::addColumn<int>("file");       // its index, 0 for none
        QTest::addColumn<QString>("error");
        using L = QStringList;
        QTest::newRow("nothing") << L{} << Action::Run << 0 << "";
        QTest::newRow("file") << L{"list.txt"} << Action::Run << 1 << "";
        QTest::newRow("help-short") << L{"-h"} << Action::Help << 0 << "";
        QTest::newRow("help-after-file") << L{"list.txt", "--help"} << Action::Help << 0 << "";
        QTest::newRow("version") << L{"--version"} << Action::Version << 0 << "";
        QTest::newRow("version-short") << L{"-v"} << Action::Version << 0 << "";
        // Qt's options, with one dash or two, their values stepped over.
        QTest::newRow("qt-options-then-file")
            << L{"-platform", "offscreen", "--style", "fusion", "-reverse", "-title", "-v", "list.txt"} << Action::Run
            << 8 << "";
        QTest::newRow("qt-option-with-equals") << L{"-style=fusion", "list.txt"} << Action::Run << 2 << "";
        QTest::newRow("qt-option-without-value") << L{"-platform"} << Action::Error << 0
                                                 << "option '-platform' needs a value";
        QTest::newRow("unknown-option") << L{"--verbose"} << Action::Error << 0 << "unknown option '--verbose'";
        QTest::newRow("unknown-before-help") << L{"-x", "--help"} << Action::Error << 0 << "unknown option '-x'";
        QTest::newRow("second-file") << L{"a.txt", "b.txt"} << Action::Error << 0
                                     << "only one FILE may be given: 'b.txt' after 'a.txt'";
        // After --, a name that starts with a dash is a file; so is "-".
        QTest::newRow("dash-dash") << L{"--", "-h"} << Action::Run << 2 << "";
        QTest::newRow("lone-dash") << L{"-"} << Action::Run << 1 << "";
    }

    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Action, action);
        QFETCH(int, file);
        QFETCH(QString, error);
        std::vector<std::string> argv{"quorvel"};
        for (const QString &a : arguments)
            argv.push_back(a.toStdString());
        const CommandLine line = quorvel::parseCommandLine(argv);
        QCOMPARE(int(line.action), int(action));
        if (action == Action::Run)
            QCOMPARE(line.file, file);
        QCOMPARE(QString::fromStdString(line.error), error);
    }

    // Each prints to standard output and ends with 0, needing no display.
    void helpAndVersion_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QByteArray>("output");
        const QByteArray usage = QByteArray::fromStdString(quorvel::usage());
        QTest::newRow("help") << "--help" << usage;
        QTest::newRow("h") << "-h" << usage;
        QTest::newRow("version") << "--version" << QByteArray("quorvel " QUORVEL_VERSION "\n");
        QTest::newRow("v") << "-v" << QByteArray("quorvel " QUORVEL_VERSION "\n");
    }

    void helpAndVersion()
    {
        QFETCH(QString, option);
        QFETCH(QByteArray, output);
        const Run r = run({option});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, output);
        QCOMPARE(r.err, QByteArray());
    }

    void usageNamesTheArgumentAndQtsOptions()
    {
        const QString usage = QString::fromStdString(quorvel::usage());
        QVERIFY(usage.startsWith(QStringLiteral("Usage: quorvel [OPTION]... [FILE]\n")));
        QVERIFY(usage.contains(QStringLiteral("-platform")) && usage.contains(QStringLiteral("quorvel(1)")));
    }

    // A mistake: one line saying what, the usage, on standard error; code 2.
    void errors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("unknown-option") << QStringList{"--bogus"} << QByteArray("quorvel: unknown option '--bogus'\n");
        QTest::newRow("second-file") << QStringList{"a.txt", "b.txt"}
                                     << QByteArray("quorvel: only one FILE may be given: 'b.txt' after 'a.txt'\n");
    }

    void errors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, line);
        const Run r = run(arguments);
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.out, QByteArray());
        QCOMPARE(r.err, line + QByteArray::fromStdString(quorvel::usage()));
    }

    // Qt's own options reach Qt: -platform offscreen starts the program
    // without a display, with a file after the options.
    void qtOptionsKeepWorking()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcess p;
        QProcessEnvironment env = withoutDisplay();
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(QUORVEL_EXE), {QStringLiteral("-platform"), QStringLiteral("offscreen"),
                                                 QStringLiteral("-style"), QStringLiteral("Fusion"),
                                                 QStringLiteral("-reverse"), dir.filePath(QStringLiteral("list.txt"))});
        QVERIFY(p.waitForStarted());
        // Still running: no option was refused, and Qt found its platform.
        QVERIFY2(!p.waitForFinished(1500), p.readAll().constData());
        p.terminate();
        p.waitForFinished();
        // And one Qt does not know ends the program as Qt ends it.
        const Run r = run({QStringLiteral("-platform"), QStringLiteral("no-such-platform")});
        QVERIFY(r.exitCode != 0 && r.exitCode != 2);
        QVERIFY2(r.err.contains("no-such-platform"), r.err.constData());
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)

#include "tst_commandline.moc"
