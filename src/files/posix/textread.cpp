// Reading a whole text file on the system's own calls (files/textfile.h).
#include "files/textread.h"

#include <new>

#include "files/posix/descriptor.h"

namespace vcl {

using namespace fileio;

FileText readTextFile(const std::string &fileName, size_t capacity, std::optional<quorvel::TextEncoding> as)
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
    std::string why;
    const Descriptor fd(openRegular(AT_FDCWD, fileName.c_str(), O_RDONLY, info, why));
    if (fd < 0)
        refuse(why);
    // Refused before anything is read into memory.
    if (uint64_t(info.st_size) > capacity)
        throw EOutOfResources();

    FileText text;
    try {
        text.block = readAll(
            [&fd](char *p, size_t n) -> int64_t {
                for (;;) {
                    const ssize_t got = ::read(fd, p, n);
                    if (got >= 0 || errno != EINTR)
                        return got;
                }
            },
            size_t(info.st_size), capacity, text.length);
    } catch (const std::bad_alloc &) {
        refuse(systemReason(ENOMEM));
    }
    text.finish(capacity, as);
    text.source = {resolvedPath(fileName), stampOf(info)};
    return text;
}

} // namespace vcl
