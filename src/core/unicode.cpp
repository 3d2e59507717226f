#include "core/unicode.h"

#include "core/codepages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace quorvel {

namespace {

constexpr std::string_view utf32leMark{"\xFF\xFE\0\0", 4}, utf32beMark{"\0\0\xFE\xFF", 4};
constexpr std::string_view utf16leMark{"\xFF\xFE"}, utf16beMark{"\xFE\xFF"};

std::string_view markOf(TextEncoding e)
{
    switch (e.codePage) {
    case utf16le: return utf16leMark;
    case utf16be: return utf16beMark;
    case utf32le: return utf32leMark;
    default: return utf32beMark;
    }
}

size_t unitSize(int codePage) { return codePage == utf16le || codePage == utf16be ? 2 : 4; }
bool bigEndian(int codePage) { return codePage == utf16be || codePage == utf32be; }

char32_t unitAt(const unsigned char *p, size_t size, bool big)
{
    char32_t u = 0;
    for (size_t k = 0; k < size; ++k)
        u |= char32_t(p[big ? size - 1 - k : k]) << (8 * k);
    return u;
}

void putUnit(std::string &out, char32_t u, size_t size, bool big)
{
    for (size_t k = 0; k < size; ++k)
        out += char((u >> (8 * (big ? size - 1 - k : k))) & 0xFF);
}

// A character's UTF-8; a surrogate as the same three bytes (which UTF-8
// itself never holds), so that a lone one goes back as it came.
void putUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

bool isSurrogate(char32_t u) { return u >= 0xD800 && u < 0xE000; }

// A unit a text file holds: not a control character but tab and line
// breaks, not a non-character.
bool textUnit(char32_t u) { return (u >= 0x20 || u == '\t' || u == '\n' || u == '\r') && u != 0xFFFE && u != 0xFFFF; }

} // namespace

std::optional<TextEncoding> wideEncodingOf(std::string_view fileBytes)
{
    if (fileBytes.starts_with(utf32leMark))
        return TextEncoding{utf32le, true};
    if (fileBytes.starts_with(utf32beMark))
        return TextEncoding{utf32be, true};
    if (fileBytes.starts_with(utf16leMark))
        return TextEncoding{utf16le, true};
    if (fileBytes.starts_with(utf16beMark))
        return TextEncoding{utf16be, true};
    // Without a mark: the first 64 KiB tell. Text with runs of ASCII (its
    // spaces and line breaks at least) in UTF-16 has the high byte of those
    // units zero, a quarter of them or more; a zero low byte is rare
    // (U+0100, U+4E00), so the zeros of one side must far outnumber the
    // other's. Every unit must be text, so a binary file is not taken for
    // one, nor a short 8-bit text with a zero byte in it.
    const size_t n = std::min<size_t>(fileBytes.size(), 64 * 1024) & ~size_t(1);
    if (n < 2 || fileBytes.size() % 2 != 0)
        return std::nullopt;
    const auto *p = reinterpret_cast<const unsigned char *>(fileBytes.data());
    size_t zeroEven = 0, zeroOdd = 0;
    for (size_t i = 0; i < n; i += 2) {
        zeroEven += p[i] == 0;
        zeroOdd += p[i + 1] == 0;
    }
    const size_t units = n / 2;
    const auto side = [&](size_t zeros, size_t other) { return zeros * 4 >= units && zeros >= 2 && other * 8 <= zeros; };
    const int codePage = side(zeroOdd, zeroEven) ? utf16le : side(zeroEven, zeroOdd) ? utf16be : 0;
    if (codePage == 0)
        return std::nullopt;
    const bool big = codePage == utf16be;
    for (size_t i = 0; i < n; i += 2) {
        const char32_t u = unitAt(p + i, 2, big);
        if (!textUnit(u))
            return std::nullopt;
        if (u >= 0xD800 && u < 0xDC00) {
            // A high surrogate and its low one; a pair cut at the sample's
            // end counts as one.
            if (i + 2 < n && (unitAt(p + i + 2, 2, big) < 0xDC00 || unitAt(p + i + 2, 2, big) >= 0xE000))
                return std::nullopt;
            i += 2;
        } else if (u >= 0xDC00 && u < 0xE000) {
            return std::nullopt;
        }
    }
    return TextEncoding{codePage, false};
}

WideText decodeWide(std::string_view fileBytes, TextEncoding encoding)
{
    WideText text;
    const auto *p = reinterpret_cast<const unsigned char *>(fileBytes.data());
    const size_t n = fileBytes.size();
    const size_t size = unitSize(encoding.codePage);
    const bool big = bigEndian(encoding.codePage);
    size_t i = encoding.byteOrderMark && fileBytes.starts_with(markOf(encoding)) ? size : 0;
    text.utf8.reserve((n - i) / size * 3 / (size == 2 ? 2 : 3) + 8);
    bool kept = false;
    const auto keep = [&](size_t from, size_t count) {
        for (size_t k = 0; k < count; ++k)
            appendKeptByte(text.utf8, p[from + k]);
        kept = true;
    };
    while (i + size <= n) {
        // Runs of ASCII, four units at a time (Latin lists are mostly
        // ASCII): each unit's high byte zero and its low one below 0x80.
        if (size == 2 && i + 8 <= n) {
            uint64_t w;
            std::memcpy(&w, p + i, 8);
            if ((w & (big ? 0x80FF80FF80FF80FFull : 0xFF80FF80FF80FF80ull)) == 0) {
                const size_t low = big ? 1 : 0;
                const char four[4] = {char(p[i + low]), char(p[i + 2 + low]), char(p[i + 4 + low]),
                                      char(p[i + 6 + low])};
                // A zero unit ends the text: the unit loop finds it.
                if (four[0] && four[1] && four[2] && four[3]) {
                    text.utf8.append(four, 4);
                    i += 8;
                    continue;
                }
            }
        }
        char32_t u = unitAt(p + i, size, big);
        size_t used = size;
        if (size == 2 && u >= 0xD800 && u < 0xDC00 && i + 4 <= n) {
            const char32_t low = unitAt(p + i + 2, 2, big);
            if (low >= 0xDC00 && low < 0xE000) {
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                used = 4;
            }
        }
        if (u == 0) {
            text.zeroAt = i;
            return text;
        }
        if (u > 0x10FFFF) {
            keep(i, size);
        } else {
            // A lone surrogate goes in as its own three bytes; it reads back
            // as the same unit.
            putUtf8(text.utf8, u);
            kept = kept || isSurrogate(u);
        }
        i += used;
    }
    if (i < n)
        keep(i, n - i);   // an odd byte or three at the end
    // What was kept must come back as it was, not as part of a character.
    if (kept)
        text.exact = encodeWide(text.utf8, TextEncoding{encoding.codePage, false}) ==
                     fileBytes.substr(encoding.byteOrderMark && fileBytes.starts_with(markOf(encoding)) ? size : 0);
    return text;
}

std::string encodeWide(std::string_view text, TextEncoding encoding)
{
    const size_t size = unitSize(encoding.codePage);
    const bool big = bigEndian(encoding.codePage);
    std::string out;
    out.reserve(text.size() * size + 4);
    if (encoding.byteOrderMark)
        out += markOf(encoding);
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const Utf8Unit unit = utf8UnitAt(text, i);
        if (unit.kept) {
            out += char(unit.byte);
            i += unit.length;
            continue;
        }
        // A character, or the three bytes of a lone surrogate.
        char32_t c = codePointOf(text.data() + i, unit.length);
        if (size == 2 && c >= 0x10000) {
            c -= 0x10000;
            putUnit(out, 0xD800 + (c >> 10), 2, big);
            putUnit(out, 0xDC00 + (c & 0x3FF), 2, big);
        } else {
            putUnit(out, c, size, big);
        }
        i += unit.length;
    }
    return out;
}

} // namespace quorvel
