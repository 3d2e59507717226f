// Every test process keeps what Qt and the program write for the user (a
// file dialog's settings, the recovery copies) in a home of its own: tests
// run as root on a shared machine, and root's home is no test's to change.
#include <QtTest>

#include <QSettings>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

#include "files/recovery.h"

class PrivateHome : public QObject {
    Q_OBJECT
private slots:
    void whatIsWrittenForTheUserStaysInTheTestsOwnFolder_data()
    {
        QTest::addColumn<QString>("path");
        // Where a file dialog keeps its history and view.
        QTest::newRow("file-dialog-settings")
            << QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
        QTest::newRow("config") << QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QTest::newRow("data") << QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        QTest::newRow("cache") << QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        QTest::newRow("recovery-copies") << QFile::decodeName(vcl::stateFolder().c_str());
        QTest::newRow("home") << QDir::homePath();
    }
    void whatIsWrittenForTheUserStaysInTheTestsOwnFolder()
    {
        QFETCH(QString, path);
        const passwd *user = ::getpwuid(::getuid());
        QVERIFY(user && user->pw_dir);
        const QString realHome = QDir::cleanPath(QFile::decodeName(user->pw_dir));
        const QString temp = QDir::cleanPath(QDir::tempPath());
        QVERIFY2(path.startsWith(temp + '/'), qPrintable(path));
        QVERIFY2(!path.startsWith(realHome + '/') && path != realHome, qPrintable(path));
    }
};

QTEST_GUILESS_MAIN(PrivateHome)
#include "tst_privatehome.moc"
