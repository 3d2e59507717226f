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
// U+10FFFF, no sequence cut short.
bool isValidUtf8(std::string_view s);

} // namespace quorvel
