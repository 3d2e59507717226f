/*
 * Turns failed file operations into the layer's exceptions, which are returned for the caller to
 * throw. An error number becomes text through strerror, loses its full stop and is joined to the
 * file's full path. The road chosen for the build decides how that path is completed.
 */
#include "vcl/fileio.h"

#include <cerrno>
#include <cstring>

#ifdef QUORVEL_POSIX_FILES
#include <climits>
#include <unistd.h>
#else
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "vcl/paths.h"
#endif

namespace vcl::fileio {

std::string withoutFullStop(std::string reason)
{
    // A loop, so a reason ending in "..." loses all three dots; one made of dots alone comes back
    // empty.
    while (!reason.empty() && reason.back() == '.')
        reason.pop_back();
    return reason;
}

std::string systemReason(int error) { return withoutFullStop(std::strerror(error)); }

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

std::string fullPath(const std::string &name)
{
#ifdef QUORVEL_POSIX_FILES
    if (name.empty() || name.front() == '/')
        return name;
    char folder[PATH_MAX];
    // Without a working folder the message still gets the name as it was given.
    if (!::getcwd(folder, sizeof folder))
        return name;
    std::string path(folder);
    // In the root folder getcwd gives "/", and a second slash would make "//name".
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

EWriteError writeError(const std::string &reason)
{
    return EWriteError(reason.empty() ? std::string("Stream write error") : "Stream write error. " + reason);
}

EWriteError writeError(int error) { return writeError(systemReason(error)); }

EOutOfResources tooLarge() { return EOutOfResources("Text exceeds memo capacity"); }

#ifndef QUORVEL_POSIX_FILES
FileStamp stampOf(const QFileInfo &info)
{
    // Qt tells no inode; a file put in another's place mostly differs in time.
    const qint64 ms = info.lastModified().toMSecsSinceEpoch();
    // Device and inode stay 0 here, so comparing stamps rests on size and time: 1234567 ms becomes
    // 1234 s and 567000000 ns.
    return {0, 0, uint64_t(info.size()), ms / 1000, (ms % 1000) * 1000000};
}
#endif

} // namespace vcl::fileio
