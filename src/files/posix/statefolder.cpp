/*
 * Opens the program's state folder and what it holds by descriptor, step by step, so that each
 * check applies to the very folder later used. openStateFolder has openBase walk to the parent,
 * where links are followed, then has openOwnFolder take the program's folder and the one below it,
 * where links are refused. The recovery code goes on from that descriptor with openOwnFolder,
 * openOwnFile and namesIn.
 */
#include "files/posix/statefolder.h"

#include "files/recovery.h"

#include <dirent.h>

namespace vcl::fileio {

namespace {

// A folder made where there was none, and its name flushed into its parent:
// a power cut must not lose the folder while what it holds survives.
int makeFolder(int parent, const char *name)
{
    if (::mkdirat(parent, name, 0700) != 0)
        return errno;
    return flushFolder(parent);
}

// The folder that holds the program's own, and the name of that one in it.
// $XDG_STATE_HOME is the user's own choice and may be a link; the folders
// above the default one are made if missing.
int openBase(const std::string &state, Descriptor &base, std::string &name)
{
    const size_t slash = state.rfind('/');
    name = state.substr(slash + 1);
    // For "/home/u/.local/state/quorvel" the name is "quorvel" and the walk covers
    // "/home/u/.local/state"; for "/quorvel" it stays at the root.
    const std::string above = slash == 0 ? std::string("/") : state.substr(0, slash);
    Descriptor at(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    size_t from = 1;
    while (at >= 0 && from < above.size() + 1) {
        size_t to = above.find('/', from);
        if (to == std::string::npos)
            to = above.size();
        const std::string part = above.substr(from, to - from);
        from = to + 1;
        if (part.empty())
            continue;
        Descriptor next(::openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (next < 0 && errno == ENOENT) {
            // EEXIST means another process made the folder since the failed open, so it is simply
            // opened.
            if (const int error = makeFolder(at, part.c_str()); error != 0 && error != EEXIST)
                return error;
            next = Descriptor(::openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        }
        if (next < 0)
            return errno;
        at = std::move(next);
    }
    if (at < 0)
        return errno;
    base = std::move(at);
    return 0;
}

} // namespace

// Judged by the effective user. A folder with mode 0755 passes and one with 0775 does not; a
// file's write bits are not looked at. The reason is set only on refusal.
bool isOwn(int fd, std::string &why)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        why = systemReason(errno);
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        why = "Is owned by another user";
        return false;
    }
    if (S_ISDIR(info.st_mode) && (info.st_mode & (S_IWGRP | S_IWOTH))) {
        why = "May be written by other users";
        return false;
    }
    return true;
}

int openOwnFolder(int parent, const std::string &name, bool create, Descriptor &folder, std::string &why)
{
    const auto open = [&] {
        return Descriptor(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    };
    Descriptor fd = open();
    if (fd < 0 && errno == ENOENT && create) {
        if (const int error = makeFolder(parent, name.c_str()); error != 0 && error != EEXIST) {
            why = systemReason(error);
            return error;
        }
        fd = open();
    }
    if (fd < 0) {
        // Kept before fstatat can overwrite errno.
        const int error = errno;
        struct stat info {};
        const bool link = ::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
        why = link ? "Is a symbolic link" : systemReason(error);
        return error;
    }
    if (!isOwn(fd, why))
        return EPERM;
    folder = std::move(fd);
    return 0;
}

// On failure the result's fd stays unset and why says the reason; path then names the folder that
// was refused, for the caller's message.
StateFolder openStateFolder(const std::string &sub, bool create)
{
    StateFolder opened;
    const std::string state = stateFolder();
    opened.path = state;
    Descriptor base;
    std::string name;
    if (const int error = openBase(state, base, name)) {
        opened.why = systemReason(error);
        return opened;
    }
    Descriptor own;
    if (openOwnFolder(base, name, create, own, opened.why) != 0)
        return opened;
    if (sub.empty()) {
        opened.fd = std::move(own);
        return opened;
    }
    opened.path = state + "/" + sub;
    openOwnFolder(own, sub, create, opened.fd, opened.why);
    return opened;
}

int openOwnFile(int folder, const std::string &name, int flags)
{
    // O_NONBLOCK keeps the open from waiting on a pipe put under the name; it is cleared once the
    // file proves regular. No mode is passed, so flags must not hold O_CREAT.
    Descriptor fd(::openat(folder, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat info {};
    std::string why;
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !isOwn(fd, why))
        return -1;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The caller owns the descriptor from here.
    return fd.release();
}

// The names are gathered before any is returned, so a caller may delete entries while going
// through them. A folder that cannot be listed gives an empty list, like an empty one.
std::vector<std::string> namesIn(int folder)
{
    std::vector<std::string> names;
    // closedir closes the descriptor it was given, so it gets a duplicate and the caller's stays
    // open. The two share one read position, hence the rewind: a second listing would otherwise
    // start at the end.
    const int fd = ::dup(folder);
    DIR *d = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!d) {
        if (fd >= 0)
            ::close(fd);
        return names;
    }
    ::rewinddir(d);
    while (const dirent *e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(d);
    return names;
}

} // namespace vcl::fileio
