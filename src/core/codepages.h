// What the code pages' units (core/encoding.cpp, core/doublebyte.cpp,
// core/unicode.cpp) share. Internal to core.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>

namespace quorvel {

// The code point of the UTF-8 sequence of length bytes at p (1 to 4; a
// surrogate's three bytes too).
inline char32_t codePointOf(const char *p, size_t length)
{
    const auto b = [&](size_t i) { return char32_t(static_cast<unsigned char>(p[i])); };
    switch (length) {
    case 1: return b(0);
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    }
}

// A code page's tables, built at the first use of its number, then kept.
template <typename Page>
const Page &builtOnce(int number)
{
    static std::mutex lock;
    static std::map<int, std::unique_ptr<Page>> built;
    const std::lock_guard<std::mutex> guard(lock);
    std::unique_ptr<Page> &page = built[number];
    if (!page)
        page = std::make_unique<Page>(number);
    return *page;
}

} // namespace quorvel
