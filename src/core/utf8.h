// UTF-8 as the layer's strings hold it: where characters begin, and whether
// bytes are UTF-8 at all. Characters are code points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quorvel {

// A byte that goes on a character begun before it (10xxxxxx).
constexpr bool isUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Whether the eight bytes at p are all ASCII: text is walked a word at a
// time through its ASCII runs.
inline bool isAsciiWord(const char *p)
{
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return (w & 0x8080808080808080ull) == 0;
}

// The first character boundary at or after byte i (s.size() at most): what a
// cut or a measure may end on.
constexpr size_t utf8BoundaryAfter(std::string_view s, size_t i)
{
    while (i < s.size() && isUtf8Continuation(s[i]))
        ++i;
    return i < s.size() ? i : s.size();
}
// Strict UTF-8 over all of s: no overlong form, no surrogate, nothing past
// U+10FFFF, no sequence cut short. At about the speed of a copy, by the
// widest vector instructions the processor has.
bool isValidUtf8(std::string_view s);

// The ways the check can be made: one character at a time, or a block of
// 16 or 32 bytes at a time (x86-64; AVX2 where the processor has it).
// Every way gives the same answer; isValidUtf8 takes the fastest.
enum class Utf8Check { Plain, Sse2, Avx2 };
bool canCheckUtf8(Utf8Check how);
// how must be one canCheckUtf8 allows.
bool isValidUtf8(std::string_view s, Utf8Check how);

} // namespace quorvel
