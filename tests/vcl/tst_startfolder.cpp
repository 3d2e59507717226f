// Where the file dialogs open when the folder they are given is, or is not,
// the user's own: a copy run from its build in the home, and an installed
// copy (/usr/bin), which is never the user's, not even root's.
//
// Tests run as root, and root writes into any folder whatever its mode. The
// test runs twice: as root, and as another user. For the second
// (QUORVEL_AS_USER=1) it first gives up the capabilities that let root write
// anywhere (for itself only, before any thread starts): a folder without
// write permission is then as closed to it as an installed program's folder
// is to an ordinary user, and the kernel, not the test, says so.
#include <QtTest>

#include <QFileDialog>
#include <QTemporaryDir>
#include <memory>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "support/modal.h"
#include "vcl/dialogs.h"
#include "files/textfile.h"

Q_DECLARE_METATYPE(std::string)

using namespace vcl;

namespace {

bool giveUpFileOverride()
{
    if (geteuid() != 0)
        return true;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        const __u32 bit = 1u << (cap % 32);
        data[cap / 32].effective &= ~bit;
        data[cap / 32].permitted &= ~bit;
        data[cap / 32].inheritable &= ~bit;
    }
    return syscall(SYS_capset, &header, data) == 0;
}

QString canonical(const QString &path) { return QFileInfo(path).canonicalFilePath(); }

bool asRoot = true;

} // namespace

class StartFolder : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home, outside;
    QString readOnly, writable;

    // The folder a dialog given `initialDir` shows at its first opening.
    static QString shownFolder(bool saving, const QString &initialDir)
    {
        std::unique_ptr<TOpenDialog> dialog(saving ? new TSaveDialog(nullptr) : new TOpenDialog(nullptr));
        dialog->SetInitialDir(fileNameFromQt(QDir::toNativeSeparators(initialDir)));
        QString shown;
        modal::Answer a{modal::inspect([&](QWidget *w) -> QString {
                            QFileDialog *d = nullptr;
                            if (QString e = modal::needFileDialog(w, d); !e.isEmpty())
                                return e;
                            shown = d->directory().absolutePath();
                            return {};
                        }),
                        modal::cancelDialog()};
        dialog->Execute();
        if (!a.ok())
            qWarning() << a.why();
        return shown;
    }

private slots:
    void init()
    {
        // The user's home and settings, of this test alone.
        home = std::make_unique<QTemporaryDir>();
        QVERIFY(home->isValid());
        qputenv("HOME", QFile::encodeName(home->path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home->filePath(QStringLiteral(".config"))));
        QVERIFY(QDir(home->path()).mkpath(QStringLiteral("Documents")));

        writable = home->filePath(QStringLiteral("build"));
        readOnly = home->filePath(QStringLiteral("installed/bin"));
        QVERIFY(QDir(home->path()).mkpath(QStringLiteral("build")));
        QVERIFY(QDir(home->path()).mkpath(QStringLiteral("installed/bin")));
        QVERIFY(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                                    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        // Without this the read-only case would prove nothing for a user.
        QFile probe(readOnly + QStringLiteral("/probe"));
        QVERIFY2(probe.open(QIODevice::WriteOnly) == asRoot, asRoot ? "root cannot write into a read-only folder"
                                                                   : "the test can still write into a read-only folder");
        probe.remove();
        // A folder its user may write, outside the home, as /usr/bin is to root.
        outside = std::make_unique<QTemporaryDir>();
        QVERIFY(outside->isValid() && !outside->path().startsWith(home->path()));
    }

    void cleanup() { QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); }

    void startFolder_data()
    {
        QTest::addColumn<bool>("saving");
        QTest::addColumn<QString>("given");     // relative to the home; "/..." outside it
        QTest::addColumn<bool>("documents");    // whether Documents exists
        QTest::addColumn<QString>("expected");  // relative to the home
        for (bool saving : {false, true}) {
            const QByteArray kind = saving ? "save-" : "open-";
            QTest::newRow(kind + "build-in-home-kept") << saving << "build" << true << "build";
            // Root may write it, and it is in root's home: root's own.
            QTest::newRow(kind + "read-only-in-home") << saving << "installed/bin" << true
                                                      << (asRoot ? "installed/bin" : "Documents");
            QTest::newRow(kind + "writable-outside-home-gives-documents") << saving << "/outside" << true << "Documents";
            QTest::newRow(kind + "system-folder-gives-documents") << saving << "/usr/bin" << true << "Documents";
            QTest::newRow(kind + "system-folder-no-documents-gives-home") << saving << "/usr/bin" << false << "";
        }
        // A setting of the user's own names their documents folder.
        QTest::newRow("user-dirs-setting") << true << "/usr/bin" << true << "Papers";
    }

    void startFolder()
    {
        QFETCH(bool, saving);
        QFETCH(QString, given);
        QFETCH(bool, documents);
        QFETCH(QString, expected);
        const QDir dir(home->path());
        if (!documents)
            QVERIFY(dir.rmdir(QStringLiteral("Documents")));
        if (expected == QLatin1String("Papers")) {
            QVERIFY(dir.mkpath(QStringLiteral(".config")) && dir.mkpath(expected));
            QFile dirs(home->filePath(QStringLiteral(".config/user-dirs.dirs")));
            QVERIFY(dirs.open(QIODevice::WriteOnly));
            dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
        }
        const QString folder = given == QLatin1String("/outside") ? outside->path()
            : given.startsWith(QLatin1Char('/'))                  ? given
                                                                  : dir.filePath(given);
        QCOMPARE(canonical(shownFolder(saving, folder)), canonical(dir.filePath(expected)));
    }
};

int main(int argc, char **argv)
{
    // Before QApplication: capabilities belong to a thread, and the ones Qt
    // starts later inherit the main thread's.
    asRoot = geteuid() == 0 && qEnvironmentVariableIntValue("QUORVEL_AS_USER") == 0;
    if (!asRoot && !giveUpFileOverride()) {
        qCritical("cannot give up the capability to write into read-only folders");
        return 1;
    }
    QApplication app(argc, argv);
    StartFolder test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startfolder.moc"
