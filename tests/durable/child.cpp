/*
 * Starts the saver with a merged environment and a pipe as its standard output, waits for the line
 * that marks the save's start, then steps in as the caller's Control says. What the child prints
 * afterwards is collected until the pipe ends, and only then is its exit status turned into the
 * Outcome. If the pipe or the spawn fails, the default Outcome goes back, with exitCode -1 and
 * killed false.
 */
#include "child.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

extern char **environ;

namespace durable {

Outcome runSaver(const std::string &target, const std::string &source, const std::map<std::string, std::string> &env,
                 const Control &control)
{
    std::vector<std::string> vars;
    for (char **e = environ; *e; ++e) {
        const std::string var = *e;
        // Inherited variables that env also names are dropped, so each override appears once.
        if (!env.count(var.substr(0, var.find('='))))
            vars.push_back(var);
    }
    for (const auto &[name, value] : env)
        vars.push_back(name + "=" + value);
    // These pointers lead into the strings of vars, which must not change until the spawn.
    std::vector<char *> envp;
    for (std::string &v : vars)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string exe = QUORVEL_SAVER, t = target, s = source;
    char *argv[] = {exe.data(), t.data(), s.data(), nullptr};

    int out[2];
    Outcome outcome;
    if (::pipe2(out, O_CLOEXEC) != 0)
        return outcome;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both pipe ends close on exec; the duplicate on standard output does not, so the child holds
    // just that one.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, exe.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return outcome;
    }
    // Up to the line that marks the save's start.
    char buffer[4096];
    const std::string mark = "saving\n";
    while (outcome.said.find(mark) == std::string::npos) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        outcome.said.append(buffer, size_t(n));
    }
    const auto started = outcome.started = std::chrono::steady_clock::now();
    // One read may bring more than the mark: "saving\nabc" leaves "abc".
    if (const size_t at = outcome.said.find(mark); at != std::string::npos)
        outcome.said.erase(0, at + mark.size());
    int status = 0;
    if (control.whileStopped) {
        if (::waitpid(child, &status, WUNTRACED) == child && WIFSTOPPED(status)) {
            control.whileStopped();
            ::kill(child, control.killWhenStopped ? SIGKILL : SIGCONT);
        }
    }
    if (control.killAfter) {
        std::this_thread::sleep_for(*control.killAfter);
        ::kill(child, SIGKILL);
    }
    // Reading to the end before waiting keeps a child with much to say from blocking on a full
    // pipe.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        outcome.said.append(buffer, size_t(n));
    ::close(out[0]);
    ::waitpid(child, &status, 0);
    outcome.saving = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    outcome.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    while (!outcome.said.empty() && outcome.said.back() == '\n')
        outcome.said.pop_back();
    return outcome;
}

} // namespace durable
