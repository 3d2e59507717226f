#include "core/utf8.h"

namespace quorvel {

bool isValidUtf8(std::string_view s)
{
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const unsigned c = p[i];
        if (c < 0x80) {
            // Phrase lists are mostly ASCII: 32 bytes at a time through it.
            if (n - i >= 32 && isAsciiWord(s.data() + i) && isAsciiWord(s.data() + i + 8) &&
                isAsciiWord(s.data() + i + 16) && isAsciiWord(s.data() + i + 24))
                i += 32;
            else
                ++i;
            continue;
        }
        // Two bytes (Latin, Greek, Cyrillic, Hebrew, Arabic letters) first.
        if (c >= 0xC2 && c <= 0xDF) {
            if (n - i < 2 || !isUtf8Continuation(char(p[i + 1])))
                return false;
            i += 2;
            continue;
        }
        size_t len;
        unsigned lo = 0x80, hi = 0xBF;   // the range of the second byte
        if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0;               // overlong below U+0800
            else if (c == 0xED)
                hi = 0x9F;               // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90;               // overlong below U+10000
            else if (c == 0xF4)
                hi = 0x8F;               // past U+10FFFF
        } else {
            return false;                // a continuation byte, C0, C1 or F5-FF
        }
        if (n - i < len || p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (size_t k = 2; k < len; ++k)
            if (!isUtf8Continuation(char(p[i + k])))
                return false;
        i += len;
    }
    return true;
}

} // namespace quorvel
