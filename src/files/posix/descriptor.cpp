/*
 * Opens, writes, copies and flushes files by descriptor, and finds the file a path leads to.
 * Failures come back as error numbers, except in openRegular, which gives -1 and a text. Calls
 * that a signal interrupted before they moved a byte are made again, and short writes go on from
 * where they stopped.
 */
#include "files/posix/descriptor.h"

#include <algorithm>
#include <climits>
#include <memory>

namespace vcl::fileio {

FileStamp stampOf(const struct stat &info)
{
#ifdef Q_OS_MACOS
    const timespec &time = info.st_mtimespec, &changed = info.st_ctimespec;
#else
    const timespec &time = info.st_mtim, &changed = info.st_ctim;
#endif
    return {uint64_t(info.st_dev), uint64_t(info.st_ino), uint64_t(info.st_size), int64_t(time.tv_sec),
            int64_t(time.tv_nsec),  int64_t(changed.tv_sec), int64_t(changed.tv_nsec)};
}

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

// O_NONBLOCK keeps the open from waiting on a pipe that has no other end; it is cleared once fstat
// shows a regular file. On failure the Descriptor closes itself; on success release() leaves the
// closing to the caller.
int openRegular(int folder, const char *name, int flags, struct stat &info, std::string &why)
{
    Descriptor fd(::openat(folder, name, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        why = systemReason(errno);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        why = notAFile(info.st_mode);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd.release();
}

// Only the last name is followed; links among the folders are left to the system. A name that does
// not exist is no error here: it comes back in `file`, ready to be created.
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
        // readlink cuts a long target without saying so, so a full buffer may hold only part of
        // one.
        if (size_t(n) == sizeof to)
            return ENAMETOOLONG;
        std::string next(to, size_t(n));
        const size_t slash = path.rfind('/');
        // A relative target counts from the link's own folder: "/a/link" pointing to "b" becomes
        // "/a/b".
        if (next.front() != '/' && slash != std::string::npos)
            next = path.substr(0, slash + 1) + next;
        path = next;
    }
}

Place placeOf(const std::string &file)
{
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos)
        return {".", file};
    return {slash == 0 ? std::string("/") : file.substr(0, slash), file.substr(slash + 1)};
}

int FileWriter::write(std::string_view text)
{
    constexpr off_t slice = off_t(4) << 20;
    for (size_t done = 0; done < text.size();) {
        const ssize_t w = ::write(fd, text.data() + done, std::min<size_t>(text.size() - done, size_t(slice)));
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0)
            return errno;
        // Without this a write that takes nothing would loop for ever.
        if (w == 0)
            return EIO;
        done += size_t(w);
        end += off_t(w);
#ifdef Q_OS_LINUX
        // Both offsets count from 0, so the descriptor must start at the beginning of its file for
        // this range to be the bytes just written.
        if (end - handed >= slice) {
            ::sync_file_range(fd, handed, end - handed, SYNC_FILE_RANGE_WRITE);
            handed = end;
        }
#endif
    }
    return 0;
}

int FileWriter::flush() { return flushToDisk(fd); }

int flushToDisk(int fd)
{
#ifdef Q_OS_LINUX
    const int done = ::fdatasync(fd);
#else
    const int done = ::fsync(fd);
#endif
    return done == 0 || errno == EINVAL || errno == ENOTSUP ? 0 : errno;
}

int flushFolder(int fd)
{
    // EBADF passes as well, so a folder that was never opened (-1) is no failure.
    return ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP || errno == EBADF ? 0 : errno;
}

int copyBytes(int from, int to, uint64_t size)
{
    // pread and pwrite leave both files' positions alone. A source that ends before `size` gives
    // EIO, and whatever the target holds past `size` stays.
    constexpr size_t chunk = size_t(1) << 20;
    const auto buffer = std::make_unique<char[]>(chunk);
    for (uint64_t at = 0; at < size;) {
        const ssize_t got = ::pread(from, buffer.get(), size_t(std::min<uint64_t>(chunk, size - at)), off_t(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got < 0 ? errno : EIO;
        for (ssize_t put = 0; put < got;) {
            const ssize_t w = ::pwrite(to, buffer.get() + put, size_t(got - put), off_t(at) + put);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return w < 0 ? errno : EIO;
            put += w;
        }
        at += uint64_t(got);
    }
    return 0;
}

} // namespace vcl::fileio
