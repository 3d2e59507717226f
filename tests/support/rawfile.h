// A file's bytes by the exact bytes of its name, past Qt's decoding.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

// "<unreadable>" when it cannot be opened; never waits on a pipe.
inline std::string readRaw(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return "<unreadable>";
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    ::close(fd);
    return text;
}
