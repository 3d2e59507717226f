// Recovery copies on the system's own calls (files/recovery.h).
#include "files/recovery.h"

#include <QByteArray>
#include <QDir>
#include <QStandardPaths>

#include <sys/file.h>

#include <ctime>
#include <random>

#include "files/paths.h"
#include "files/posix/recoverycopy.h"
#include "files/posix/statefolder.h"

namespace vcl {

std::string stateFolder()
{
#if !defined(Q_OS_MACOS)
    // The user's state folder by the freedesktop rule: what outlives a run
    // but is no document and no setting.
    const QByteArray state = qgetenv("XDG_STATE_HOME");
    if (state.startsWith('/'))
        return state.toStdString() + "/quorvel";
    return fileNameFromQt(QDir::homePath()) + "/.local/state/quorvel";
#else
    return fileNameFromQt(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
#endif
}

namespace fileio {

namespace {

// Each record is a folder of its own in the recovery folder, holding the
// copy under the file's own name N and "N.origin", the file's full path. A
// finished copy has its name; while it is made it is "N.partial". Once the
// user has been told, "N.origin" becomes "N.told". Every folder is opened
// through statefolder.h: a record, or a folder above it, that is not the
// user's alone is neither written nor told of.
const std::string originSuffix = ".origin", toldSuffix = ".told", partialSuffix = ".partial";

// The copy's name in its record: the file's own, cut short enough for the
// suffixes. The record's "N.origin" is told from a copy of a file that
// happens to be called so by the path it holds.
std::string copyName(const std::string &file) { return placeOf(file).name.substr(0, 200); }

// A fresh record's name: when it was made, and six random characters.
std::string recordName()
{
    static std::mt19937 random{std::random_device{}()};
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S-", std::localtime(&now));
    std::string name = stamp;
    for (int i = 0; i < 6; ++i)
        name += letters[random() % (sizeof letters - 1)];
    return name;
}

int writeString(int fd, const std::string &text)
{
    FileWriter out(fd);
    if (const int error = out.write(text))
        return error;
    return out.flush();
}

bool endsWith(const std::string &s, const std::string &end)
{
    return s.size() > end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

void removeRecord(int records, const std::string &record)
{
    Descriptor folder;
    std::string why;
    if (openOwnFolder(records, record, false, folder, why) != 0)
        return;
    for (const std::string &name : namesIn(folder))
        ::unlinkat(folder, name.c_str(), 0);
    ::unlinkat(records, record.c_str(), AT_REMOVEDIR);
}

} // namespace

int RecoveryCopy::make(int from, uint64_t bytes, const std::string &file)
{
    StateFolder all = openStateFolder("recovery", true);
    where = all.path;
    refusal = all.why;
    if (all.fd < 0)
        return EPERM;
    records = std::move(all.fd);
    for (int attempt = 0; record.empty(); ++attempt) {
        const std::string name = recordName();
        if (::mkdirat(records, name.c_str(), 0700) == 0)
            record = name;
        else if (errno != EEXIST || attempt == 100)
            return errno;
    }
    folder = Descriptor(::openat(records, record.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder < 0)
        return errno;
    name = copyName(file);
    size = bytes;

    origin = Descriptor(::openat(folder, (name + originSuffix).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (origin < 0)
        return errno;
    // Where the system keeps no locks (some network homes) a second window
    // could tell of this save while it runs; that is all.
    ::flock(origin, LOCK_EX);
    if (const int error = writeString(origin, fullPath(file) + "\n"))
        return error;
    const std::string partial = name + partialSuffix;
    copy = Descriptor(::openat(folder, partial.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (copy < 0)
        return errno;
    if (const int error = copyBytes(from, copy, size))
        return error;
    if (const int error = flushToDisk(copy))
        return error;
    if (::renameat(folder, partial.c_str(), folder, name.c_str()) != 0)
        return errno;
    if (const int error = flushFolder(folder))
        return error;
    return flushFolder(records);
}

std::string RecoveryCopy::whyNot(int error) const
{
    return "\"" + where + "\": " + (refusal.empty() ? systemReason(error) : refusal);
}

int RecoveryCopy::restore(int to) const
{
    if (const int error = copyBytes(copy, to, size))
        return error;
    if (::ftruncate(to, off_t(size)) != 0)
        return errno;
    return flushToDisk(to);
}

void RecoveryCopy::discard()
{
    if (record.empty())
        return;
    // The copy first: a record without one is a save that never touched its
    // file, which the next start removes without a word.
    ::unlinkat(folder, name.c_str(), 0);
    ::unlinkat(folder, (name + partialSuffix).c_str(), 0);
    ::unlinkat(folder, (name + originSuffix).c_str(), 0);
    ::unlinkat(records, record.c_str(), AT_REMOVEDIR);
    origin = Descriptor();
    record.clear();
}

} // namespace fileio

std::vector<LeftCopy> interruptedSaves()
{
    using namespace fileio;
    std::vector<LeftCopy> left;
    const StateFolder all = openStateFolder("recovery", false);
    if (all.fd < 0)
        return left;
    for (const std::string &entry : namesIn(all.fd)) {
        Descriptor record;
        std::string why;
        // Someone else's: never told of, never touched.
        if (openOwnFolder(all.fd, entry, false, record, why) != 0)
            continue;
        bool whole = false;   // the record's own file was found, written in full
        for (const std::string &name : namesIn(record)) {
            const bool told = endsWith(name, toldSuffix);
            if (!told && !endsWith(name, originSuffix))
                continue;
            const Descriptor fd(openOwnFile(record, name, O_RDONLY));
            std::string file;
            char buffer[4096];
            for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
                file.append(buffer, size_t(n));
            if (file.empty() || file.back() != '\n')
                continue;
            file.pop_back();
            const std::string copy = copyName(file);
            if (name != copy + (told ? toldSuffix : originSuffix))
                continue;
            whole = true;
            // Told of already; or a save still running, which holds its
            // record locked.
            if (told || (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK))
                break;
            struct stat info {};
            if (::fstatat(record, copy.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
                removeRecord(all.fd, entry);   // cut short before its file was touched
            else if (S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
                left.push_back({file, all.path + "/" + entry + "/" + copy});
            break;
        }
        // A record without its file is a save cut short before it touched
        // its file, unless it is one still being made.
        struct stat made {};
        if (!whole && ::fstat(record, &made) == 0 && made.st_mtime < std::time(nullptr) - 60)
            removeRecord(all.fd, entry);
    }
    return left;
}

void markTold(const LeftCopy &left)
{
    using namespace fileio;
    const StateFolder all = openStateFolder("recovery", false);
    const Place copy = placeOf(left.copy), record = placeOf(copy.folder);
    Descriptor folder;
    std::string why;
    if (all.fd < 0 || record.folder != all.path || openOwnFolder(all.fd, record.name, false, folder, why) != 0)
        return;
    ::renameat(folder, (copy.name + originSuffix).c_str(), folder, (copy.name + toldSuffix).c_str());
}

} // namespace vcl
