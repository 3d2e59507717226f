// Running part of a test in a forked child process, for what must not touch
// the test's own process (its limits, its mounts).
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

// What report() says, run in a child process; nothing when no child could
// be made.
inline std::optional<std::string> inChild(const std::function<std::string()> &report)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        const std::string said = report();
        (void)!::write(out[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string said;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, size_t(n));
    ::close(out[0]);
    if (child < 0)
        return std::nullopt;
    ::waitpid(child, nullptr, 0);
    return said;
}
