// The saver (saver.cpp) run as a child process with the environment a test
// gives it, killed at a moment of the test's choosing or let run to its end.
#pragma once

#include <QByteArray>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace durable {

struct Outcome {
    bool killed = false;   // by the test or by the trace's kill
    int exitCode = -1;
    std::string said;      // what the save raised
    std::chrono::steady_clock::time_point started;   // the save's start
    std::chrono::microseconds saving{0};             // from there to the child's end
};

// How the test steps in: once the child has stopped itself (the trace's
// QUORVEL_TRACE_STOP), whileStopped runs and the child goes on, or is killed
// there with killWhenStopped; with killAfter it is killed that long after
// its save began (or after it went on), unless it ended first.
struct Control {
    std::function<void()> whileStopped;
    std::optional<std::chrono::microseconds> killAfter;
    bool killWhenStopped = false;
};

// Runs saver TARGET SOURCE with extra environment variables.
Outcome runSaver(const std::string &target, const std::string &source, const std::map<std::string, std::string> &env,
                 const Control &control = {});

} // namespace durable
