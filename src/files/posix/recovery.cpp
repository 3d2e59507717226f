// Recovery copies on the system's own calls (files/recovery.h).
#include "files/recovery.h"

#include <QByteArray>
#include <QDir>
#include <QStandardPaths>

#include <sys/file.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <random>
#include <vector>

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
// copy under the file's own name N and "N.origin": the file's full path on a
// line, then the new text's length and digest on one. A finished copy has
// its name; while it is made it is "N.partial". ("N.told" is an origin the
// user was told of by an earlier version, which kept copies for ever.) Every
// folder is opened through statefolder.h: a record, or a folder above it,
// that is not the user's alone is neither written nor told of.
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

// What a record's origin says: the file, and what was to replace its bytes
// (no digest in an earlier version's).
struct Origin {
    std::string file;
    uint64_t size = 0;
    std::string digest;
};

bool readOrigin(int fd, Origin &origin)
{
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    if (text.size() < 2 || text.back() != '\n')
        return false;
    text.pop_back();
    // The last line, read from the end: a name may hold line breaks.
    const size_t end = text.rfind('\n');
    const size_t space = end == std::string::npos ? end : text.find(' ', end);
    const bool digits = space != std::string::npos && space > end + 1
                        && text.find_first_not_of("0123456789", end + 1) == space;
    if (!digits) {
        origin.file = text;   // an earlier version's: the name alone
        return true;
    }
    origin.file = text.substr(0, end);
    origin.size = std::strtoull(text.c_str() + end + 1, nullptr, 10);
    origin.digest = text.substr(space + 1);
    return !origin.file.empty();
}

// Whether the rest of two files holds the same bytes.
bool sameBytes(int a, int b)
{
    std::vector<char> x(1 << 20), y(1 << 20);
    for (;;) {
        const ssize_t n = ::read(a, x.data(), x.size());
        if (n < 0)
            return false;
        size_t got = 0;
        while (got < size_t(n)) {
            const ssize_t m = ::read(b, y.data() + got, size_t(n) - got);
            if (m <= 0)
                return false;
            got += size_t(m);
        }
        if (std::memcmp(x.data(), y.data(), size_t(n)) != 0)
            return false;
        if (n == 0)
            return ::read(b, y.data(), 1) == 0;
    }
}

std::string digestOf(int fd)
{
    Digest digest;
    std::vector<char> buffer(1 << 20);
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
        digest.add(std::string_view(buffer.data(), size_t(n)));
    return digest.result();
}

// What the file holds now, beside its copy (opened in its record); nullopt
// where the copy is needed no longer: the file is the whole new list, or
// still the old one.
std::optional<LeftCopy> stillNeeded(const Origin &origin, int copy, const std::string &copyPath)
{
    LeftCopy left;
    left.file = origin.file;
    left.copy = copyPath;
    struct stat info {};
    if (::stat(origin.file.c_str(), &info) != 0 && errno == ENOENT) {
        left.now = LeftCopy::Now::Gone;
        return left;
    }
    std::string why;
    const Descriptor file(openRegular(AT_FDCWD, origin.file.c_str(), O_RDONLY, info, why));
    if (file < 0) {
        left.now = LeftCopy::Now::Unreadable;
        left.reason = why;
        return left;
    }
    if (!origin.digest.empty() && uint64_t(info.st_size) == origin.size && digestOf(file) == origin.digest)
        return std::nullopt;
    struct stat kept {};
    if (::fstat(copy, &kept) == 0 && kept.st_size == info.st_size && ::lseek(file, 0, SEEK_SET) == 0
        && sameBytes(file, copy))
        return std::nullopt;
    left.now = origin.digest.empty() ? LeftCopy::Now::NotBefore : LeftCopy::Now::Neither;
    return left;
}

} // namespace

int RecoveryCopy::make(int from, uint64_t bytes, const std::string &file, const NewText &next)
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
    if (const int error =
            writeString(origin, fullPath(file) + "\n" + std::to_string(next.size) + " " + next.digest + "\n"))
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
            Origin origin;
            if (fd < 0 || !readOrigin(fd, origin))
                continue;
            const std::string copy = copyName(origin.file);
            if (name != copy + (told ? toldSuffix : originSuffix))
                continue;
            whole = true;
            // A save still running holds its record locked.
            if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
                break;
            struct stat info {};
            if (::fstatat(record, copy.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                removeRecord(all.fd, entry);   // cut short before its file was touched
                break;
            }
            if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
                break;
            const Descriptor kept(openOwnFile(record, copy, O_RDONLY));
            std::optional<LeftCopy> needed;
            if (kept >= 0)
                needed = stillNeeded(origin, kept, all.path + "/" + entry + "/" + copy);
            if (needed)
                left.push_back(std::move(*needed));
            else if (kept >= 0)
                removeRecord(all.fd, entry);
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

void removeLeftCopy(const LeftCopy &left)
{
    using namespace fileio;
    const StateFolder all = openStateFolder("recovery", false);
    const Place record = placeOf(placeOf(left.copy).folder);
    if (all.fd >= 0 && record.folder == all.path)
        removeRecord(all.fd, record.name);
}

} // namespace vcl
