// Recovery copies on the system's own calls (files/recovery.h).
#include "files/recovery.h"

#include <QByteArray>
#include <QDir>
#include <QStandardPaths>

#include <dirent.h>
#include <sys/file.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include "files/paths.h"
#include "files/posix/recoverycopy.h"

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

// Each record is a folder of its own under this one, holding the copy under
// the file's own name N and "N.origin": the file's full path on a line, then
// the new text's length and digest on one. A finished copy has its name;
// while it is made it is "N.partial". ("N.told" is an origin the user was
// told of by an earlier version, which kept copies for ever.)
std::string recoveryFolder() { return stateFolder() + "/recovery"; }

const std::string originSuffix = ".origin", toldSuffix = ".told", partialSuffix = ".partial";

// The copy's name in its record: the file's own, cut short enough for the
// suffixes. The record's "N.origin" is told from a copy of a file that
// happens to be called so by the path it holds.
std::string copyName(const std::string &file) { return placeOf(file).name.substr(0, 200); }

// Makes the folder and those above it, for the user alone.
int makeFolders(const std::string &path)
{
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/')
            continue;
        if (::mkdir(path.substr(0, at).c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
    }
    return 0;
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

std::vector<std::string> namesIn(const std::string &folder)
{
    std::vector<std::string> names;
    if (DIR *d = ::opendir(folder.c_str())) {
        while (const dirent *e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(d);
    }
    return names;
}

void removeRecord(const std::string &record)
{
    for (const std::string &name : namesIn(record))
        ::unlink((record + "/" + name).c_str());
    ::rmdir(record.c_str());
}

} // namespace

int RecoveryCopy::make(int from, uint64_t bytes, const std::string &file, const NewText &next)
{
    const std::string state = stateFolder();
    if (state.empty())
        return ENOENT;
    const std::string all = recoveryFolder();
    if (const int error = makeFolders(all))
        return error;
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S-XXXXXX", std::localtime(&now));
    std::string path = all + "/" + stamp;
    if (!::mkdtemp(path.data()))
        return errno;
    record = path;
    folder = Descriptor(::open(record.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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
    const Descriptor above(::open(all.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return above < 0 ? errno : flushFolder(above);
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
    ::rmdir(record.c_str());
    origin = Descriptor();
    record.clear();
}

namespace {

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

// What the file holds now, beside its copy; nullopt where the copy is
// needed no longer: the file is the whole new list, or still the old one.
std::optional<LeftCopy> stillNeeded(const Origin &origin, const std::string &copy)
{
    LeftCopy left;
    left.file = origin.file;
    left.copy = copy;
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
    const Descriptor old(::open(copy.c_str(), O_RDONLY | O_CLOEXEC));
    if (old >= 0 && ::fstat(old, &kept) == 0 && kept.st_size == info.st_size && ::lseek(file, 0, SEEK_SET) == 0
        && sameBytes(file, old))
        return std::nullopt;
    left.now = origin.digest.empty() ? LeftCopy::Now::NotBefore : LeftCopy::Now::Neither;
    return left;
}

} // namespace

} // namespace fileio

std::vector<LeftCopy> interruptedSaves()
{
    using namespace fileio;
    std::vector<LeftCopy> left;
    const std::string all = recoveryFolder();
    for (const std::string &entry : namesIn(all)) {
        const std::string record = all + "/" + entry;
        bool whole = false;   // the record's own file was found, written in full
        for (const std::string &name : namesIn(record)) {
            const bool told = endsWith(name, toldSuffix);
            if (!told && !endsWith(name, originSuffix))
                continue;
            const Descriptor fd(::open((record + "/" + name).c_str(), O_RDONLY | O_CLOEXEC));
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
            if (::stat((record + "/" + copy).c_str(), &info) != 0) {
                removeRecord(record);   // cut short before its file was touched
                break;
            }
            if (std::optional<LeftCopy> needed = stillNeeded(origin, record + "/" + copy))
                left.push_back(std::move(*needed));
            else
                removeRecord(record);
            break;
        }
        // A record without its file is a save cut short before it touched
        // its file, unless it is one still being made.
        struct stat made {};
        if (!whole && ::stat(record.c_str(), &made) == 0 && made.st_mtime < std::time(nullptr) - 60)
            removeRecord(record);
    }
    return left;
}

void removeLeftCopy(const LeftCopy &left)
{
    const size_t slash = left.copy.rfind('/');
    if (slash != std::string::npos)
        fileio::removeRecord(left.copy.substr(0, slash));
}

} // namespace vcl
