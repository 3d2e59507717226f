// What a save leaves when it does not end as planned: killed part-way, cut
// off by a power failure (the order in which its steps reach the disk), a
// system call failing, a path as long as the system takes, no memory for a
// load, and another program's changes to the list's file.
#include <QtTest>

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "child.h"
#include "support/files.h"
#include "support/forked.h"
#include "support/raised.h"
#include "files/drafts.h"
#include "files/exception.h"
#include "files/recovery.h"
#include "files/textfile.h"

using namespace std::chrono;

namespace {

// A list of about `size` bytes whose lines all name `which`.
std::string list(const std::string &which, size_t size)
{
    std::string text;
    for (int i = 0; text.size() < size; ++i)
        text += which + " phrase " + std::to_string(i) + "\r\n";
    return text;
}

bool hasUnnamedFiles(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
}

} // namespace

class Durable : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void killedSaveLeavesOneWholeVersion_data();
    void killedSaveLeavesOneWholeVersion();
    void saveReachesTheDiskInOrder_data();
    void saveReachesTheDiskInOrder();
    void failedStepLeavesTheOldFileWhole_data();
    void failedStepLeavesTheOldFileWhole();
    void crashLeavesACopyUntilItIsRemoved_data();
    void crashLeavesACopyUntilItIsRemoved();
    void leftoverOfAKilledSaveGoesAtTheNextSave();
    void inPlaceWithoutRoomForTheCopyIsRefused();
    void saveToTheLongestPath();
    void loadWithoutRoomForTheList();
    void changedOnDiskAsksFirst_data();
    void changedOnDiskAsksFirst();
    void draftIsKeptAsASaveIs();
    void killedDraftIsWholeOrNone();
    void sharedStateFolderIsRefused_data();
    void sharedStateFolderIsRefused();
    void foreignRecordsAreNeverTold();

private:
    std::string at(const std::string &name) const { return folder + "/" + name; }
    std::map<std::string, std::string> childEnv(std::map<std::string, std::string> more = {}) const
    {
        more["XDG_STATE_HOME"] = stateFolder;
        return more;
    }
    void setUp(const QString &setup, const std::string &old);

    std::unique_ptr<QTemporaryDir> dir, state;
    std::string folder, stateFolder;
};

void Durable::initTestCase() { ::signal(SIGXFSZ, SIG_IGN); }

void Durable::init()
{
    dir = std::make_unique<QTemporaryDir>();
    state = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid() && state->isValid());
    folder = QFile::encodeName(dir->path()).toStdString();
    stateFolder = QFile::encodeName(state->path()).toStdString();
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString(stateFolder));
}

void Durable::cleanup()
{
    dir.reset();
    state.reset();
}

// "regular": list.txt alone, replaced by a new file; "hardLink": list.txt
// with a second name, written in place; "none": no list.txt yet.
void Durable::setUp(const QString &setup, const std::string &old)
{
    ::unlink(at("list.txt").c_str());
    ::unlink(at("other name.txt").c_str());
    if (setup == "none")
        return;
    writeFile(at("list.txt"), old);
    if (setup == "hardLink")
        QCOMPARE(::link(at("list.txt").c_str(), at("other name.txt").c_str()), 0);
}

void Durable::killedSaveLeavesOneWholeVersion_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("trials");
    QTest::newRow("in-place") << "hardLink" << 50;
    QTest::newRow("replacing") << "regular" << 25;
}

// Killed at random moments across the whole save: the file is always the
// old list or the new one, or else the recovery copy is the whole old list;
// nothing else is left in the user's folder.
void Durable::killedSaveLeavesOneWholeVersion()
{
    QFETCH(QString, setup);
    QFETCH(int, trials);
    const std::string old = list("old", 8 << 20);
    // Shorter and longer than the old list: a cut that was not made shows.
    const std::string newer[] = {list("new", 6 << 20), list("newer", 10 << 20)};
    for (int i = 0; i < 2; ++i)
        writeFile(at("new" + std::to_string(i) + ".txt"), newer[i]);
    const std::string target = at("list.txt");
    const QStringList others = setup == "hardLink" ? QStringList{"list.txt", "new0.txt", "new1.txt", "other name.txt"}
                                                   : QStringList{"list.txt", "new0.txt", "new1.txt"};

    // How long a whole save takes, so that the kills land all over it; and,
    // traced once, that it writes in place where it should.
    setUp(setup, old);
    const std::string trace = stateFolder + "/trace";
    const durable::Outcome whole = durable::runSaver(
        target, at("new1.txt"),
        childEnv({{"LD_PRELOAD", QUORVEL_TRACE_LIB}, {"QUORVEL_TRACE", trace}, {"QUORVEL_TRACE_CLOCK", "1"}}));
    QCOMPARE(whole.exitCode, 0);
    QVERIFY(readFile(target) == newer[1]);
    const long took = long(whole.saving.count());
    // The writes in place: from the rewind to the cut.
    long copied = -1, cut = -1;
    for (const QString &line : QString::fromStdString(readFile(trace)).split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith("rewind"))
            copied = line.section(' ', 1).toLong();
        if (line.startsWith("truncate"))
            cut = line.section(' ', 1).toLong();
    }
    const long writes = cut - copied;
    QVERIFY2(setup != "hardLink" || (copied >= 0 && writes > 0), qPrintable(QString::fromStdString(readFile(trace))));
    std::remove(trace.c_str());

    std::mt19937 random(20261224);
    int cutShort = 0;
    for (int trial = 0; trial < trials; ++trial) {
        const int which = trial % 2;   // alternately shorter and longer
        setUp(setup, old);
        QDir(QString::fromStdString(stateFolder + "/quorvel")).removeRecursively();
        // Every other kill in place lands in its writes, the copy made and
        // the file's first 4 MiB overwritten: the trace kills the child before
        // its second write there (a time measured once would miss them on a
        // machine whose speed changes between the trials).
        const bool anywhere = trial % 4 < 2 || setup != "hardLink";
        const microseconds after(anywhere ? std::uniform_int_distribution<long>(0, took * 5 / 4)(random) : 0);
        std::map<std::string, std::string> env = childEnv();
        durable::Control control{{}, after};
        if (!anywhere) {
            env = childEnv({{"LD_PRELOAD", QUORVEL_TRACE_LIB}, {"QUORVEL_TRACE_KILL_WRITE", "2"}});
            control.killAfter.reset();
        }
        const durable::Outcome o =
            durable::runSaver(target, at("new" + std::to_string(which) + ".txt"), env, control);
        const QByteArray where = "trial " + QByteArray::number(trial) + ", killed after "
                                 + QByteArray::number(qlonglong(after.count())) + " us";
        QVERIFY2(o.killed || o.exitCode == 0, where + ": " + QByteArray::fromStdString(o.said));
        // Between naming the whole, flushed new file and its rename there is
        // no way to be killed without leaving its name; anywhere else, no
        // file of the save's own stays.
        QStringList now = entries(folder);
        for (const QString &name : now.filter(QRegularExpression("^\\.quorvel-[0-9a-f]{6}$"))) {
            QVERIFY2(readFile(at(name.toStdString())) == newer[which], where + ": a part of the list is left behind");
            ::unlink(at(name.toStdString()).c_str());
            now.removeOne(name);
        }
        QVERIFY2(now == others, where + ": " + now.join(", ").toUtf8());
        const std::string text = readFile(target);
        if (text == old || text == newer[which])
            continue;
        ++cutShort;
        const std::vector<vcl::LeftCopy> left = vcl::interruptedSaves();
        QVERIFY2(left.size() == 1, where + ": the file is cut off, and no recovery copy is left");
        QCOMPARE(left[0].file, target);
        QVERIFY2(readFile(left[0].copy) == old, where + ": the recovery copy is not the old list");
    }
    // The kills did land inside writes in place, where the copy is needed.
    if (setup == "hardLink")
        QVERIFY2(cutShort >= 5, QByteArray::number(cutShort) + " kills cut the file short");
}

void Durable::saveReachesTheDiskInOrder_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("steps");
    // The new file whole on the disk, then named, renamed over the old one,
    // and the folder flushed: no power cut leaves a part of it, or the old
    // list after the save said it was done.
    QTest::newRow("new-file") << "none" << "flush-file link rename flush-folder";
    QTest::newRow("replacing") << "regular" << "flush-file link rename flush-folder";
    // The recovery copy and its record on the disk (the folders made for
    // it, each in its parent; its name, its folder and the folder of all
    // records) before the old bytes are touched; the file cut to length and
    // flushed after.
    QTest::newRow("in-place") << "hardLink" << "flush-folder flush-folder flush-file flush-file rename flush-folder flush-folder rewind truncate flush-file";
}

void Durable::saveReachesTheDiskInOrder()
{
    QFETCH(QString, setup);
    QFETCH(QString, steps);
    setUp(setup, list("old", 100000));
    const std::string text = list("new", 3 << 20);
    writeFile(at("new.txt"), text);
    if (!hasUnnamedFiles(folder))
        steps.remove(QStringLiteral("link "));
    const std::string trace = stateFolder + "/trace";
    const durable::Outcome o =
        durable::runSaver(at("list.txt"), at("new.txt"), childEnv({{"LD_PRELOAD", QUORVEL_TRACE_LIB}, {"QUORVEL_TRACE", trace}}));
    QCOMPARE(o.exitCode, 0);
    QVERIFY(readFile(at("list.txt")) == text);
    QCOMPARE(QString::fromStdString(readFile(trace)).split('\n', Qt::SkipEmptyParts).join(' '), steps);
}

void Durable::failedStepLeavesTheOldFileWhole_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QByteArray>("failing");
    QTest::addColumn<QByteArray>("said");
    QTest::addColumn<bool>("oldKept");   // else the new list is in place
    const QByteArray io("Stream write error. Input/output error");
    QTest::newRow("flush-replacing") << "regular" << QByteArray("flush-file") << io << true;
    QTest::newRow("naming-new-file") << "none" << QByteArray("link") << io << true;
    QTest::newRow("rename-replacing") << "regular" << QByteArray("rename") << io << true;
    // Renamed already: the new list is in place, but may not survive a power
    // cut. The save counts, and says so with the system's reason.
    QTest::newRow("folder-flush") << "regular" << QByteArray("flush-folder")
                                  << QByteArray("saved, folder not flushed: Input/output error") << false;
    // Written in place: the old bytes are put back from the copy.
    QTest::newRow("in-place-part-way") << "hardLink" << QByteArray("write")
                                       << QByteArray("Stream write error. No space left on device") << true;
    QTest::newRow("in-place-cut") << "hardLink" << QByteArray("truncate") << io << true;
}

void Durable::failedStepLeavesTheOldFileWhole()
{
    QFETCH(QString, setup);
    QFETCH(QByteArray, failing);
    QFETCH(QByteArray, said);
    QFETCH(bool, oldKept);
    const std::string old = list("old", 3 << 20);
    const std::string text = list("new", 2 << 20);
    setUp(setup, old);
    writeFile(at("new.txt"), text);
    const QStringList before = entries(folder);
    const durable::Outcome o = durable::runSaver(
        at("list.txt"), at("new.txt"), childEnv({{"LD_PRELOAD", QUORVEL_TRACE_LIB}, {"QUORVEL_TRACE_FAIL", failing.toStdString()}}));
    QCOMPARE(o.exitCode, oldKept ? 1 : 0);
    QCOMPARE(QByteArray::fromStdString(o.said), said);
    const QStringList after = entries(folder);
    if (setup == "none") {
        QCOMPARE(after, QStringList{"new.txt"});
        return;
    }
    QCOMPARE(after, before);
    QVERIFY(readFile(at("list.txt")) == (oldKept ? old : text));
    // Nothing left to tell of: the old bytes are back.
    QVERIFY(vcl::interruptedSaves().empty());
}

// A crash while a save writes in place: where the file is cut off, the copy
// is left (and told of at every start) until it is removed; where the save
// had not touched the file yet, or had written it whole, it is removed at
// once. A save still running is not told of.
void Durable::crashLeavesACopyUntilItIsRemoved_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("killedAt");
    QTest::addColumn<bool>("needed");
    QTest::newRow("before-the-cut") << QByteArray("list.txt") << QByteArray("truncate") << true;
    // Named as the record beside a copy is.
    QTest::newRow("named-like-a-record") << QByteArray("notes.origin") << QByteArray("truncate") << true;
    QTest::newRow("long-name") << QByteArray(250, 'n') << QByteArray("truncate") << true;
    // A record's lines are told apart from the end.
    QTest::newRow("line-break-in-name") << QByteArray("two\n12 lines") << QByteArray("truncate") << true;
    QTest::newRow("before-the-writes") << QByteArray("list.txt") << QByteArray("rewind") << false;
    // The record's flush, the copy's, then the file's own, written whole.
    QTest::newRow("written-whole") << QByteArray("list.txt") << QByteArray("flush-file#3") << false;
}

void Durable::crashLeavesACopyUntilItIsRemoved()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, killedAt);
    QFETCH(bool, needed);
    const std::string old = list("old", 300000), newer = list("new", 100000), file = at(name.toStdString());
    writeFile(file, old);
    QCOMPARE(::link(file.c_str(), at("other name.txt").c_str()), 0);
    writeFile(at("new.txt"), newer);
    const durable::Outcome o = durable::runSaver(
        file, at("new.txt"), childEnv({{"LD_PRELOAD", QUORVEL_TRACE_LIB}, {"QUORVEL_TRACE_KILL", killedAt.toStdString()}}));
    QVERIFY(o.killed);
    const QString records = QString::fromStdString(stateFolder + "/quorvel/recovery");
    QCOMPARE(entries(records).size(), 1);

    std::vector<vcl::LeftCopy> left = vcl::interruptedSaves();
    if (!needed) {
        QVERIFY(left.empty());
        QVERIFY(entries(records).isEmpty());
        QVERIFY(readFile(file) == (killedAt == "rewind" ? old : newer));
        return;
    }
    QCOMPARE(left.size(), size_t(1));
    QCOMPARE(left[0].file, file);
    QVERIFY(left[0].now == vcl::LeftCopy::Now::Neither);
    QVERIFY(QByteArray::fromStdString(left[0].copy).startsWith(QByteArray::fromStdString(stateFolder + "/quorvel/")));
    QVERIFY(readFile(left[0].copy) == old);
    // Kept for later: told of again.
    left = vcl::interruptedSaves();
    QCOMPARE(left.size(), size_t(1));
    vcl::removeLeftCopy(left[0]);
    QVERIFY(entries(records).isEmpty());
    QVERIFY(vcl::interruptedSaves().empty());

    // Another window's save, stopped (not ended) while it writes in place.
    writeFile(file, old);
    size_t seenWhileRunning = 99;
    const durable::Outcome stopped =
        durable::runSaver(file, at("new.txt"),
                          childEnv({{"LD_PRELOAD", QUORVEL_TRACE_LIB}, {"QUORVEL_TRACE_STOP", "truncate"}}),
                          {[&] { seenWhileRunning = vcl::interruptedSaves().size(); }, {}});
    QCOMPARE(stopped.exitCode, 0);
    QCOMPARE(seenWhileRunning, size_t(0));
    QVERIFY(vcl::interruptedSaves().empty());
}

// Killed between naming its new file and the rename: the file it named is
// left; the next save into that folder removes it, but never the new file
// of a save still running there.
void Durable::leftoverOfAKilledSaveGoesAtTheNextSave()
{
    const QRegularExpression ours("^\\.quorvel-[0-9a-f]{6}$");
    setUp("regular", list("old", 1000));
    writeFile(at("new.txt"), list("new", 2000));
    const durable::Outcome killed = durable::runSaver(
        at("list.txt"), at("new.txt"), childEnv({{"LD_PRELOAD", QUORVEL_TRACE_LIB}, {"QUORVEL_TRACE_KILL", "rename"}}));
    QVERIFY(killed.killed);
    QCOMPARE(entries(folder).filter(ours).size(), 1);

    // A save into that folder, stopped before its rename, while another runs.
    writeFile(at("second.txt"), "");
    QStringList whileStopped;
    const durable::Outcome stopped = durable::runSaver(
        at("second.txt"), at("new.txt"), childEnv({{"LD_PRELOAD", QUORVEL_TRACE_LIB}, {"QUORVEL_TRACE_STOP", "rename"}}),
        {[&] {
             vcl::writeTextFile(at("third.txt"), std::string_view("third\r\n"));
             whileStopped = entries(folder).filter(ours);
         },
         {}});
    QCOMPARE(stopped.exitCode, 0);
    // The killed save's file went; the stopped one's stayed until its rename.
    QCOMPARE(whileStopped.size(), 1);
    QVERIFY(entries(folder).filter(ours).isEmpty());
    QVERIFY(readFile(at("second.txt")) == list("new", 2000));
}

// Where no recovery copy can be kept, the file is not written in place.
void Durable::inPlaceWithoutRoomForTheCopyIsRefused()
{
    const std::string old = list("old", 1000);
    setUp("hardLink", old);
    // A state folder that is a file: nothing can be made in it.
    writeFile(stateFolder + "/quorvel", "");
    const std::string said = raised<vcl::EWriteError>([&] { vcl::writeTextFile(at("list.txt"), list("new", 2000)); });
    QCOMPARE(said, "Stream write error. No copy of the old file could be kept in \"" + stateFolder
                       + "/quorvel\": Not a directory");
    QVERIFY(readFile(at("list.txt")) == old);
}

// A path of 4,095 bytes, the longest the system takes: created, then
// replaced, nothing left beside it.
void Durable::saveToTheLongestPath()
{
    std::string path = folder;
    while (4095 - path.size() > 256) {
        path += "/" + std::string(std::min<size_t>(200, 4095 - path.size() - 258), 'd');
        QCOMPARE(::mkdir(path.c_str(), 0755), 0);
    }
    const std::string inner = path;
    path += "/" + std::string(4095 - path.size() - 1, 'f');
    QCOMPARE(path.size(), size_t(4095));
    for (const std::string &text : {list("first", 1000), list("second", 2000)}) {
        QCOMPARE(raised<vcl::Exception>([&] { vcl::writeTextFile(path, text); }), std::string());
        QVERIFY(readFile(path) == text);
        QCOMPARE(entries(inner).size(), 1);
    }
}

// No memory for a large list: the load is refused with the system's reason,
// in a child process whose address space is kept small.
void Durable::loadWithoutRoomForTheList()
{
    const std::string name = at("large.txt");
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0 && ::ftruncate(fd, off_t(400) << 20) == 0);   // sparse: costs no disk
    ::close(fd);
    const std::optional<std::string> said = inChild([&] {
        std::string status = readFile("/proc/self/status");
        const size_t at = status.find("VmSize:");
        const unsigned long kb = at == std::string::npos ? 0 : std::stoul(status.substr(at + 7));
        rlimit limit {};
        limit.rlim_cur = limit.rlim_max = rlim_t(kb + 200 * 1024) * 1024;
        if (!kb || ::setrlimit(RLIMIT_AS, &limit) != 0)
            return std::string("no limit");
        return raised<vcl::Exception>([&] { vcl::readTextFile(name, size_t(1) << 30); });
    });
    QVERIFY(said);
    QCOMPARE(QByteArray::fromStdString(*said),
             "Cannot open file \"" + QByteArray::fromStdString(name) + "\". Cannot allocate memory");
}

void Durable::changedOnDiskAsksFirst_data()
{
    QTest::addColumn<QString>("change");   // what another program does after the load
    QTest::addColumn<QString>("loadedAs");   // the name the list was loaded by
    QTest::addColumn<QString>("savedAs");    // and saved to
    QTest::addColumn<bool>("asks");
    QTest::newRow("rewritten-in-place") << "rewrite" << "list.txt" << "list.txt" << true;
    QTest::newRow("replaced-same-size") << "replace" << "list.txt" << "list.txt" << true;
    QTest::newRow("only-its-time") << "touch" << "list.txt" << "list.txt" << true;
    // Size and time as they were (touch -r, cp -p): the change time tells.
    QTest::newRow("time-put-back") << "timeBack" << "list.txt" << "list.txt" << true;
    QTest::newRow("unchanged") << "none" << "list.txt" << "list.txt" << false;
    QTest::newRow("removed") << "remove" << "list.txt" << "list.txt" << false;
    QTest::newRow("saving-elsewhere") << "rewrite" << "list.txt" << "other.txt" << false;
    // The file is known by what it is, whatever name reaches it.
    QTest::newRow("loaded-by-a-link") << "rewrite" << "link.txt" << "list.txt" << true;
    QTest::newRow("saved-by-a-link") << "rewrite" << "list.txt" << "link.txt" << true;
    QTest::newRow("link-replaced-behind") << "replace" << "link.txt" << "list.txt" << true;
    QTest::newRow("saved-by-a-hard-link") << "rewrite" << "list.txt" << "hard.txt" << true;
    QTest::newRow("unchanged-by-a-hard-link") << "none" << "list.txt" << "hard.txt" << false;
    // The list's own save is remembered as the file's version.
    QTest::newRow("saved-then-changed") << "saveThenRewrite" << "list.txt" << "list.txt" << true;
    QTest::newRow("saved-unchanged") << "save" << "list.txt" << "list.txt" << false;
}

// Asked before the file last loaded or saved is written over when another
// program changed it; No leaves it as that program left it.
void Durable::changedOnDiskAsksFirst()
{
    QFETCH(QString, change);
    QFETCH(QString, loadedAs);
    QFETCH(QString, savedAs);
    QFETCH(bool, asks);
    const std::string file = at("list.txt"), loaded = "loaded list\r\n", ours = "our list\r\n";
    writeFile(file, loaded);
    QCOMPARE(::symlink(file.c_str(), at("link.txt").c_str()), 0);
    QCOMPARE(::link(file.c_str(), at("hard.txt").c_str()), 0);
    QStringList asked;
    bool answer = false;
    const vcl::ChangedOnDiskQuestion ask = [&](const std::string &name) {
        asked << QString::fromStdString(name);
        return answer;
    };
    vcl::ListFile known = vcl::readTextFile(at(loadedAs.toStdString()), 1 << 20).file();

    std::string theirs = "their list, longer\r\n";
    const std::string target = at(savedAs.toStdString());
    if (change == "rewrite" || change == "saveThenRewrite") {
        if (change == "saveThenRewrite")
            known = vcl::writeTextFile(file, ours, known, ask).file;
        writeFile(file, theirs);
    } else if (change == "replace") {
        theirs = "their list!!\r\n";   // as long as the loaded one
        writeFile(at("theirs.tmp"), theirs);
        QCOMPARE(::rename(at("theirs.tmp").c_str(), file.c_str()), 0);
    } else if (change == "touch") {
        theirs = loaded;
        const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    } else if (change == "timeBack") {
        struct stat before {};
        QCOMPARE(::stat(file.c_str(), &before), 0);
        theirs = "theirs list\r\n";   // as long as the loaded one
        writeFile(file, theirs);
        const timespec times[2] = {before.st_atim, before.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    } else if (change == "remove") {
        QCOMPARE(::unlink(file.c_str()), 0);
        QCOMPARE(::unlink(at("hard.txt").c_str()), 0);
    } else if (change == "save") {
        known = vcl::writeTextFile(file, ours, known, ask).file;
    }

    QCOMPARE(raised<vcl::EAbort>([&] { vcl::writeTextFile(target, ours, known, ask); }), asks ? "Operation aborted" : "");
    QCOMPARE(asked, asks ? QStringList{QString::fromStdString(target)} : QStringList{});
    if (!asks) {
        QVERIFY(readFile(target) == ours);
        return;
    }
    QVERIFY(readFile(file) == theirs);
    // Yes: the list replaces it, and is the file's version from then on.
    answer = true;
    known = vcl::writeTextFile(target, ours, known, ask).file;
    QVERIFY(readFile(file) == ours);
    vcl::writeTextFile(target, ours, known, ask);
    QCOMPARE(asked.size(), 2);
}

// A window's draft: whole on the disk before it is renamed into place, the
// rename flushed, as a save; no other window takes it while its own runs;
// once that window is gone, it comes back as it was kept.
void Durable::draftIsKeptAsASaveIs()
{
    const std::string text = list("draft", 3 << 20);
    writeFile(at("new.txt"), text);
    const std::string trace = stateFolder + "/trace";
    size_t seenWhileRunning = 99;
    const durable::Outcome o = durable::runSaver("--draft", at("new.txt"),
                                                 childEnv({{"LD_PRELOAD", QUORVEL_TRACE_LIB}, {"QUORVEL_TRACE", trace}}),
                                                 {[&] { seenWhileRunning = vcl::leftDrafts().size(); }, {}});
    QCOMPARE(o.exitCode, 0);
    QCOMPARE(QByteArray::fromStdString(o.said), QByteArray());
    QCOMPARE(seenWhileRunning, size_t(0));
    // The two folders made for it (quorvel/, drafts/), each flushed into its
    // parent; then the draft and its rename.
    QCOMPARE(QString::fromStdString(readFile(trace)).split('\n', Qt::SkipEmptyParts).join(' '),
             QStringLiteral("flush-folder flush-folder flush-file rename flush-folder"));

    std::vector<vcl::LeftDraft> left = vcl::leftDrafts();
    QCOMPARE(left.size(), size_t(1));
    QVERIFY(left[0].draft.text == text);
    QCOMPARE(left[0].draft.fileName, std::string("list.txt"));
    QVERIFY((left[0].draft.encoding == quorvel::TextEncoding{1252, false}));
    QCOMPARE(left[0].draft.changed, int64_t(1700000000));
    left[0].remove();
    QVERIFY(vcl::leftDrafts().empty());
    QCOMPARE(entries(stateFolder + "/quorvel/drafts"), QStringList());
}

// Killed at random moments while it keeps its draft: the next start finds
// the whole draft or none, and nothing else is left in the drafts folder.
void Durable::killedDraftIsWholeOrNone()
{
    const std::string text = list("draft", 8 << 20);
    writeFile(at("new.txt"), text);
    const long took = long(durable::runSaver("--draft", at("new.txt"), childEnv(), {[] {}, {}}).saving.count());
    std::mt19937 random(20270102);
    int found = 0;
    for (int trial = 0; trial < 20; ++trial) {
        QDir(QString::fromStdString(stateFolder + "/quorvel")).removeRecursively();
        const microseconds after(std::uniform_int_distribution<long>(0, took * 5 / 4)(random));
        // Most kills at random moments; every fifth just before the rename
        // and every fifth once the draft is kept, so that both sides are hit
        // whatever the machine's speed did to the time measured once.
        std::map<std::string, std::string> env = childEnv();
        durable::Control control{{}, after};
        if (trial % 5 == 1) {
            env = childEnv({{"LD_PRELOAD", QUORVEL_TRACE_LIB}, {"QUORVEL_TRACE_KILL", "rename"}});
            control = {};
        }
        if (trial % 5 == 3)
            control = {[] {}, {}, true};
        const durable::Outcome o = durable::runSaver("--draft", at("new.txt"), env, control);
        const QByteArray where = "trial " + QByteArray::number(trial) + ", killed after "
                                 + QByteArray::number(qlonglong(after.count())) + " us";
        QVERIFY2(o.killed, where);
        std::vector<vcl::LeftDraft> left = vcl::leftDrafts();
        QVERIFY2(left.size() <= 1, where);
        if (!left.empty()) {
            QVERIFY2(left[0].draft.text == text, where + ": a part of the draft");
            ++found;
            left[0].remove();
        }
        // At most the lock of a window killed before its draft, and the
        // part it wrote: gone once the lock is older than a lock just made.
        const std::string drafts = stateFolder + "/quorvel/drafts";
        const QStringList rest = entries(drafts);
        QVERIFY2(rest.filter(QRegularExpression("^[0-9a-f]{16}\\.(lock|partial)$")) == rest,
                 where + ": " + rest.join(", ").toUtf8());
        for (const QString &name : rest.filter(".lock")) {
            const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
            QCOMPARE(::utimensat(AT_FDCWD, (drafts + "/" + name.toStdString()).c_str(), times, 0), 0);
        }
        QVERIFY(vcl::leftDrafts().empty());
        QVERIFY2(entries(drafts).isEmpty(), where + ": something is left");
    }
    // The kills landed on both sides of the rename.
    QVERIFY2(found > 0 && found < 20, QByteArray::number(found) + " of 20 kills left a draft");
}

void Durable::sharedStateFolderIsRefused_data()
{
    QTest::addColumn<QString>("planted");
    QTest::addColumn<QString>("refused");   // the folder named, in the state folder
    QTest::addColumn<QString>("why");
    QTest::newRow("link-to-theirs") << "link" << "quorvel" << "Is a symbolic link";
    QTest::newRow("theirs") << "theirs" << "quorvel" << "Is owned by another user";
    QTest::newRow("group-writable") << "open" << "quorvel" << "May be written by other users";
    QTest::newRow("links-inside") << "innerLinks" << "quorvel/" << "Is a symbolic link";
}

// $XDG_STATE_HOME in a folder anyone may make folders in (mode 1777, as
// /tmp), where another user (uid 54321) planted quorvel/ or what is in it:
// refused in words, and nothing is written through it.
void Durable::sharedStateFolderIsRefused()
{
    QFETCH(QString, planted);
    QFETCH(QString, refused);
    QFETCH(QString, why);
    QCOMPARE(::chmod(stateFolder.c_str(), 01777), 0);
    const std::string theirs = stateFolder + "/theirs", own = stateFolder + "/quorvel";
    // Their folder, with a record naming the user's list beside their
    // "copy" of it, and a draft.
    const std::string planting = stateFolder + "/planting";
    for (const std::string folder : {"", "/recovery", "/recovery/20260101-000000-aaaaaa", "/drafts"})
        QCOMPARE(::mkdir((planting + folder).c_str(), 0777), 0);
    writeFile(planting + "/recovery/20260101-000000-aaaaaa/list.txt.origin", at("list.txt") + "\n", 0666);
    writeFile(planting + "/recovery/20260101-000000-aaaaaa/list.txt", "their copy\r\n", 0666);
    writeFile(planting + "/drafts/0123456789abcdef.draft", "Quorvel draft\nchanged 1\nencoding 0 0\nfile 0\n\ntheirs\r\n",
              0666);
    const QString tree = QString::fromStdString(planting);
    QStringList theirFiles;
    for (QDirIterator it(tree, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();)
        theirFiles << it.next();
    for (const QString &name : theirFiles + QStringList{tree})
        QCOMPARE(::chown(QFile::encodeName(name).constData(), 54321, 54321), 0);
    QCOMPARE(::rename(planting.c_str(), theirs.c_str()), 0);
    theirFiles.replaceInStrings(tree, QString::fromStdString(theirs));
    theirFiles.sort();
    if (planted == "link") {
        QCOMPARE(::symlink(theirs.c_str(), own.c_str()), 0);
    } else {
        QCOMPARE(::mkdir(own.c_str(), 0700), 0);
        if (planted == "theirs")
            QCOMPARE(::chown(own.c_str(), 54321, 54321), 0);
        if (planted == "open")
            QCOMPARE(::chmod(own.c_str(), 0770), 0);
        if (planted == "innerLinks")
            for (const char *name : {"recovery", "drafts"})
                QCOMPARE(::symlink(theirs.c_str(), (own + "/" + name).c_str()), 0);
    }
    const auto named = [&](const char *inner) {
        return "\"" + stateFolder + "/" + refused.toStdString() + (refused.endsWith('/') ? inner : "") + "\": "
               + why.toStdString();
    };

    // A save in place is refused rather than made without its copy.
    const std::string old = list("old", 1000), newer = list("new", 2000);
    setUp("hardLink", old);
    QCOMPARE(raised<vcl::EWriteError>([&] { vcl::writeTextFile(at("list.txt"), newer); }),
             "Stream write error. No copy of the old file could be kept in " + named("recovery"));
    QVERIFY(readFile(at("list.txt")) == old);
    // One that replaces its file needs no copy, and goes on.
    setUp("regular", old);
    QCOMPARE(raised<vcl::Exception>([&] { vcl::writeTextFile(at("list.txt"), newer); }), std::string());
    QVERIFY(readFile(at("list.txt")) == newer);
    // Nor is a draft kept there.
    vcl::DraftFile draft;
    QCOMPARE(draft.keep({"typed", "", {}, 0, {}}), named("drafts"));

    QStringList now;
    for (QDirIterator it(QString::fromStdString(theirs), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        now << it.next();
    now.sort();
    QCOMPARE(now, theirFiles);
    if (planted != "link")
        QCOMPARE(entries(own), (planted == "innerLinks" ? QStringList{"drafts", "recovery"} : QStringList()));
    QVERIFY(vcl::interruptedSaves().empty());
    QVERIFY(vcl::leftDrafts().empty());
}

// In the user's own state folder, records and drafts someone else made
// (naming the user's file, with their "copy"), or whose files are someone
// else's: never told of, never offered, left as they are.
void Durable::foreignRecordsAreNeverTold()
{
    const std::string quorvel = stateFolder + "/quorvel", records = quorvel + "/recovery", drafts = quorvel + "/drafts";
    for (const std::string &folder : {quorvel, records, drafts})
        QCOMPARE(::mkdir(folder.c_str(), 0700), 0);
    const std::string victim = at("list.txt");
    writeFile(victim, "the user's list\r\n");
    for (const std::string name : {"theirs", "their-files"}) {
        const std::string record = records + "/" + name;
        QCOMPARE(::mkdir(record.c_str(), 0700), 0);
        writeFile(record + "/list.txt.origin", victim + "\n", 0600);
        writeFile(record + "/list.txt", "their copy\r\n", 0600);
        for (const char *file : {"/list.txt.origin", "/list.txt"})
            QCOMPARE(::chown((record + file).c_str(), 54321, 54321), 0);
        if (name == "theirs")
            QCOMPARE(::chown(record.c_str(), 54321, 54321), 0);
    }
    writeFile(drafts + "/0123456789abcdef.draft", "Quorvel draft\nchanged 1\nencoding 0 0\nfile 0\n\ntheirs\r\n", 0600);
    QCOMPARE(::chown((drafts + "/0123456789abcdef.draft").c_str(), 54321, 54321), 0);

    QVERIFY(vcl::interruptedSaves().empty());
    QVERIFY(vcl::leftDrafts().empty());
    for (const std::string name : {"theirs", "their-files"})
        QCOMPARE(entries(records + "/" + name), (QStringList{"list.txt", "list.txt.origin"}));
    QCOMPARE(entries(drafts), QStringList{"0123456789abcdef.draft"});
}

QTEST_GUILESS_MAIN(Durable)
#include "tst_durable.moc"
