/*
 * Decides from argv whether the program runs, prints something and exits, or reports a mistake.
 * One left-to-right scan fills a CommandLine; the entry point then prints what its action calls
 * for and turns it into an exit code. The scan itself prints nothing, and it stops at the first
 * help, version or error, so arguments after that are not looked at.
 */
#include "commandline.h"

#include <cstdio>
#include <string_view>

namespace quorvel {

namespace {

// Qt's own options (QGuiApplication, QApplication, the X11 platform); Qt
// takes each with one dash or two.
constexpr std::string_view qtOptionsWithValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
    "qwindowgeometry", "geometry", "qwindowtitle", "title", "qwindowicon", "icon", "session", "style", "stylesheet",
    "display", "name", "visual"};
// These take no value, so the argument after one is still read as an option or as FILE.
constexpr std::string_view qtFlags[] = {"reverse", "widgetcount", "testability", "nograb", "dograb"};
// Also written -style=NAME.
constexpr std::string_view qtOptionsWithEquals[] = {"style", "stylesheet", "qmljsdebugger"};

template <size_t N>
bool among(std::string_view name, const std::string_view (&names)[N])
{
    for (std::string_view n : names)
        if (n == name)
            return true;
    return false;
}

} // namespace

CommandLine parseCommandLine(const std::vector<std::string> &arguments)
{
    CommandLine line;
    auto fail = [&line](std::string why) {
        line.action = CommandLine::Action::Error;
        line.error = std::move(why);
        return line;
    };
    bool optionsEnd = false;
    // Starting past the program's name keeps index 0 free to mean that no file was given.
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string &arg = arguments[i];
        // An empty argument or a lone "-" counts as FILE; the size test also keeps arg[0] from
        // being read on an empty string.
        if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
            if (line.file)
                return fail("only one FILE may be given: '" + arg + "' after '" + arguments[size_t(line.file)] + "'");
            line.file = int(i);
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            line.action = CommandLine::Action::Help;
            return line;
        }
        if (arg == "-v" || arg == "--version") {
            line.action = CommandLine::Action::Version;
            return line;
        }
        std::string_view name(arg);
        name.remove_prefix(name.starts_with("--") ? 2 : 1);
        if (among(name, qtFlags))
            continue;
        if (among(name, qtOptionsWithValue)) {
            // The value is skipped unread, even if it looks like an option: in `quorvel -title -h
            // a.txt`, i goes from 1 to 2, -h is the title, and file becomes 3.
            if (++i == arguments.size())
                return fail("option '" + arg + "' needs a value");
            continue;
        }
        // For -style=fusion, equals is 5 and "style" is looked up; -title=x fails here as unknown.
        const size_t equals = name.find('=');
        if (equals != std::string_view::npos && among(name.substr(0, equals), qtOptionsWithEquals))
            continue;
        return fail("unknown option '" + arg + "'");
    }
    return line;
}

std::string usage()
{
    return "Usage: quorvel [OPTION]... [FILE]\n"
           "Highlight a word inside the cells of a phrase grid; FILE, a phrase list, is\n"
           "loaded at start as the \"Load phrase list\" button loads one.\n"
           "\n"
           "  -h, --help     show this help and exit\n"
           "  -v, --version  show the version and exit\n"
           "\n"
           "Qt's standard options (-platform, -style, -reverse, ...) are taken too;\n"
           "see quorvel(1).\n";
}

int handleCommandLine(int argc, char **argv, CommandLine &line)
{
    line = parseCommandLine(std::vector<std::string>(argv, argv + argc));
    switch (line.action) {
    case CommandLine::Action::Run:
        return -1;
    case CommandLine::Action::Help:
        std::fputs(usage().c_str(), stdout);
        break;
    case CommandLine::Action::Version:
        // QUORVEL_VERSION must be a string literal, since it is joined to its neighbours at
        // compile time.
        std::fputs("quorvel " QUORVEL_VERSION "\n", stdout);
        break;
    case CommandLine::Action::Error:
        std::fprintf(stderr, "quorvel: %s\n%s", line.error.c_str(), usage().c_str());
        return 2;
    }
    // A full disk or a closed stream is not a success.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

} // namespace quorvel
