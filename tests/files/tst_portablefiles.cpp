// The file units' Qt back end (Qt's QSaveFile, as on Windows),
// built and run here too: what a save and a load leave on the disk.
#include <QtTest>

#include <QTemporaryDir>

#include <string>

#include <sys/stat.h>
#include <sys/xattr.h>

#include "support/files.h"
#include "support/raised.h"
#include "files/exception.h"
#include "files/textfile.h"

namespace {

ino_t inodeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

class PortableFiles : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString at(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
    std::string name(const char *n) const { return QFile::encodeName(at(n)).toStdString(); }

private slots:
    void init()
    {
        for (const QString &e : entries(dir.path()))
            QFile::remove(dir.filePath(e));
    }

    // Written as it is, read with every line break made CR LF; a replaced
    // file is a new one, and nothing is left beside it.
    void savesAndLoads()
    {
        QVERIFY(dir.isValid());
        vcl::writeTextFile(name("list.txt"), std::string_view("a\nb\rc\r\n"));
        QCOMPARE(readFile(at("list.txt")), std::string("a\nb\rc\r\n"));
        QCOMPARE(std::string(vcl::readTextFile(name("list.txt"), 1 << 20).view()), std::string("a\r\nb\r\nc\r\n"));
        const ino_t before = inodeOf(at("list.txt"));
        const std::string_view parts[] = {"first ", "second\r\n"};
        vcl::writeTextFile(name("list.txt"), vcl::TextParts(parts));
        QCOMPARE(readFile(at("list.txt")), std::string("first second\r\n"));
        QVERIFY(inodeOf(at("list.txt")) != before);
        QCOMPARE(entries(dir.path()), QStringList{"list.txt"});
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("folder") << QByteArray("folder") << QByteArray("Cannot create file \"%1/folder\". Is a directory");
        QTest::newRow("undecoded-name") << QByteArray("caf\xEF\xBF\xBD.txt")
                                        << QByteArray("Cannot create file \"%1/caf\xEF\xBF\xBD.txt\". Invalid or "
                                                      "incomplete multibyte or wide character");
    }
    void refusals()
    {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, message);
        QVERIFY(QDir(dir.path()).mkpath("folder"));
        const std::string path = QFile::encodeName(dir.path()).toStdString() + "/" + target.toStdString();
        QCOMPARE(QString::fromStdString(raised<vcl::EFCreateError>([&] { vcl::writeTextFile(path, "text"); })),
                 QString::fromUtf8(message).arg(dir.path()));
        QDir(at("folder")).removeRecursively();
    }

    // QSaveFile's new file would drop them: written in place instead.
    void extendedAttributesStay()
    {
        writeFile(at("noted.txt"), "old list, longer than the new one\r\n");
        if (::setxattr(QFile::encodeName(at("noted.txt")).constData(), "user.origin", "kept", 4, 0) != 0)
            QSKIP("the temporary folder's file system has no user attributes");
        const ino_t before = inodeOf(at("noted.txt"));
        vcl::writeTextFile(name("noted.txt"), std::string_view("new list\r\n"));
        QCOMPARE(readFile(at("noted.txt")), std::string("new list\r\n"));
        QCOMPARE(inodeOf(at("noted.txt")), before);
        char value[16] = {};
        QCOMPARE(::getxattr(QFile::encodeName(at("noted.txt")).constData(), "user.origin", value, sizeof value),
                 ssize_t(4));
        QCOMPARE(QByteArray(value), QByteArray("kept"));
    }

    // The list's file changed by another program since the load: asked,
    // also when saved through a symbolic link to it.
    void changedOnDiskAsks()
    {
        writeFile(at("list.txt"), "loaded\r\n");
        QVERIFY(QFile::link(at("list.txt"), at("link.txt")));
        const vcl::ListFile known = vcl::readTextFile(name("link.txt"), 1 << 20).file();
        writeFile(at("list.txt"), "changed elsewhere, longer\r\n");
        int asked = 0;
        const auto no = [&](const std::string &) { return ++asked, false; };
        for (const char *target : {"list.txt", "link.txt"})
            QCOMPARE(raised<vcl::EAbort>([&] { vcl::writeTextFile(name(target), std::string_view("ours\r\n"), known, no); }),
                     std::string("Operation aborted"));
        QCOMPARE(asked, 2);
        QCOMPARE(readFile(at("list.txt")), std::string("changed elsewhere, longer\r\n"));
    }
};

QTEST_GUILESS_MAIN(PortableFiles)
#include "tst_portablefiles.moc"
