// A save in a process of its own, for the tests that kill it or trace its
// system calls: saver TARGET SOURCE writes SOURCE's bytes to TARGET as the
// phrase box does (in parts), and says what the save raised, or that its
// folder could not be flushed. "saving" on a
// line of its own marks the moment the save begins.
#include <QtGlobal>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "files/exception.h"
#include "files/textfile.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: saver TARGET SOURCE\n");
        return 2;
    }
    ::signal(SIGXFSZ, SIG_IGN);   // as the program's start-up does
    std::ifstream in(argv[2], std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    std::vector<std::string_view> parts;
    constexpr size_t part = size_t(1) << 20;
    for (size_t at = 0; at < text.size(); at += part)
        parts.push_back(std::string_view(text).substr(at, part));
    std::printf("saving\n");
    std::fflush(stdout);
    try {
        const vcl::SavedFile saved = vcl::writeTextFile(argv[1], vcl::TextParts(parts));
        if (!saved.notFlushed.empty())
            std::printf("saved, folder not flushed: %s\n", saved.notFlushed.c_str());
    } catch (const vcl::Exception &e) {
        std::printf("%s\n", e.what());
        return 1;
    }
    return 0;
}
