#include "core/linebreaks.h"

#include <cstdint>
#include <cstring>

namespace quorvel {

namespace {

// The end of the run of bytes from i on that need no look (all above CR);
// eight are tested at a time.
size_t ordinaryRun(const char *p, size_t i, size_t n)
{
    constexpr uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    while (i + 8 <= n) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (((w - ones * ('\r' + 1)) & ~w & highs) != 0)   // some byte is CR or below
            break;
        i += 8;
    }
    while (i < n && static_cast<unsigned char>(p[i]) > '\r')
        ++i;
    return i;
}

// The start of the run of bytes before i that need no look, scanning back.
size_t ordinaryRunBefore(const char *p, size_t i)
{
    constexpr uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    while (i >= 8) {
        uint64_t w;
        std::memcpy(&w, p + i - 8, 8);
        if (((w - ones * ('\r' + 1)) & ~w & highs) != 0)
            break;
        i -= 8;
    }
    while (i > 0 && static_cast<unsigned char>(p[i - 1]) > '\r')
        --i;
    return i;
}

} // namespace

// Every line break (CR LF, lone CR, lone LF) becomes CR LF and the first zero
// byte ends the text, in the block itself. The forward scan finds the zero
// byte and counts the lone breaks; a file of CR LF breaks only is then done.
// Otherwise one pass from the end moves each run of bytes up by the lone
// breaks still before it and writes them as CR LF; it stops at the first
// lone break, before which nothing moves. Returns the text's new size.
size_t normaliseLineBreaks(char *p, size_t n)
{
    size_t i = 0, lone = 0;
    for (;;) {
        i = ordinaryRun(p, i, n);
        if (i == n || p[i] == '\0')
            break;
        if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n')
            i += 2;
        else if (p[i] == '\r' || p[i] == '\n') {
            ++lone;
            ++i;
        } else {
            ++i;
        }
    }
    const size_t end = i, size = end + lone;
    size_t o = size;
    while (lone > 0) {
        const size_t run = ordinaryRunBefore(p, i);
        std::memmove(p + o - (i - run), p + run, i - run);
        o -= i - run;
        i = run;
        const char c = p[i - 1];
        if (c == '\n' && i >= 2 && p[i - 2] == '\r') {
            i -= 2;   // CR LF as it was
        } else if (c == '\n' || c == '\r') {
            i -= 1;   // a lone break; a CR before an LF went with its LF
            --lone;
        } else {
            p[--o] = c;
            --i;
            continue;
        }
        p[--o] = '\n';
        p[--o] = '\r';
    }
    return size;
}

} // namespace quorvel
