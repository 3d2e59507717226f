// Loaded into a save's process (LD_PRELOAD) to see the order of what reaches
// the disk. Each call below is written as one line to the file
// $QUORVEL_TRACE: "flush-file", "flush-folder", "link", "rename",
// "truncate", and "rewind" for a file open for writing sought to its start.
// $QUORVEL_TRACE_KILL names one of them: the process is killed on it, before
// the call, as a crash there would ("flush-file#3": on the third of them;
// $QUORVEL_TRACE_STOP: it stops there until it is told to go on). $QUORVEL_TRACE_FAIL
// likewise makes the first such call fail with EIO; "write" there makes the
// second large write fail with ENOSPC, as a disk filling up part-way would.
// With $QUORVEL_TRACE_CLOCK set, each line also gives the moment of the call
// on the monotonic clock, in microseconds. $QUORVEL_TRACE_KILL_WRITE=N kills
// the process before the Nth large write after a rewind: part-way through a
// write in place, whatever the machine's speed.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Logs the call; false when it is to fail.
template <typename F>
F next(const char *name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

using Write = ssize_t (*)(int, const void *, size_t);
ssize_t realWrite(int fd, const void *data, size_t size)
{
    static const Write real = next<Write>("write");
    return real(fd, data, size);
}

bool failing(const char *what)
{
    static bool failed = false;
    const char *fail = std::getenv("QUORVEL_TRACE_FAIL");
    if (failed || !fail || std::strcmp(fail, what) != 0)
        return false;
    failed = true;
    return true;
}

bool rewound = false;

bool note(const char *what)
{
    if (std::strcmp(what, "rewind") == 0)
        rewound = true;
    if (const char *path = std::getenv("QUORVEL_TRACE")) {
        const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            char line[64];
            timespec now {};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            const long long us = (long long)now.tv_sec * 1000000 + now.tv_nsec / 1000;
            const int n = std::getenv("QUORVEL_TRACE_CLOCK") ? std::snprintf(line, sizeof line, "%s %lld\n", what, us)
                                                             : std::snprintf(line, sizeof line, "%s\n", what);
            (void)!realWrite(fd, line, size_t(n));
            ::close(fd);
        }
    }
    if (const char *kill = std::getenv("QUORVEL_TRACE_KILL")) {
        static int seen = 0;
        const char *count = std::strchr(kill, '#');
        const size_t n = count ? size_t(count - kill) : std::strlen(kill);
        if (std::strncmp(kill, what, n) == 0 && what[n] == '\0' && ++seen == (count ? std::atoi(count + 1) : 1))
            ::raise(SIGKILL);
    }
    const char *stop = std::getenv("QUORVEL_TRACE_STOP");
    if (stop && std::strcmp(stop, what) == 0)
        ::raise(SIGSTOP);
    if (failing(what)) {
        errno = EIO;
        return false;
    }
    return true;
}

const char *flushOf(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) ? "flush-folder" : "flush-file";
}

} // namespace

extern "C" {

ssize_t write(int fd, const void *data, size_t size)
{
    static int large = 0, largeSinceRewind = 0;
    if (size >= 65536 && rewound) {
        const char *killAt = std::getenv("QUORVEL_TRACE_KILL_WRITE");
        if (killAt && ++largeSinceRewind == std::atoi(killAt))
            ::raise(SIGKILL);
    }
    if (size >= 65536 && ++large == 2 && failing("write")) {
        errno = ENOSPC;
        return -1;
    }
    return realWrite(fd, data, size);
}

int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    return note(flushOf(fd)) ? real(fd) : -1;
}

int fdatasync(int fd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    return note(flushOf(fd)) ? real(fd) : -1;
}

int rename(const char *from, const char *to)
{
    static const auto real = next<int (*)(const char *, const char *)>("rename");
    return note("rename") ? real(from, to) : -1;
}

int renameat(int fromFolder, const char *from, int toFolder, const char *to)
{
    static const auto real = next<int (*)(int, const char *, int, const char *)>("renameat");
    return note("rename") ? real(fromFolder, from, toFolder, to) : -1;
}

int linkat(int fromFolder, const char *from, int toFolder, const char *to, int flags)
{
    static const auto real = next<int (*)(int, const char *, int, const char *, int)>("linkat");
    return note("link") ? real(fromFolder, from, toFolder, to, flags) : -1;
}

off_t lseek(int fd, off_t offset, int whence)
{
    static const auto real = next<off_t (*)(int, off_t, int)>("lseek");
    const int access = ::fcntl(fd, F_GETFL) & O_ACCMODE;
    if (offset == 0 && whence == SEEK_SET && (access == O_WRONLY || access == O_RDWR) && !note("rewind"))
        return -1;
    return real(fd, offset, whence);
}

int ftruncate(int fd, off_t length)
{
    static const auto real = next<int (*)(int, off_t)>("ftruncate");
    return note("truncate") ? real(fd, length) : -1;
}

} // extern "C"
