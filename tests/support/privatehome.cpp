// Compiled into every test and the benchmark: before main, the process gets
// a home of its own in the system's temporary folder, with the freedesktop
// folders inside it, so that nothing Qt or the program writes for the user
// (a file dialog's settings, recovery copies) lands in the real home. It is
// removed when the process ends; children inherit it.
#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string home;

int removeOne(const char *path, const struct stat *, int, FTW *)
{
    return std::remove(path);
}

void removeHome()
{
    if (!home.empty())
        ::nftw(home.c_str(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
}

const bool madeHome = [] {
    const char *tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/quorvel-home-XXXXXX";
    if (!::mkdtemp(path.data()))
        return false;
    home = path;
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    std::atexit(removeHome);
    return true;
}();

} // namespace
