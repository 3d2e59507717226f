// The converter (core/converter.h) on iconv, as glibc and every POSIX
// system have it.
#include "core/converter.h"

#include <iconv.h>

#include <map>
#include <mutex>

namespace quorvel::converter {

namespace {

// iconv's name of a Windows code page.
std::string iconvName(int codePage)
{
    switch (codePage) {
    case 874:
    case 932:
    case 936:
    case 949:
    case 950:
        return "CP" + std::to_string(codePage);
    default:
        return "WINDOWS-" + std::to_string(codePage);
    }
}

// One descriptor per direction and code page, opened at the first use; the
// tables are built once, so they are never closed.
iconv_t descriptor(int codePage, bool toUnicode)
{
    static std::mutex lock;
    static std::map<std::pair<int, bool>, iconv_t> open;
    const std::lock_guard<std::mutex> guard(lock);
    auto found = open.find({codePage, toUnicode});
    if (found == open.end()) {
        const std::string name = iconvName(codePage);
        found = open.emplace(std::pair(codePage, toUnicode),
                             toUnicode ? iconv_open("UTF-8", name.c_str()) : iconv_open(name.c_str(), "UTF-8"))
                    .first;
    }
    return found->second;
}

// All of in converted, or nothing; exactly, when asked (glibc counts the
// characters it could only replace).
std::string convert(iconv_t cd, std::string_view in, bool exactly)
{
    if (cd == iconv_t(-1) || in.empty())
        return {};
    std::string buffer(in);
    char *inp = buffer.data();
    size_t inLeft = buffer.size();
    char out[16];
    char *outp = out;
    size_t outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const size_t done = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    // What a stateful converter still holds back (glibc's tone and vowel
    // marks of 1255 and 1258).
    const size_t flushed = iconv(cd, nullptr, nullptr, &outp, &outLeft);
    if (done == size_t(-1) || (exactly && done != 0) || flushed == size_t(-1) || inLeft != 0)
        return {};
    return std::string(out, size_t(outp - out));
}

} // namespace

bool knows(int codePage) { return descriptor(codePage, true) != iconv_t(-1); }

std::string toUtf8(int codePage, std::string_view bytes) { return convert(descriptor(codePage, true), bytes, false); }

std::string fromUtf8(int codePage, std::string_view character)
{
    return convert(descriptor(codePage, false), character, true);
}

} // namespace quorvel::converter
