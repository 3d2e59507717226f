// A save in a process of its own, for the tests that kill it or trace its
// system calls: saver TARGET SOURCE writes SOURCE's bytes to TARGET as the
// phrase box does (in parts), and says what the save raised, or that its
// folder could not be flushed. "saving" on a line of its own marks the
// moment the save begins. saver --draft SOURCE keeps SOURCE's bytes as a
// window's draft of a list of "list.txt" instead, and lets go of it as a
// window gone without its question would.
#include <QtGlobal>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "files/drafts.h"
#include "files/exception.h"
#include "files/textfile.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: saver TARGET SOURCE, or saver --draft SOURCE\n");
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
    if (std::string_view(argv[1]) == "--draft") {
        vcl::DraftFile draft;
        const std::string why = draft.keep({text, "list.txt", {1252, false}, 1700000000, {}});
        std::printf("%s\n", why.c_str());
        std::fflush(stdout);
        // Still running, its draft its own, until the test lets it go on.
        ::raise(SIGSTOP);
        return why.empty() ? 0 : 1;
    }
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
