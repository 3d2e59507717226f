// The program's command line: `quorvel [OPTION]... [FILE]`. Read before Qt
// starts, so that --help and --version need no display; Qt's own options
// (-platform, -style, -reverse, ...) are stepped over, values included, and
// left in place for Qt to take.
#pragma once

#include <string>
#include <vector>

namespace quorvel {

struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    // Index in argv of the phrase-list file to load at start; 0 when none.
    int file = 0;
    // What is wrong, for Action::Error: one line, no program name.
    std::string error;
};

CommandLine parseCommandLine(const std::vector<std::string> &arguments);

// The usage, as --help prints it.
std::string usage();

// Reads argv; for --help, --version and errors prints what they ask (standard
// output, or the error and the usage on standard error) and returns the exit
// code (0, or 2 for an error). Returns -1 when the program is to run.
int handleCommandLine(int argc, char **argv, CommandLine &line);

} // namespace quorvel
