#include "vcl/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <utility>

#ifdef Q_OS_UNIX
#include <csignal>
#include <climits>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QSaveFile>
#endif
#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <sys/xattr.h>
#endif

#include "core/linebreaks.h"
#include "vcl/exception.h"

namespace vcl {

std::string fileNameFromQt(const QString &name)
{
#ifdef Q_OS_WIN
    const QByteArray b = name.toUtf8();
#else
    const QByteArray b = QFile::encodeName(name);
#endif
    return std::string(b.constData(), size_t(b.size()));
}

QString fileNameToQt(std::string_view name)
{
    const QByteArray b(name.data(), qsizetype(name.size()));
#ifdef Q_OS_WIN
    return QString::fromUtf8(b);
#else
    return QFile::decodeName(b);
#endif
}

// One block of bytes: a file's text and what it becomes. Large blocks take
// 2 MiB pages where the system offers them, so a file of tens of megabytes
// costs a few dozen page faults instead of thousands.
class FileText::Block {
public:
    explicit Block(size_t capacity) : room(capacity)
    {
#ifdef Q_OS_LINUX
        if (capacity >= hugePage) {
            void *p = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p != MAP_FAILED) {
                ::madvise(p, capacity, MADV_HUGEPAGE);
                bytes = static_cast<char *>(p);
                mapped = true;
                return;
            }
        }
#endif
        // new char[n] leaves the pages untouched until written, too.
        bytes = new char[capacity];
    }
    ~Block()
    {
#ifdef Q_OS_LINUX
        if (mapped) {
            ::munmap(bytes, room);
            return;
        }
#endif
        delete[] bytes;
    }
    Block(const Block &) = delete;
    Block &operator=(const Block &) = delete;

    char *data() const { return bytes; }

private:
    static constexpr size_t hugePage = size_t(2) << 20;
    char *bytes = nullptr;
    size_t room;
    bool mapped = false;
};

FileText::FileText() = default;
FileText::~FileText() = default;
FileText::FileText(FileText &&) noexcept = default;
FileText &FileText::operator=(FileText &&) noexcept = default;

const char *FileText::data() const { return block ? block->data() : ""; }

namespace {

size_t totalSize(TextParts parts)
{
    size_t n = 0;
    for (const std::string_view part : parts)
        n += part.size();
    return n;
}

// The system's reason as the error texts show it, without a full stop: the
// error box adds one.
std::string withoutFullStop(std::string reason)
{
    while (!reason.empty() && reason.back() == '.')
        reason.pop_back();
    return reason;
}

std::string systemReason(int error) { return withoutFullStop(std::strerror(error)); }

// Why a name cannot be the exact name of a file, as an error number; 0 when
// it can. A zero byte would end it early for the system, and U+FFFD is what
// Qt shows of bytes it could not decode: the file such a name spells may be
// another one than the user chose.
int unusableName(const std::string &name)
{
    if (name.empty())
        return ENOENT;
    if (name.find('\0') != std::string::npos)
        return EINVAL;
    if (name.find("\xEF\xBF\xBD") != std::string::npos)
        return EILSEQ;
    return 0;
}

// The file's full path as the error texts show it.
std::string fullPath(const std::string &name)
{
#ifdef Q_OS_UNIX
    if (name.empty() || name.front() == '/')
        return name;
    char folder[PATH_MAX];
    if (!::getcwd(folder, sizeof folder))
        return name;
    std::string path(folder);
    if (path.back() != '/')
        path += '/';
    return path + name;
#else
    return fileNameFromQt(QDir::toNativeSeparators(QFileInfo(fileNameToQt(name)).absoluteFilePath()));
#endif
}

EFOpenError openError(const std::string &name, const std::string &reason)
{
    return EFOpenError("Cannot open file \"" + fullPath(name) + "\". " + reason);
}

EFCreateError createError(const std::string &name, const std::string &reason)
{
    return EFCreateError("Cannot create file \"" + fullPath(name) + "\". " + reason);
}

EWriteError writeError() { return EWriteError("Stream write error"); }

EOutOfResources tooLarge() { return EOutOfResources("Text exceeds memo capacity"); }

// Room for a text of n bytes once each of its bytes may have become two: a
// lone CR or LF grows into CR LF where it stands.
size_t roomToGrow(size_t n) { return 2 * n + 2; }

// The whole file in one read, into a block with room for its line breaks to
// grow; a file whose size the system does not know is read until its end.
// readSome(p, n) reads at most n bytes to p: their count, 0 at the end, -1
// on an error.
template <typename ReadSome>
std::unique_ptr<FileText::Block> readAll(ReadSome readSome, size_t expected, size_t capacity, size_t &size)
{
    auto block = std::make_unique<FileText::Block>(roomToGrow(expected));
    size = 0;
    // One byte more than the file holds shows its end without a regrowth.
    size_t room = expected + 1;
    for (;;) {
        if (size == room) {
            if (size > capacity)
                throw tooLarge();
            room = std::max<size_t>(room * 2, 64 * 1024);
            auto grown = std::make_unique<FileText::Block>(roomToGrow(room));
            std::memcpy(grown->data(), block->data(), size);
            block = std::move(grown);
        }
        const int64_t n = readSome(block->data() + size, room - size);
        if (n < 0)
            throw Exception("Stream read error");
        if (n == 0)
            return block;
        size += size_t(n);
        if (size > capacity)
            throw tooLarge();
    }
}

#ifdef Q_OS_UNIX

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd(fd) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    operator int() const { return fd; }
    int release() { return std::exchange(fd, -1); }

private:
    int fd;
};

// What a name stands for when it is no regular file, in the words the
// system uses for a folder.
std::string notAFile(mode_t mode)
{
    if (S_ISDIR(mode))
        return systemReason(EISDIR);
    if (S_ISFIFO(mode))
        return "Is a named pipe";
    if (S_ISCHR(mode))
        return "Is a character device";
    if (S_ISBLK(mode))
        return "Is a block device";
    if (S_ISSOCK(mode))
        return "Is a socket";
    return "Is not a regular file";
}

// Opens a name that stat has shown to be a regular file and says what it is
// in info. Never waits: should the name have become a pipe or a device
// meanwhile, the descriptor's own kind refuses it. The descriptor, or the
// error raised by raise(reason).
template <typename Raise>
int openRegular(const std::string &name, int flags, struct stat &info, Raise raise)
{
    Descriptor fd(::open(name.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd < 0)
        raise(systemReason(errno));
    if (::fstat(fd, &info) != 0)
        raise(systemReason(errno));
    if (!S_ISREG(info.st_mode))
        raise(notAFile(info.st_mode));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd.release();
}

#endif

} // namespace

#ifdef Q_OS_UNIX

FileText readTextFile(const std::string &fileName, size_t capacity)
{
    const auto refuse = [&](const std::string &reason) { throw openError(fileName, reason); };
    if (const int error = unusableName(fileName))
        refuse(systemReason(error));
    // A pipe, a device or a socket is never opened: opening one may wait for
    // ever or do something to the device.
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0)
        refuse(systemReason(errno));
    if (!S_ISREG(info.st_mode))
        refuse(notAFile(info.st_mode));
    const Descriptor fd(openRegular(fileName, O_RDONLY, info, refuse));
    // Refused before anything is read into memory.
    if (uint64_t(info.st_size) > capacity)
        throw tooLarge();

    FileText text;
    text.block = readAll(
        [&fd](char *p, size_t n) -> int64_t {
            for (;;) {
                const ssize_t got = ::read(fd, p, n);
                if (got >= 0 || errno != EINTR)
                    return got;
            }
        },
        size_t(info.st_size), capacity, text.length);
    text.length = quorvel::normaliseLineBreaks(text.block->data(), text.length);
    if (text.length > capacity)
        throw tooLarge();
    return text;
}

namespace {

// A write past the file-size limit would end the program by SIGXFSZ, with
// the unsaved edits; ignored, the write fails and the save says so. A
// handler someone else set is left alone.
void survivePastFileSizeLimit()
{
    struct sigaction current {};
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        ::signal(SIGXFSZ, SIG_IGN);
}

// The file a name stands for past its symbolic links: the link stays and the
// file it points to is written, created where a dangling link points. 0 or
// the error.
int followLinks(std::string path, std::string &file)
{
    for (int hops = 0;; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            file = path;
            return 0;
        }
        if (hops == 40)   // as the system counts
            return ELOOP;
        char to[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), to, sizeof to);
        if (n < 0)
            return errno;
        if (size_t(n) == sizeof to)
            return ENAMETOOLONG;
        std::string next(to, size_t(n));
        const size_t slash = path.rfind('/');
        if (next.front() != '/' && slash != std::string::npos)
            next = path.substr(0, slash + 1) + next;
        path = next;
    }
}

// Writes all of the parts to fd, one after another, in slices and, where the
// system allows, hands each slice to the disk as soon as it is in the file:
// the flush that ends a save then waits for the last slice only, instead of
// the whole list being written first and flushed after. Errors of that early
// writing show in the flush.
bool writeAll(int fd, TextParts parts)
{
    constexpr size_t slice = size_t(4) << 20;
    off_t offset = 0;
    for (const std::string_view text : parts) {
        for (size_t done = 0; done < text.size();) {
            const size_t n = std::min(slice, text.size() - done);
            for (size_t written = 0; written < n;) {
                const ssize_t w = ::write(fd, text.data() + done + written, n - written);
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0)
                    return false;
                written += size_t(w);
            }
#ifdef Q_OS_LINUX
            ::sync_file_range(fd, offset, off_t(n), SYNC_FILE_RANGE_WRITE);
#endif
            offset += off_t(n);
            done += n;
        }
    }
    return true;
}

// The file's bytes on the disk. A file system that cannot flush says so;
// that is no failed save.
bool flushToDisk(int fd)
{
#ifdef Q_OS_LINUX
    const int done = ::fdatasync(fd);
#else
    const int done = ::fsync(fd);
#endif
    return done == 0 || errno == EINVAL || errno == ENOTSUP;
}

// The old file, held open across the rename: the system then frees it (its
// cached pages and its blocks, tens of milliseconds for a large list) when
// the last hold goes, which a pool thread does while the user goes on.
void letGoOf(Descriptor &old)
{
    const int fd = old.release();
    QThreadPool::globalInstance()->start([fd] { ::close(fd); });
}

// A new, empty file beside `file`, its name in `temp`; -1 and errno when the
// folder takes none.
int createBeside(const std::string &file, mode_t mode, std::string &temp)
{
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
    // Short enough for the system whatever the file's own name.
    const std::string stem = "." + file.substr(folder.size()).substr(0, 200) + ".";
    static std::mt19937 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%06x", unsigned(random() & 0xFFFFFF));
        temp = folder + stem + suffix;
        const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// A new file removed again unless the save kept it.
class NewFile {
public:
    explicit NewFile(const std::string &name) : name(name) {}
    ~NewFile()
    {
        if (!kept)
            ::unlink(name.c_str());
    }
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;
    void keep() { kept = true; }

private:
    std::string name;
    bool kept = false;
};

#ifdef Q_OS_LINUX
// What get(buffer, size) puts into a buffer it is asked the size of first,
// as the system's calls for attributes do; false and errno on an error.
template <typename Get>
bool askSized(Get get, std::string &out)
{
    for (;;) {
        const ssize_t n = get(nullptr, 0);
        if (n < 0)
            return false;
        out.resize(size_t(n));
        const ssize_t got = get(out.data(), out.size());
        if (got >= 0) {
            out.resize(size_t(got));
            return true;
        }
        if (errno != ERANGE)   // grown since it was asked
            return false;
    }
}

// A file's extended attributes by name; false when they cannot be read.
bool attributesOf(int fd, std::map<std::string, std::string> &all)
{
    std::string names;
    if (!askSized([fd](char *p, size_t n) { return ::flistxattr(fd, p, n); }, names))
        return errno == ENOTSUP;   // a file system without them
    // Each name ends in a zero byte.
    for (size_t at = 0, end; at < names.size(); at = end + 1) {
        end = std::min(names.find('\0', at), names.size());
        const std::string name = names.substr(at, end - at);
        if (!askSized([&](char *p, size_t n) { return ::fgetxattr(fd, name.c_str(), p, n); }, all[name]))
            return false;
    }
    return true;
}
#endif

// Gives the new file the old one's extended attributes, its access list
// among them, and takes away any the old one did not have (a folder's
// default access list). False where the system does not allow it.
bool sameAttributes(int old, int out)
{
#ifdef Q_OS_LINUX
    std::map<std::string, std::string> had, has;
    if (!attributesOf(old, had) || !attributesOf(out, has))
        return false;
    for (const auto &[name, value] : has)
        if (!had.count(name) && ::fremovexattr(out, name.c_str()) != 0)
            return false;
    for (const auto &[name, value] : had) {
        const auto now = has.find(name);
        if ((now == has.end() || now->second != value)
            && ::fsetxattr(out, name.c_str(), value.data(), value.size(), 0) != 0)
            return false;
    }
#else
    (void)old;
    (void)out;
#endif
    return true;
}

// The file a save replaces, open, and what it is.
struct OldFile {
    int fd;
    struct stat info;
};

enum class Replaced { done, writeInPlace };

// Writes text to a new file beside `file`, flushes it to the disk and only
// then renames it over `file`, so neither a failed save nor a power cut just
// after one leaves the list half-written. old: the replaced file, or null
// when there is none. Leaves nothing behind; says writeInPlace when the
// folder takes no new file, the old file's owner, group or attributes could
// not be given to it, or the old file's name cannot be renamed over (a file
// mounted there).
Replaced replace(const std::string &name, const std::string &file, TextParts text, const OldFile *old)
{
    std::string temp;
    // A new file as the system makes one (the user's umask, a folder's
    // default rights); a replacing one takes the old one's below.
    const Descriptor out(createBeside(file, old ? S_IRUSR | S_IWUSR : 0666, temp));
    if (out < 0) {
        // The old file took a descriptor for writing: the folder alone
        // refuses (its rights, immutable, or read-only around a file mounted
        // writable into it).
        if (old && (errno == EACCES || errno == EPERM || errno == EROFS))
            return Replaced::writeInPlace;
        throw createError(name, systemReason(errno));
    }
    NewFile made(temp);
    if (old) {
        struct stat info {};
        if (::fstat(out, &info) != 0)
            return Replaced::writeInPlace;
        if ((info.st_uid != old->info.st_uid || info.st_gid != old->info.st_gid)
            && ::fchown(out, old->info.st_uid, old->info.st_gid) != 0)
            return Replaced::writeInPlace;
    }
    if (!writeAll(out, text) || !flushToDisk(out))
        throw writeError();
    // Only once written: a write takes set-user and set-group bits and
    // capabilities from a file; and the mode last, since an access list
    // carries rights of its own.
    if (old && (!sameAttributes(old->fd, out) || ::fchmod(out, old->info.st_mode & 07777) != 0))
        return Replaced::writeInPlace;
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        if (old && errno == EBUSY)
            return Replaced::writeInPlace;
        throw writeError();
    }
    made.keep();
    return Replaced::done;
}

// Writes text over the old file's own bytes and cuts it to the new length.
// Refused while the old file is still whole where the system can tell in
// advance that it would stop part-way: past the file-size limit, or with no
// room left on the disk.
void writeInPlace(int fd, TextParts text)
{
    const size_t size = totalSize(text);
    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
        throw writeError();
#ifdef Q_OS_LINUX
    if (size > 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(size)) != 0
        && (errno == ENOSPC || errno == EDQUOT))
        throw writeError();
#endif
    if (!writeAll(fd, text) || ::ftruncate(fd, off_t(size)) != 0 || !flushToDisk(fd))
        throw writeError();
}

} // namespace

void writeTextFile(const std::string &fileName, TextParts text)
{
    survivePastFileSizeLimit();
    const auto refuse = [&](const std::string &reason) { throw createError(fileName, reason); };
    if (const int error = unusableName(fileName))
        refuse(systemReason(error));
    std::string file;
    if (const int error = followLinks(fileName, file))
        refuse(systemReason(error));

    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        if (errno != ENOENT)
            refuse(systemReason(errno));
        replace(fileName, file, text, nullptr);
        return;
    }
    if (!S_ISREG(info.st_mode))
        refuse(notAFile(info.st_mode));
    // Opening the old file for writing asks the system all it would ask of a
    // write (the rights, an immutable or append-only file, a read-only file
    // system) and gives its own reason; a rename would ask none of it. The
    // links were followed above: one put in the file's place since then is
    // refused, not followed to a file the user never chose.
    Descriptor fd(openRegular(file, O_WRONLY | O_NOFOLLOW, info, refuse));
    const OldFile old{fd, info};
    // Every other name of the file must see the new list, too.
    if (info.st_nlink > 1 || replace(fileName, file, text, &old) == Replaced::writeInPlace) {
        writeInPlace(fd, text);
        return;
    }
    letGoOf(fd);
}

#else // the portable road: Qt's files, names as Qt takes them

FileText readTextFile(const std::string &fileName, size_t capacity)
{
    if (const int error = unusableName(fileName))
        throw openError(fileName, systemReason(error));
    const QString path = fileNameToQt(fileName);
    if (QFileInfo(path).isDir())
        throw openError(fileName, systemReason(EISDIR));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw openError(fileName, withoutFullStop(fileNameFromQt(file.errorString())));
    const qint64 size = file.size();
    if (size < 0 || uint64_t(size) > capacity)
        throw tooLarge();
    FileText text;
    text.block = readAll([&file](char *p, size_t n) -> int64_t { return file.read(p, qint64(n)); }, size_t(size),
                         capacity, text.length);
    text.length = quorvel::normaliseLineBreaks(text.block->data(), text.length);
    if (text.length > capacity)
        throw tooLarge();
    return text;
}

void writeTextFile(const std::string &fileName, TextParts text)
{
    if (const int error = unusableName(fileName))
        throw createError(fileName, systemReason(error));
    const QFileInfo target(fileNameToQt(fileName));
    if (target.isDir())
        throw createError(fileName, systemReason(EISDIR));
    if (target.exists() && !target.isFile())
        throw createError(fileName, "Is not a regular file");
    QSaveFile out(target.isSymLink() && target.exists() ? target.canonicalFilePath() : target.filePath());
    // A folder that takes no new file: the file itself is written.
    out.setDirectWriteFallback(true);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw createError(fileName, withoutFullStop(fileNameFromQt(out.errorString())));
    for (const std::string_view part : text) {
        if (out.write(part.data(), qint64(part.size())) != qint64(part.size())) {
            out.cancelWriting();
            throw writeError();
        }
    }
    if (!out.commit())
        throw writeError();
}

#endif

void writeTextFile(const std::string &fileName, std::string_view text)
{
    writeTextFile(fileName, TextParts(&text, 1));
}

} // namespace vcl
