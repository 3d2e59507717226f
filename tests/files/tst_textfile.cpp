// Whole text files through the file unit, without a widget: every kind of
// save target and load source, and what each leaves on the disk.
#include <QtTest>

#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include "support/bytes.h"
#include "support/files.h"
#include "support/forked.h"
#include "support/phrases.h"
#include "support/raised.h"
#include "files/exception.h"
#include "files/textfile.h"

namespace {

constexpr uid_t nobody = 65534;

// The rights of an ordinary user while this lives, so that a file or folder
// without write permission refuses although the tests run as root.
class Unprivileged {
public:
    explicit Unprivileged(bool wanted)
    {
        if (wanted && geteuid() == 0)
            dropped = setegid(nobody) == 0 && seteuid(nobody) == 0;
    }
    ~Unprivileged()
    {
        // Without root's rights back, every later test would run as nobody.
        if (dropped && (seteuid(0) != 0 || setegid(0) != 0))
            qFatal("cannot take root's rights back");
    }

private:
    bool dropped = false;
};

// Every file the process writes is cut at `limit` bytes while this lives.
// The signal the system sends then is ignored, as the program's start-up
// has it.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        if (limit == 0)
            return;
        rlimit lowered = saved;
        lowered.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved); }

private:
    rlimit saved{};
};

// One entry of a folder as lstat sees it, with a regular file's bytes.
struct Entry {
    mode_t mode = 0;
    ino_t inode = 0;
    nlink_t links = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    std::string content;   // regular files only
    std::string linkTo;    // symbolic links only
    std::map<std::string, std::string> attributes;   // extended, the access list among them

    bool operator==(const Entry &) const = default;
};

// A name's extended attributes (not its link's target's), by name.
std::map<std::string, std::string> attributesOf(const std::string &path)
{
    std::map<std::string, std::string> all;
    char names[65536];
    const ssize_t n = ::llistxattr(path.c_str(), names, sizeof names);
    for (ssize_t at = 0; at < n; at += ssize_t(std::strlen(names + at)) + 1) {
        char value[65536];
        const ssize_t size = ::lgetxattr(path.c_str(), names + at, value, sizeof value);
        all[names + at] = std::string(value, size_t(std::max<ssize_t>(size, 0)));
    }
    return all;
}

// An access list in the form the system stores it: the owner, the group and
// the others as the mode has them, and rw- for one more user.
std::string accessListWithUser(mode_t mode, uid_t user)
{
    std::string list;
    const auto put = [&list](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            list += char((v >> (8 * i)) & 0xFF);
    };
    const auto entry = [&put](uint16_t tag, uint16_t rights, uint32_t id) {
        put(tag, 2);
        put(rights, 2);
        put(id, 4);
    };
    constexpr uint32_t none = 0xFFFFFFFF;
    put(2, 4);   // the format's version
    entry(0x01, (mode >> 6) & 7, none);   // owner
    entry(0x02, 6, user);
    entry(0x04, (mode >> 3) & 7, none);   // group
    entry(0x10, 6, none);                 // mask
    entry(0x20, mode & 7, none);          // others
    return list;
}

// Every entry below a folder, hidden ones included, by relative name bytes.
void listInto(const std::string &root, const std::string &sub, std::map<std::string, Entry> &all)
{
    DIR *d = ::opendir((root + sub).c_str());
    if (!d)
        return;
    while (dirent *e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string rel = sub + name;
        struct stat st {};
        if (::lstat((root + rel).c_str(), &st) != 0)
            continue;
        Entry entry{st.st_mode, st.st_ino, st.st_nlink, st.st_uid, st.st_gid, {}, {}, attributesOf(root + rel)};
        if (S_ISREG(st.st_mode))
            entry.content = readFile(root + rel);
        if (S_ISLNK(st.st_mode)) {
            char to[4096];
            const ssize_t n = ::readlink((root + rel).c_str(), to, sizeof to);
            entry.linkTo.assign(to, size_t(std::max<ssize_t>(n, 0)));
        }
        all[rel] = entry;
        if (S_ISDIR(st.st_mode))
            listInto(root, rel + "/", all);
    }
    ::closedir(d);
}

std::map<std::string, Entry> snapshot(const std::string &root)
{
    std::map<std::string, Entry> all;
    listInto(root, "/", all);
    return all;
}

QByteArray describe(const std::map<std::string, Entry> &all)
{
    QByteArray d;
    for (const auto &[name, e] : all)
        d += QByteArray(name.c_str()) + QByteArray(" mode ") + QByteArray::number(e.mode, 8) + " inode "
             + QByteArray::number(qulonglong(e.inode)) + " links " + QByteArray::number(qulonglong(e.links))
             + " owner " + QByteArray::number(e.uid) + ":" + QByteArray::number(e.gid) + " bytes "
             + QByteArray::number(qulonglong(e.content.size())) + " attributes "
             + QByteArray::number(qulonglong(e.attributes.size())) + "\n";
    return d;
}

bool root() { return geteuid() == 0; }

// What report() says, run in a child process with mounts of its own that
// mount() made once the child's mounts were private: no one else sees them,
// and they end with the child. Nothing where the system lets no process
// mount.
std::optional<std::string> inOwnMounts(const std::function<bool()> &mount, const std::function<std::string()> &report)
{
    const std::string cannot = "\x01" "cannot mount";
    const auto said = inChild([&] {
        if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 && mount())
            return report();
        return cannot;
    });
    if (said == cannot)
        return std::nullopt;
    return said;
}

mode_t currentUmask()
{
    const mode_t m = ::umask(022);
    ::umask(m);
    return m;
}

} // namespace

class TextFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lineBreaksRoundTrip_data();
    void lineBreaksRoundTrip();
    void saveTargets_data();
    void saveTargets();
    void loadSources_data();
    void loadSources();
    void failedReplaceLeavesTheOldFileWhole_data();
    void failedReplaceLeavesTheOldFileWhole();
    void saveReplacesALargeListAndLetsGoOfTheOld();
    void saveOntoAMountedFileWritesItInPlace_data();
    void saveOntoAMountedFileWritesItInPlace();
    void saveOntoAFullDisk_data();
    void saveOntoAFullDisk();
    void namesGoBetweenQtAndTheFileSystemUnchanged_data();
    void namesGoBetweenQtAndTheFileSystemUnchanged();
    void bigBlocksAskForHugePages_data();
    void bigBlocksAskForHugePages();

private:
    // The name bytes of something inside the temporary folder.
    std::string at(const QByteArray &name) const { return folder + "/" + str(name); }
    void make(const QString &setup);

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QTemporaryDir> state;   // the user's state folder, for recovery copies
    std::string folder;
    std::string oldText;
    int socketFd = -1;
    std::string immutable;
    const char *skipped = nullptr;   // why make() could not build its row
};

void TextFile::initTestCase()
{
    ::signal(SIGXFSZ, SIG_IGN);
}

void TextFile::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // Any user a row acts as keeps its recovery copies here.
    state = std::make_unique<QTemporaryDir>();
    QVERIFY(state->isValid());
    QCOMPARE(::chmod(QFile::encodeName(state->path()).constData(), 0777), 0);
    qputenv("XDG_STATE_HOME", QFile::encodeName(state->path()));
    folder = str(QFile::encodeName(dir->path()));
    // Open to everyone: only the parts a row locks refuse an ordinary user.
    QCOMPARE(::chmod(folder.c_str(), 0777), 0);
    oldText = "old list\r\nsecond line\r\n";
    skipped = nullptr;
}

void TextFile::cleanup()
{
    if (socketFd >= 0)
        ::close(socketFd);
    socketFd = -1;
    if (!immutable.empty()) {
        const int fd = ::open(immutable.c_str(), O_RDONLY | O_CLOEXEC);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0)
            ::close(fd);
        immutable.clear();
    }
    ::chmod(at("locked").c_str(), 0755);
    // Qt cannot remove a name it cannot decode.
    ::unlink(at("caf\xE9.txt").c_str());
    dir.reset();
    state.reset();
}

// Builds what a row names, inside the temporary folder only.
void TextFile::make(const QString &setup)
{
    const auto link = [this](const char *to, const char *name) { QCOMPARE(::symlink(to, at(name).c_str()), 0); };
    const auto needRoot = [this] {
        if (!root())
            skipped = "needs root: device nodes, other owners";
        return root();
    };
    if (setup == "none")
        return;
    if (setup == "regular") {
        writeFile(at("list.txt"), oldText, 0640);
    } else if (setup == "symlink") {
        writeFile(at("target.txt"), oldText, 0640);
        link("target.txt", "link.txt");
    } else if (setup == "danglingLink") {
        link("created.txt", "link.txt");
    } else if (setup == "linkLoop") {
        link("b", "a");
        link("a", "b");
    } else if (setup == "fifo" || setup == "linkToFifo") {
        QCOMPARE(::mkfifo(at("pipe").c_str(), 0666), 0);
        link("pipe", "link");
    } else if (setup == "charDevice" || setup == "linkToCharDevice") {
        if (!needRoot())
            return;
        // A copy of the zero device's node: endless to read, were it opened.
        QCOMPARE(::mknod(at("zero").c_str(), S_IFCHR | 0666, makedev(1, 5)), 0);
        link("zero", "link");
    } else if (setup == "socket") {
        socketFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = at("socket");
        QVERIFY(path.size() < sizeof address.sun_path);
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        QCOMPARE(::bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    } else if (setup == "folder") {
        QCOMPARE(::mkdir(at("folder").c_str(), 0755), 0);
    } else if (setup == "hardLink") {
        writeFile(at("list.txt"), oldText, 0640);
        QCOMPARE(::link(at("list.txt").c_str(), at("other name.txt").c_str()), 0);
    } else if (setup == "otherOwner") {
        if (!needRoot())
            return;
        writeFile(at("list.txt"), oldText, 0600);
        QCOMPARE(::chown(at("list.txt").c_str(), nobody, nobody), 0);
    } else if (setup == "setUserId") {
        if (!needRoot())
            return;
        writeFile(at("list.txt"), oldText, 0644);
        QCOMPARE(::chown(at("list.txt").c_str(), nobody, nobody), 0);
        QCOMPARE(::chmod(at("list.txt").c_str(), 04751), 0);
    } else if (setup == "readOnly") {
        if (!needRoot())
            return;
        writeFile(at("list.txt"), oldText, 0444);
        QCOMPARE(::chown(at("list.txt").c_str(), nobody, nobody), 0);
    } else if (setup == "rootsFile") {
        if (!needRoot())
            return;
        writeFile(at("list.txt"), oldText, 0666);
    } else if (setup == "rootsGroup") {
        if (!needRoot())
            return;
        writeFile(at("list.txt"), oldText, 0664);
        QCOMPARE(::chown(at("list.txt").c_str(), nobody, 0), 0);
    } else if (setup == "rootsProtectedFile") {
        if (!needRoot())
            return;
        writeFile(at("list.txt"), oldText, 0600);
    } else if (setup == "lockedFolder" || setup == "lockedFolderProtectedFile") {
        if (!needRoot())
            return;
        QCOMPARE(::mkdir(at("locked").c_str(), 0755), 0);
        writeFile(at("locked/list.txt"), oldText, setup == "lockedFolder" ? 0666 : 0644);
        QCOMPARE(::chmod(at("locked").c_str(), 0555), 0);
    } else if (setup == "immutable") {
        if (!needRoot())
            return;
        writeFile(at("list.txt"), oldText, 0644);
        const int fd = ::open(at("list.txt").c_str(), O_RDONLY | O_CLOEXEC);
        int flags = 0;
        const bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0
                         && (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
        ::close(fd);
        if (!set)
            skipped = "the temporary folder's file system has no immutable files";
        immutable = at("list.txt");
    } else if (setup == "accessList") {
        if (!needRoot())
            return;
        // One more user may write it, and it carries a note of its own.
        writeFile(at("list.txt"), oldText, 0640);
        QCOMPARE(::chown(at("list.txt").c_str(), nobody, nobody), 0);
        const std::string list = accessListWithUser(0640, 1234);
        if (::setxattr(at("list.txt").c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0
            || ::setxattr(at("list.txt").c_str(), "user.origin", "kept", 4, 0) != 0)
            skipped = "the temporary folder's file system has no access lists";
    } else if (setup == "folderAccessList") {
        if (!needRoot())
            return;
        // New files in the folder get an access list; the old one has none.
        QCOMPARE(::mkdir(at("shared").c_str(), 0777), 0);
        const std::string list = accessListWithUser(0777, 1234);
        if (::setxattr(at("shared").c_str(), "system.posix_acl_default", list.data(), list.size(), 0) != 0) {
            skipped = "the temporary folder's file system has no access lists";
            return;
        }
        writeFile(at("shared/list.txt"), oldText, 0644);
        QCOMPARE(::removexattr(at("shared/list.txt").c_str(), "system.posix_acl_access"), 0);
    } else if (setup == "systemAttribute") {
        if (!needRoot())
            return;
        // Only a privileged process may set such an attribute.
        writeFile(at("list.txt"), oldText, 0644);
        QCOMPARE(::chown(at("list.txt").c_str(), nobody, nobody), 0);
        if (::setxattr(at("list.txt").c_str(), "security.quorvel", "kept", 4, 0) != 0)
            skipped = "the temporary folder's file system has no security attributes";
    } else if (setup == "setIds") {
        if (!needRoot())
            return;
        // The owner's own file: an ordinary user may keep these bits.
        writeFile(at("list.txt"), oldText, 0644);
        QCOMPARE(::chown(at("list.txt").c_str(), nobody, nobody), 0);
        QCOMPARE(::chmod(at("list.txt").c_str(), 06775), 0);
    } else if (setup == "capabilities") {
        if (!needRoot())
            return;
        // The system takes these from a file on every write to it.
        writeFile(at("list.txt"), oldText, 0755);
        std::string capabilities(20, '\0');
        capabilities[3] = 0x02;   // the format's version, then one capability allowed
        capabilities[4] = 1;
        if (::setxattr(at("list.txt").c_str(), "security.capability", capabilities.data(), capabilities.size(), 0) != 0)
            skipped = "the temporary folder's file system has no file capabilities";
    } else if (setup.startsWith("named:")) {
        writeFile(at(QFile::encodeName(setup.mid(6))), oldText, 0640);
    } else if (setup == "notUtf8") {
        writeFile(at("caf\xE9.txt"), oldText, 0640);
    } else if (setup == "pseudoFile") {
        // A kernel file that says it is empty; read, never written.
        link("/proc/self/comm", "comm");
    } else {
        QFAIL(qPrintable("unknown set-up " + setup));
    }
}

void TextFile::lineBreaksRoundTrip_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("text");

    std::string all, allNormalised;
    for (int b = 1; b <= 255; ++b) {
        all += char(b);
        allNormalised += b == '\n' || b == '\r' ? std::string("\r\n") : std::string(1, char(b));
    }
    const std::string longLine(5000, 'x');
    QTest::newRow("cr-lf") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("lone-lf") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("lone-cr") << QByteArray("a\rb\r") << QByteArray("a\r\nb\r\n");
    QTest::newRow("mixed") << QByteArray("a\r\nb\nc\r\nd\re\n\rf") << QByteArray("a\r\nb\r\nc\r\nd\r\ne\r\n\r\nf");
    QTest::newRow("cr-before-cr-lf") << QByteArray("a\r\r\nb") << QByteArray("a\r\n\r\nb");
    QTest::newRow("no-final-break") << QByteArray("one\r\ntwo") << QByteArray("one\r\ntwo");
    QTest::newRow("empty-file") << QByteArray() << QByteArray();
    QTest::newRow("all-byte-values") << bytes(all) << bytes(allNormalised);
    QTest::newRow("zero-byte-ends-text") << QByteArray("ab\r\ncd\0ef\r\n", 11) << QByteArray("ab\r\ncd");
    QTest::newRow("zero-byte-first") << QByteArray("\0abc", 4) << QByteArray();
    QTest::newRow("line-over4096") << bytes(longLine + "\nshort") << bytes(longLine + "\r\nshort");
    // Past the 2 MiB at which the text takes huge pages, and past a slice.
    const std::string large = numberedList(5 << 20);
    QTest::newRow("large") << bytes(large) << bytes(large);
}

void TextFile::lineBreaksRoundTrip()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, text);
    writeFile(at("in.txt"), str(file));
    const vcl::FileText read = vcl::readTextFile(at("in.txt"), size_t(128) << 20);
    QVERIFY(bytes(std::string(read.view())) == text);
    // Written byte for byte.
    vcl::writeTextFile(at("out.txt"), read.view());
    QVERIFY(bytes(readFile(at("out.txt"))) == text);
}

void TextFile::saveTargets_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QByteArray>("name");     // what the save is given
    QTest::addColumn<QByteArray>("reason");   // "" when the save goes through
    QTest::addColumn<QByteArray>("file");     // what it writes, past any links
    QTest::addColumn<bool>("inPlace");        // the old file's own inode written
    QTest::addColumn<bool>("asUser");
    QTest::addColumn<qulonglong>("sizeLimit");

    // GCC 12 takes members left to their defaults in a designated
    // initializer for forgotten ones.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
    // A row states what differs from a save by root onto an existing
    // "list.txt", which it replaces. A save that goes through writes the name
    // it is given unless another file is named.
    struct Target {
        QString setup = "regular";
        QByteArray name = "list.txt", reason, file;
        bool inPlace = false, asUser = false;
        qulonglong sizeLimit = 0;
    };
    const auto row = [](const char *tag, const Target &t) {
        const QByteArray file = !t.reason.isEmpty() ? QByteArray() : t.file.isEmpty() ? t.name : t.file;
        QTest::newRow(tag) << t.setup << t.name << t.reason << file << t.inPlace << t.asUser << t.sizeLimit;
    };
    // Replaced by a new file, everything about the old one kept.
    row("regularFile", {});
    row("newFile", {.setup = "none", .name = "new.txt"});
    row("symlinkToRegular", {.setup = "symlink", .name = "link.txt", .file = "target.txt"});
    row("danglingSymlink", {.setup = "danglingLink", .name = "link.txt", .file = "created.txt"});
    row("otherOwnerAsRoot", {.setup = "otherOwner"});
    row("readOnlyAsRoot", {.setup = "readOnly"});
    row("setUserIdMode", {.setup = "setUserId"});
    row("setIdsAsOwner", {.setup = "setIds", .asUser = true});
    row("fileCapabilities", {.setup = "capabilities"});
    row("accessListAsRoot", {.setup = "accessList"});
    row("accessListAsOwner", {.setup = "accessList", .asUser = true});
    row("folderGivesAnAccessList", {.setup = "folderAccessList", .name = "shared/list.txt"});

    // Written in place: every name of it, its owner or its folder demand it.
    row("hardLinked", {.setup = "hardLink", .inPlace = true});
    row("ownerNotOursAsUser", {.setup = "rootsFile", .inPlace = true, .asUser = true});
    row("groupNotOursAsUser", {.setup = "rootsGroup", .inPlace = true, .asUser = true});
    row("folderTakesNoNewFile", {.setup = "lockedFolder", .name = "locked/list.txt", .inPlace = true, .asUser = true});
    row("attributeNotOursAsUser", {.setup = "systemAttribute", .inPlace = true, .asUser = true});

    // Names in the file system's own bytes.
    const QString cyrillic = QStringLiteral("Список фраз.txt");
    const QString cjk = QStringLiteral("日本語-save.txt");
    const QString emoji = QStringLiteral("list \U0001F600.txt");
    row("cyrillicName", {.setup = "none", .name = QFile::encodeName(cyrillic)});
    row("cjkName", {.setup = "none", .name = QFile::encodeName(cjk)});
    row("emojiNameExisting", {.setup = "named:" + emoji, .name = QFile::encodeName(emoji)});
    row("notUtf8Name", {.setup = "none", .name = "caf\xE9.txt"});
    row("notUtf8NameExisting", {.setup = "notUtf8", .name = "caf\xE9.txt"});

    // Refused before anything is written.
    const QByteArray pipe("Is a named pipe"), device("Is a character device");
    row("fifo", {.setup = "fifo", .name = "pipe", .reason = pipe});
    row("symlinkToFifo", {.setup = "linkToFifo", .name = "link", .reason = pipe});
    row("charDevice", {.setup = "charDevice", .name = "zero", .reason = device});
    row("symlinkToCharDevice", {.setup = "linkToCharDevice", .name = "link", .reason = device});
    row("socket", {.setup = "socket", .name = "socket", .reason = "Is a socket"});
    row("folder", {.setup = "folder", .name = "folder", .reason = "Is a directory"});
    row("symlinkLoop", {.setup = "linkLoop", .name = "a", .reason = "Too many levels of symbolic links"});
    row("missingFolder", {.setup = "none", .name = "nofolder/list.txt", .reason = "No such file or directory"});
    row("immutableFile", {.setup = "immutable", .reason = "Operation not permitted"});
    const QByteArray denied("Permission denied");
    row("readOnlyAsUser", {.setup = "readOnly", .reason = denied, .asUser = true});
    row("othersProtectedFileAsUser", {.setup = "rootsProtectedFile", .reason = denied, .asUser = true});
    row("lockedFolderNewFileAsUser", {.setup = "lockedFolder", .name = "locked/new.txt", .reason = denied, .asUser = true});
    row("lockedFolderProtectedFileAsUser",
        {.setup = "lockedFolderProtectedFile", .name = "locked/list.txt", .reason = denied, .asUser = true});
    // What a dialog gives for bytes Qt could not decode: the file it spells
    // would not be the one chosen.
    row("undecodedName", {.setup = "notUtf8", .name = "caf\xEF\xBF\xBD.txt",
                          .reason = "Invalid or incomplete multibyte or wide character"});

    // Past the file-size limit: a failed write, the old file whole.
    const QByteArray writeFails("Stream write error. File too large");
    row("sizeLimitReplacing", {.reason = writeFails, .sizeLimit = 1000});
    row("sizeLimitNewFile", {.setup = "none", .name = "new.txt", .reason = writeFails, .sizeLimit = 1000});
    row("sizeLimitInPlace", {.setup = "hardLink", .reason = writeFails, .sizeLimit = 1000});
#pragma GCC diagnostic pop
}
void TextFile::saveTargets()
{
    QFETCH(QString, setup);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, reason);
    QFETCH(QByteArray, file);
    QFETCH(bool, inPlace);
    QFETCH(bool, asUser);
    QFETCH(qulonglong, sizeLimit);
    if (asUser && !root())
        QSKIP("needs root to act as another user");
    make(setup);
    if (skipped)
        QSKIP(skipped);
    if (QTest::currentTestFailed())
        return;
    const std::string text = numberedList(64 * 1024);
    const auto before = snapshot(folder);

    std::string message;
    {
        Unprivileged user(asUser);
        FileSizeLimit limit{rlim_t(sizeLimit)};
        message = raised<vcl::Exception>([&] { vcl::writeTextFile(at(name), text); });
    }
    const auto after = snapshot(folder);
    // A recovery copy of a file written in place goes once the save is over.
    const std::string stateFolder = str(QFile::encodeName(state->path()));
    for (const auto &[entry, e] : snapshot(stateFolder))
        QVERIFY2(S_ISDIR(e.mode), entry.c_str());
    if (reason.isEmpty())
        QCOMPARE(QFileInfo::exists(QString::fromStdString(stateFolder + "/quorvel/recovery")), inPlace);

    if (!reason.isEmpty()) {
        const QByteArray expected = reason.startsWith("Stream write error")
            ? reason
            : "Cannot create file \"" + bytes(at(name)) + "\". " + reason;
        QCOMPARE(bytes(message), expected);
        // Nothing on the disk changed: no entry, kind, inode, owner, mode or byte.
        QVERIFY2(after == before, describe(after) + "\nbefore:\n" + describe(before));
        return;
    }
    QCOMPARE(bytes(message), QByteArray());
    const std::string written = "/" + str(file);
    QVERIFY2(after.count(written), describe(after));
    const Entry &now = after.at(written);
    QVERIFY(S_ISREG(now.mode));
    QVERIFY(now.content == text);
    if (before.count(written)) {
        const Entry &was = before.at(written);
        QCOMPARE(now.mode, was.mode);   // kind and every permission bit
        QCOMPARE(now.uid, was.uid);
        QCOMPARE(now.gid, was.gid);
        QCOMPARE(now.links, was.links);
        QVERIFY(now.attributes == was.attributes);
        QCOMPARE(now.inode == was.inode, inPlace);
    } else {
        QCOMPARE(now.mode, S_IFREG | (0666 & ~currentUmask()));
    }
    // Everything else as it was (a hard link sees the new text), nothing left beside it.
    for (const auto &[entry, was] : before) {
        QVERIFY2(after.count(entry), entry.c_str());
        if (entry == written)
            continue;
        Entry expected = was;
        if (before.count(written) && S_ISREG(was.mode) && was.inode == before.at(written).inode)
            expected = now;
        QVERIFY2(after.at(entry) == expected, entry.c_str());
    }
    QCOMPARE(after.size(), before.size() + (before.count(written) ? 0 : 1));
}

void TextFile::loadSources_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("reason");   // "" when the load goes through
    QTest::addColumn<bool>("asUser");

    const QByteArray none;
    const auto row = [](const char *tag) -> QTestData & { return QTest::newRow(tag); };
    row("regularFile") << "regular" << QByteArray("list.txt") << none << false;
    row("symlinkToRegular") << "symlink" << QByteArray("link.txt") << none << false;
    row("kernelFileOfSizeZero") << "pseudoFile" << QByteArray("comm") << none << false;
    const QString cyrillic = QStringLiteral("Список фраз.txt");
    const QString cjk = QStringLiteral("日本語-save.txt");
    const QString emoji = QStringLiteral("list \U0001F600.txt");
    row("cyrillicName") << "named:" + cyrillic << QFile::encodeName(cyrillic) << none << false;
    row("cjkName") << "named:" + cjk << QFile::encodeName(cjk) << none << false;
    row("emojiName") << "named:" + emoji << QFile::encodeName(emoji) << none << false;
    row("notUtf8Name") << "notUtf8" << QByteArray("caf\xE9.txt") << none << false;

    // Refused before they are opened: none of these may keep the load waiting.
    const QByteArray pipe("Is a named pipe"), device("Is a character device");
    row("fifo") << "fifo" << QByteArray("pipe") << pipe << false;
    row("symlinkToFifo") << "linkToFifo" << QByteArray("link") << pipe << false;
    row("charDevice") << "charDevice" << QByteArray("zero") << device << false;
    row("symlinkToCharDevice") << "linkToCharDevice" << QByteArray("link") << device << false;
    row("socket") << "socket" << QByteArray("socket") << QByteArray("Is a socket") << false;
    row("folder") << "folder" << QByteArray("folder") << QByteArray("Is a directory") << false;
    row("missing") << "none" << QByteArray("missing.txt") << QByteArray("No such file or directory") << false;
    row("danglingSymlink") << "danglingLink" << QByteArray("link.txt") << QByteArray("No such file or directory") << false;
    row("symlinkLoop") << "linkLoop" << QByteArray("a") << QByteArray("Too many levels of symbolic links") << false;
    row("unreadableAsUser") << "rootsProtectedFile" << QByteArray("list.txt") << QByteArray("Permission denied") << true;
    row("undecodedName") << "notUtf8" << QByteArray("caf\xEF\xBF\xBD.txt")
                         << QByteArray("Invalid or incomplete multibyte or wide character") << false;
}

void TextFile::loadSources()
{
    QFETCH(QString, setup);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, reason);
    QFETCH(bool, asUser);
    if (asUser && !root())
        QSKIP("needs root to act as another user");
    make(setup);
    if (skipped)
        QSKIP(skipped);
    if (QTest::currentTestFailed())
        return;
    const auto before = snapshot(folder);

    std::string message, text;
    {
        Unprivileged user(asUser);
        message = raised<vcl::EFOpenError>([&] { text = vcl::readTextFile(at(name), size_t(128) << 20).view(); });
    }
    QVERIFY2(snapshot(folder) == before, "a load changed the folder");
    if (!reason.isEmpty()) {
        QCOMPARE(bytes(message), "Cannot open file \"" + bytes(at(name)) + "\". " + reason);
        return;
    }
    QCOMPARE(bytes(message), QByteArray());
    const QByteArray expected = setup == "pseudoFile" ? QByteArray("tst_textfile\r\n") : bytes(oldText);
    QCOMPARE(bytes(text), expected);
}

void TextFile::failedReplaceLeavesTheOldFileWhole_data()
{
    QTest::addColumn<qulonglong>("limit");
    // A save writes a large list in slices of a few megabytes.
    QTest::newRow("in-the-first-slice") << qulonglong(64 * 1024);
    QTest::newRow("in-alater-slice") << qulonglong(6 << 20);
}

void TextFile::failedReplaceLeavesTheOldFileWhole()
{
    QFETCH(qulonglong, limit);
    writeFile(at("list.txt"), oldText);
    const std::string text = numberedList(9 << 20);
    std::string message;
    {
        FileSizeLimit fileLimit{rlim_t(limit)};
        message = raised<vcl::EWriteError>([&] { vcl::writeTextFile(at("list.txt"), text); });
    }
    QCOMPARE(message, std::string("Stream write error. File too large"));
    QCOMPARE(readFile(at("list.txt")), oldText);
    QCOMPARE(entries(folder), QStringList{"list.txt"});

    // Once the disk takes it, the same save goes through.
    vcl::writeTextFile(at("list.txt"), text);
    QVERIFY(readFile(at("list.txt")) == text);
}

void TextFile::saveReplacesALargeListAndLetsGoOfTheOld()
{
    const auto openFiles = [] { return QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(); };
    writeFile(at("list.txt"), numberedList(5 << 20));
    const std::string text = numberedList(11 << 20);
    QThreadPool::globalInstance()->waitForDone();
    const qsizetype before = openFiles();

    vcl::writeTextFile(at("list.txt"), text);
    QVERIFY(readFile(at("list.txt")) == text);
    QCOMPARE(entries(folder), QStringList{"list.txt"});
    // The replaced file is let go of, not kept open for the life of the program.
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(openFiles(), before);
}

// A file mounted onto another's name (as containers give theirs the host's
// name files, often in a read-only folder) cannot be renamed over; it is
// written in place.
void TextFile::saveOntoAMountedFileWritesItInPlace_data()
{
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::newRow("in-afolder-that-takes-new-files") << false;
    QTest::newRow("in-aread-only-folder") << true;
}

void TextFile::saveOntoAMountedFileWritesItInPlace()
{
    QFETCH(bool, readOnlyFolder);
    if (!root())
        QSKIP("needs root to mount");
    QCOMPARE(::mkdir(at("folder").c_str(), 0755), 0);
    writeFile(at("folder/list.txt"), oldText);
    writeFile(at("mounted.txt"), "the mounted file\r\n");
    const std::string text = numberedList(64 * 1024);
    const std::string folderName = at("folder"), name = at("folder/list.txt");
    const auto said = inOwnMounts(
        [&] {
            return (!readOnlyFolder
                    || (::mount(folderName.c_str(), folderName.c_str(), nullptr, MS_BIND, nullptr) == 0
                        && ::mount(nullptr, folderName.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0))
                   && ::mount(at("mounted.txt").c_str(), name.c_str(), nullptr, MS_BIND, nullptr) == 0;
        },
        [&] { return raised<vcl::Exception>([&] { vcl::writeTextFile(name, text); }); });
    if (!said)
        QSKIP("this system lets no process mount");
    QCOMPARE(bytes(*said), QByteArray());
    // Outside the child's mounts the name is the old file again; the mounted
    // one holds the list, and nothing is left beside them.
    QCOMPARE(readFile(name), oldText);
    QVERIFY(readFile(at("mounted.txt")) == text);
    QCOMPARE(entries(at("folder")), QStringList{"list.txt"});
}

// A disk too small for the list: every way of saving fails before the old
// file is touched (written in place, the room is asked for first), and no
// new file stays behind.
void TextFile::saveOntoAFullDisk_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("replacing") << "regular" << QByteArray("disk/list.txt");
    QTest::newRow("in-place") << "hardLink" << QByteArray("disk/list.txt");
    QTest::newRow("new-file") << "none" << QByteArray("disk/new.txt");
}

void TextFile::saveOntoAFullDisk()
{
    QFETCH(QString, setup);
    QFETCH(QByteArray, name);
    if (!root())
        QSKIP("needs root to mount");
    QCOMPARE(::mkdir(at("disk").c_str(), 0755), 0);
    const std::string text = numberedList(256 * 1024);
    const auto said = inOwnMounts(
        [&] {
            if (::mount("quorvel-test", at("disk").c_str(), "tmpfs", 0, "size=128k") != 0)
                return false;
            // The row's files on the small disk.
            const std::string outside = std::exchange(folder, at("disk"));
            make(setup);
            folder = outside;
            return !QTest::currentTestFailed();
        },
        [&] {
            const auto before = snapshot(at("disk"));
            const std::string message = raised<vcl::Exception>([&] { vcl::writeTextFile(at(name), text); });
            const auto after = snapshot(at("disk"));
            return message + (after == before ? "" : "; the disk changed:\n" + str(describe(after)));
        });
    if (!said)
        QSKIP("this system lets no process mount");
    QCOMPARE(bytes(*said), QByteArray("Stream write error. No space left on device"));
}

void TextFile::namesGoBetweenQtAndTheFileSystemUnchanged_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("onDisk");
    QTest::newRow("latin1") << QStringLiteral("/tmp/caf\u00e9.txt") << QByteArray("/tmp/caf\xC3\xA9.txt");
    QTest::newRow("cyrillic") << QStringLiteral("/tmp/Список.txt") << QByteArray("/tmp/\xD0\xA1\xD0\xBF\xD0\xB8\xD1\x81\xD0\xBE\xD0\xBA.txt");
    QTest::newRow("emoji") << QStringLiteral("/tmp/\U0001F600") << QByteArray("/tmp/\xF0\x9F\x98\x80");
}

void TextFile::namesGoBetweenQtAndTheFileSystemUnchanged()
{
    QFETCH(QString, shown);
    QFETCH(QByteArray, onDisk);
    QCOMPARE(bytes(vcl::fileNameFromQt(shown)), onDisk);
    QCOMPARE(vcl::fileNameToQt(str(onDisk)), shown);
}

// The editor's buffers are vectors, the file's block and decoded texts
// arrays and strings: every way a big block is made is advised, read back
// from the flags the system keeps for the memory it lies in.
void TextFile::bigBlocksAskForHugePages_data()
{
    QTest::addColumn<std::function<std::shared_ptr<const char>(size_t)>>("make");
    QTest::newRow("array") << std::function([](size_t n) {
        return std::shared_ptr<const char>(new char[n], std::default_delete<char[]>());
    });
    QTest::newRow("vector") << std::function([](size_t n) {
        auto v = std::make_shared<std::vector<char>>(n);
        return std::shared_ptr<const char>(v, v->data());
    });
    QTest::newRow("string") << std::function([](size_t n) {
        auto s = std::make_shared<std::string>();
        s->reserve(n);
        return std::shared_ptr<const char>(s, s->data());
    });
}

void TextFile::bigBlocksAskForHugePages()
{
    if (!QFileInfo::exists("/sys/kernel/mm/transparent_hugepage/enabled"))
        QSKIP("the system has no huge pages to ask for");
    QFETCH(std::function<std::shared_ptr<const char>(size_t)>, make);
    // The flags of the mapping that holds p ("hg": asked for huge pages).
    const auto flagsAt = [](const void *p) {
        QFile maps("/proc/self/smaps");
        if (!maps.open(QIODevice::ReadOnly))
            return QByteArray("unreadable");
        const auto at = quintptr(p);
        bool inside = false;
        for (const QByteArray &line : maps.readAll().split('\n')) {
            const qsizetype dash = line.indexOf('-'), space = line.indexOf(' ');
            bool isRange = false;
            const quintptr from = dash > 0 && space > dash ? line.left(dash).toULongLong(&isRange, 16) : 0;
            if (isRange) {
                const quintptr to = line.mid(dash + 1, space - dash - 1).toULongLong(nullptr, 16);
                inside = from <= at && at < to;
            } else if (inside && line.startsWith("VmFlags:")) {
                return line.mid(8).simplified();
            }
        }
        return QByteArray("not mapped");
    };
    const std::shared_ptr<const char> big = make(size_t(8) << 20);
    const QByteArray flags = flagsAt(big.get() + (4 << 20));
    QVERIFY2(flags.split(' ').contains("hg"), flags.constData());
}

QTEST_GUILESS_MAIN(TextFile)
#include "tst_textfile.moc"
