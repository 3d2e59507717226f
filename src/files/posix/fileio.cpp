// The file units' shared pieces on the system's own calls.
#include "files/fileio.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

#include "files/posix/descriptor.h"

namespace vcl::fileio {

std::string fullPath(const std::string &name)
{
    if (name.empty() || name.front() == '/')
        return name;
    char folder[PATH_MAX];
    if (!::getcwd(folder, sizeof folder))
        return name;
    std::string path(folder);
    if (path.back() != '/')
        path += '/';
    return path + name;
}

bool currentStamp(const std::string &name, FileStamp &stamp)
{
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0)
        return false;
    stamp = stampOf(info);
    return true;
}

std::string resolvedPath(const std::string &name)
{
    char *resolved = ::realpath(name.c_str(), nullptr);
    if (!resolved)
        return fullPath(name);
    std::string path(resolved);
    std::free(resolved);
    return path;
}

} // namespace vcl::fileio

namespace vcl {

// A write past the file-size limit would end the program by SIGXFSZ, with
// the unsaved edits; ignored, the write fails and the save says so. A
// handler someone else set is left alone.
void SurvivePastFileSizeLimit()
{
    struct sigaction current {};
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        ::signal(SIGXFSZ, SIG_IGN);
}

} // namespace vcl
