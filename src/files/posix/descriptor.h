// The system's calls on files by descriptor, for the Unix back end of the file
// units. Each returns 0 or the error number, never sets a global.
#pragma once

#include "files/fileio.h"

#include <QtGlobal>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace vcl::fileio {

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd(fd) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(Descriptor &&other) noexcept : fd(other.release()) {}
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        Descriptor gone(std::exchange(fd, other.release()));
        return *this;
    }
    operator int() const { return fd; }
    int release() { return std::exchange(fd, -1); }

private:
    int fd;
};

FileStamp stampOf(const struct stat &info);

// What a name stands for when it is no regular file, in the words the
// system uses for a folder.
std::string notAFile(mode_t mode);

// Opens a name in a folder that stat has shown to be a regular file and says
// what it is in info. Never waits: should the name have become a pipe or a
// device meanwhile, the descriptor's own kind refuses it. The descriptor, or
// -1 with the reason in `why`.
int openRegular(int folder, const char *name, int flags, struct stat &info, std::string &why);

// The file a name stands for past its symbolic links: the link stays and the
// file it points to is written, created where a dangling link points. 0 or
// the error.
int followLinks(std::string path, std::string &file);

// A path as its folder (opened at) and its last name.
struct Place {
    std::string folder;   // "." for a bare name
    std::string name;
};
Place placeOf(const std::string &file);

// Writes one text after another at the file's position and, where the system
// allows, hands every few megabytes to the disk as soon as they are in the
// file: the flush that ends a save then waits for the last of them only.
// Errors of that early writing show in the flush.
class FileWriter {
public:
    explicit FileWriter(int fd = -1) : fd(fd) {}
    int write(std::string_view text);
    // Everything written on the disk.
    int flush();
    uint64_t written() const { return uint64_t(end); }

private:
    int fd;
    off_t end = 0;
    off_t handed = 0;
};

// The file's bytes on the disk; a file system that cannot flush says so,
// which is no failure.
int flushToDisk(int fd);
// A folder's names on the disk (a rename in it), likewise.
int flushFolder(int fd);

// The first `size` bytes of one file written over the start of another.
int copyBytes(int from, int to, uint64_t size);

} // namespace vcl::fileio
