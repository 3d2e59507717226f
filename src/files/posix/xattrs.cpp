#include "files/xattrs.h"

#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <map>

#if defined(Q_OS_LINUX) || defined(Q_OS_MACOS)
#include <sys/types.h>
#include <sys/xattr.h>
#endif

namespace vcl::fileio {

#if defined(Q_OS_LINUX)

namespace {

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

} // namespace

bool sameAttributes(int old, int out)
{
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
    return true;
}

bool hasAttributes(const std::string &path) { return ::listxattr(path.c_str(), nullptr, 0) > 0; }

#else

bool sameAttributes(int, int) { return true; }

#if defined(Q_OS_MACOS)
bool hasAttributes(const std::string &path) { return ::listxattr(path.c_str(), nullptr, 0, 0) > 0; }
#else
bool hasAttributes(const std::string &) { return false; }
#endif

#endif

} // namespace vcl::fileio
