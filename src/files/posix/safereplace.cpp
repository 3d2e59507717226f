// The safe replace on Unix (files/safereplace.h): the system's own calls,
// relative to the folder's descriptor, so that any path the system takes can
// be saved to, however long.
#include "files/safereplace.h"

#include <QThreadPool>

#include <random>

#include <dirent.h>
#include <sys/file.h>
#include <sys/resource.h>

#include <algorithm>
#include <string_view>

#include "files/posix/descriptor.h"
#include "files/posix/recoverycopy.h"
#include "files/xattrs.h"

namespace vcl::fileio {

namespace {

// The old file, held open across the rename: the system then frees it (its
// cached pages and its blocks, tens of milliseconds for a large list) when
// the last hold goes, which a pool thread does while the user goes on.
void letGoOf(Descriptor &old)
{
    const int fd = old.release();
    QThreadPool::globalInstance()->start([fd] { ::close(fd); });
}

// A name of our own for a new file in a folder, short whatever the file's:
// the prefix and six lower-case hex digits.
constexpr std::string_view freshPrefix = ".quorvel-";

std::string freshName()
{
    static std::mt19937 random{std::random_device{}()};
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06x", unsigned(random() & 0xFFFFFF));
    return std::string(freshPrefix) + digits;
}

bool isFreshName(std::string_view name)
{
    if (name.size() != freshPrefix.size() + 6 || !name.starts_with(freshPrefix))
        return false;
    name.remove_prefix(freshPrefix.size());
    return std::all_of(name.begin(), name.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// New files that saves killed part-way left in the folder: every save holds
// its own locked until it is renamed, so one that nobody holds is nobody's.
// Only the user's own go.
void removeLeftovers(int folder)
{
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *names = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!names) {
        if (listing >= 0)
            ::close(listing);
        return;
    }
    while (const dirent *e = ::readdir(names)) {
        if (!isFreshName(e->d_name))
            continue;
        struct stat info {};
        std::string why;
        const Descriptor fd(openRegular(folder, e->d_name, O_RDONLY | O_NOFOLLOW, info, why));
        if (fd >= 0 && info.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folder, e->d_name, 0);
    }
    ::closedir(names);
}

// The folder refuses new files (its rights, immutable, or read-only around
// a file mounted writable into it), as opposed to the file system lacking
// something.
bool folderRefuses(int error) { return error == EACCES || error == EPERM || error == EROFS; }

} // namespace

struct SafeReplace::State {
    std::string name;   // as the caller gave it
    std::string file;   // past symbolic links
    Place place;
    Descriptor folder;
    Descriptor old;
    struct stat oldInfo {};
    bool oldReadable = true;
    Descriptor out;
    bool unnamed = false;   // out has no name yet
    std::string temp;       // out's name while it has one
    bool inPlace = false;
    uint64_t expected = 0;
    std::function<std::string()> digest;
    FileWriter writer;
    RecoveryCopy copy;
    bool copied = false;
    FileStamp stamp;

    bool hasOld() const { return old >= 0; }

    // A new file in the folder: unnamed where the system makes one, so a
    // crash leaves nothing behind, else under a fresh name. 0 or the error.
    int create(mode_t mode)
    {
#if defined(O_TMPFILE) && defined(Q_OS_LINUX)
        // Naming it later goes through /proc.
        static const bool canName = ::access("/proc/self/fd", X_OK) == 0;
        if (canName) {
            out = Descriptor(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
            if (out >= 0) {
                // Locked before it has a name: no sweep ever takes it.
                ::flock(out, LOCK_EX);
                unnamed = true;
                return 0;
            }
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
                return errno;
        }
#endif
        return underFreshName([&](const char *name) {
            out = Descriptor(::openat(folder, name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode));
            // Another save's sweep could take the name in the moment before
            // the lock; this save then fails at its rename, the old file whole.
            if (out >= 0)
                ::flock(out, LOCK_EX);
            return out >= 0;
        });
    }

    // Whatever make(name) makes under a name not yet taken, which becomes
    // temp. 0 or the error.
    template <typename Make>
    int underFreshName(Make make)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = freshName();
            if (make(name.c_str())) {
                temp = name;
                return 0;
            }
            if (errno != EEXIST)
                return errno;
        }
        return EEXIST;
    }

    // The new file gone again, whatever it held.
    void dropNew()
    {
        out = Descriptor();
        unnamed = false;
        if (!temp.empty())
            ::unlinkat(folder, temp.c_str(), 0);
        temp.clear();
    }

    // The unnamed file under a fresh name. 0 or the error.
    int giveName()
    {
        const std::string self = "/proc/self/fd/" + std::to_string(int(out));
        const int error = underFreshName(
            [&](const char *name) { return ::linkat(AT_FDCWD, self.c_str(), folder, name, AT_SYMLINK_FOLLOW) == 0; });
        unnamed = error != 0;
        return error;
    }

    // A replacing file takes the old one's owner and group; false where that
    // cannot be.
    bool sameOwner()
    {
        struct stat info {};
        if (::fstat(out, &info) != 0)
            return false;
        return (info.st_uid == oldInfo.st_uid && info.st_gid == oldInfo.st_gid)
               || ::fchown(out, oldInfo.st_uid, oldInfo.st_gid) == 0;
    }

    // From here on the old file's own bytes are written. Refused while it is
    // still whole where the system can tell in advance that the write would
    // stop part-way (past the file-size limit, no room left on the disk),
    // and where no recovery copy of its bytes can be kept.
    void beginInPlace()
    {
        inPlace = true;
        rlimit limit {};
        if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && expected > limit.rlim_cur)
            throw writeError(EFBIG);
#ifdef Q_OS_LINUX
        if (expected > 0 && ::fallocate(old, FALLOC_FL_KEEP_SIZE, 0, off_t(expected)) != 0
            && (errno == ENOSPC || errno == EDQUOT))
            throw writeError(errno);
#endif
        if (!oldReadable)
            throw createError(name, systemReason(EACCES));
        if (const int error = copy.make(old, uint64_t(oldInfo.st_size), file, {expected, digest ? digest() : ""})) {
            copy.discard();
            throw writeError("No copy of the old file could be kept in " + copy.whyNot(error));
        }
        copied = true;
        if (::lseek(old, 0, SEEK_SET) != 0)
            fail(errno);
        writer = FileWriter(old);
    }

    void finishInPlace(uint64_t size)
    {
        if (::ftruncate(old, off_t(size)) != 0)
            fail(errno);
        if (const int error = flushToDisk(old))
            fail(error);
        copy.discard();
        copied = false;
        struct stat info {};
        ::fstat(old, &info);
        stamp = stampOf(info);
    }

    // The new file is whole, but cannot stand in for the old one: its bytes
    // go over the old file's own.
    void lateInPlace()
    {
        const uint64_t size = writer.written();
        Descriptor source = std::move(out);
        dropNew();
        expected = size;
        beginInPlace();
        if (const int error = copyBytes(source, old, size))
            fail(error);
        finishInPlace(size);
    }

    void cancel()
    {
        dropNew();
        // Written in place: the old bytes go back. Should that fail too, the
        // copy stays for the user, and the next start tells of it.
        if (copied && copy.restore(old) == 0)
            copy.discard();
        copied = false;
    }

    [[noreturn]] void fail(int error)
    {
        cancel();
        throw writeError(error);
    }
};

SafeReplace::SafeReplace(const std::string &fileName) : d(std::make_unique<State>())
{
    d->name = fileName;
}

SafeReplace::~SafeReplace()
{
    if (d)
        d->cancel();
}

void SafeReplace::open(uint64_t size, std::function<std::string()> digest)
{
    State &s = *d;
    s.expected = size;
    s.digest = std::move(digest);
    const auto refuse = [&](const std::string &reason) { throw createError(s.name, reason); };
    if (const int error = unusableName(s.name))
        refuse(systemReason(error));
    if (const int error = followLinks(s.name, s.file))
        refuse(systemReason(error));
    s.place = placeOf(s.file);
    s.folder = Descriptor(::open(s.place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
#ifdef O_PATH
    // A folder one may write but not list is still one to save into; it
    // cannot be flushed, though.
    if (s.folder < 0 && errno == EACCES)
        s.folder = Descriptor(::open(s.place.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
#endif
    if (s.folder < 0)
        refuse(systemReason(errno));
    removeLeftovers(s.folder);
    const char *base = s.place.name.c_str();

    struct stat info {};
    if (::fstatat(s.folder, base, &info, 0) != 0) {
        if (errno != ENOENT)
            refuse(systemReason(errno));
        // A new file as the system makes one (the user's umask, a folder's
        // default rights).
        if (const int error = s.create(0666))
            refuse(systemReason(error));
        s.writer = FileWriter(s.out);
        return;
    }
    if (!S_ISREG(info.st_mode))
        refuse(notAFile(info.st_mode));
    // Opening the old file for writing asks the system all it would ask of a
    // write (the rights, an immutable or append-only file, a read-only file
    // system) and gives its own reason; a rename would ask none of it. The
    // links were followed above: one put in the file's place since then is
    // refused, not followed to a file the user never chose.
    std::string why;
    s.old = Descriptor(openRegular(s.folder, base, O_RDWR | O_NOFOLLOW, info, why));
    if (s.old < 0) {
        s.old = Descriptor(openRegular(s.folder, base, O_WRONLY | O_NOFOLLOW, info, why));
        s.oldReadable = false;
    }
    if (s.old < 0)
        refuse(why);
    s.oldInfo = info;
    // Every other name of the file must see the new list, too.
    if (info.st_nlink > 1) {
        s.beginInPlace();
        return;
    }
    // A replacing file is the user's alone until it has the old one's rights.
    if (const int error = s.create(S_IRUSR | S_IWUSR)) {
        if (!folderRefuses(error))
            refuse(systemReason(error));
        s.beginInPlace();
        return;
    }
    if (!s.sameOwner()) {
        s.dropNew();
        s.beginInPlace();
        return;
    }
    s.writer = FileWriter(s.out);
}

void SafeReplace::write(std::string_view part)
{
    if (const int error = d->writer.write(part))
        d->fail(error);
}

std::string SafeReplace::commit()
{
    State &s = *d;
    if (s.inPlace) {
        s.finishInPlace(s.writer.written());
        return {};
    }
    if (const int error = s.writer.flush())
        s.fail(error);
    // Only once written: a write takes set-user and set-group bits and
    // capabilities from a file; and the mode last, since an access list
    // carries rights of its own.
    if (s.hasOld() && (!sameAttributes(s.old, s.out) || ::fchmod(s.out, s.oldInfo.st_mode & 07777) != 0)) {
        s.lateInPlace();
        return {};
    }
    if (s.unnamed)
        if (const int error = s.giveName())
            s.fail(error);
    if (::renameat(s.folder, s.temp.c_str(), s.folder, s.place.name.c_str()) != 0) {
        // A file mounted onto the name.
        if (s.hasOld() && errno == EBUSY) {
            s.lateInPlace();
            return {};
        }
        s.fail(errno);
    }
    s.temp.clear();
    struct stat info {};
    ::fstat(s.out, &info);
    s.stamp = stampOf(info);
    s.out = Descriptor();
    // Until the folder is on the disk, a power cut may bring the old file back.
    // Flushed before the old file is let go of: freeing its blocks would
    // join the journal commit this waits for.
    const int error = flushFolder(s.folder);
    if (s.hasOld())
        letGoOf(s.old);
    return error ? systemReason(error) : std::string();
}

void SafeReplace::cancel() { d->cancel(); }

FileStamp SafeReplace::stamp() const { return d->stamp; }

} // namespace vcl::fileio
