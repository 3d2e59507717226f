#include "core/encoding.h"

#if defined(__GNUC__) && defined(__x86_64__)
#define QUORVEL_X86 1
#include <immintrin.h>
#endif

#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

#include "core/codepages.h"
#include "core/converter.h"
#include "core/pieces.h"
#include "core/unicode.h"
#include "core/utf8.h"

namespace quorvel {

namespace {

// The languages whose Windows 8-bit code page is not 1252 (ISO 639 codes).
struct LanguageCodePage {
    std::string_view language;
    int codePage;
};
constexpr LanguageCodePage languages[] = {
    // Central European
    {"cs", 1250}, {"pl", 1250}, {"hu", 1250}, {"sk", 1250}, {"sl", 1250}, {"hr", 1250},
    {"bs", 1250}, {"ro", 1250}, {"sq", 1250}, {"sh", 1250}, {"tk", 1250},
    // Cyrillic
    {"ru", 1251}, {"uk", 1251}, {"be", 1251}, {"bg", 1251}, {"mk", 1251}, {"sr", 1251},
    {"kk", 1251}, {"ky", 1251}, {"tt", 1251}, {"mn", 1251}, {"ba", 1251}, {"sah", 1251},
    {"tg", 1251}, {"cv", 1251},
    // Greek, Turkish (and the Turkic languages written in Latin letters)
    {"el", 1253}, {"tr", 1254}, {"az", 1254}, {"uz", 1254},
    // Hebrew, Arabic script
    {"he", 1255}, {"iw", 1255}, {"yi", 1255},
    {"ar", 1256}, {"fa", 1256}, {"ur", 1256}, {"ug", 1256}, {"ps", 1256}, {"sd", 1256}, {"ckb", 1256},
    // Baltic, Vietnamese
    {"et", 1257}, {"lv", 1257}, {"lt", 1257}, {"vi", 1258},
    // Thai, Japanese, Korean; Chinese (Simplified unless the territory
    // writes Traditional, below)
    {"th", 874}, {"ja", 932}, {"ko", 949}, {"zh", 936},
};

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// ASCII is the same bytes in UTF-8 and in every code page: the run of it at
// p + i goes to out as it is, and both move on past it. Sixteen bytes are
// stored at a time whatever the run's length, so out must have room for 16
// wherever 16 bytes of p are left: so it has when the output is never
// shorter than what is left of p (decode), or sits in a buffer of p's size
// never ahead of p (encode).
void copyAsciiRun(const char *p, size_t n, size_t &i, char *&out)
{
#if QUORVEL_X86
    while (i + 16 <= n) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), block);
        const unsigned high = unsigned(_mm_movemask_epi8(block));
        const size_t run = high ? size_t(__builtin_ctz(high)) : 16;
        i += run;
        out += run;
        if (high)
            return;
    }
#endif
    for (; i + 8 <= n && quorvel::isAsciiWord(p + i); i += 8, out += 8)
        std::memcpy(out, p + i, 8);
    while (i < n && static_cast<unsigned char>(p[i]) < 0x80)
        *out++ = p[i++];
}

#if QUORVEL_X86
// The UTF-8 length of the bytes before i, 32 at a time: one byte each, one
// more for each past ASCII, and one more again for each in threeByteSet
// (CodePage), found by its two nibbles. Leaves i where it stopped.
__attribute__((target("avx2,popcnt"))) size_t decodedSizeAvx2(const unsigned char *p, size_t n,
                                                              const uint8_t *threeByteSet, size_t &i)
{
    const __m256i byLow = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(threeByteSet)));
    // The bit of each high nibble in an entry of byLow, none below 8.
    const __m256i byHigh = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 32, 64, char(128), 0, 0, 0, 0, 0,
                                            0, 0, 0, 1, 2, 4, 8, 16, 32, 64, char(128));
    const __m256i nibble = _mm256_set1_epi8(0x0F), zero = _mm256_setzero_si256();
    size_t size = 0;
    for (i = 0; i + 32 <= n; i += 32) {
        const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i));
        const __m256i low = _mm256_and_si256(block, nibble);
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(block, 4), nibble);
        const __m256i three = _mm256_and_si256(_mm256_shuffle_epi8(byLow, low), _mm256_shuffle_epi8(byHigh, high));
        const auto past = unsigned(_mm256_movemask_epi8(block));
        const auto notThree = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(three, zero)));
        size += 32 + size_t(__builtin_popcount(past)) + 32 - size_t(__builtin_popcount(notThree));
    }
    return size;
}
#endif

} // namespace

const NamedEncoding readEncodings[19] = {
    {{utf8, false}, "UTF-8"},
    {{utf16le, true}, "UTF-16 LE"},
    {{utf16be, true}, "UTF-16 BE"},
    {{utf32le, true}, "UTF-32 LE"},
    {{utf32be, true}, "UTF-32 BE"},
    {{1252, false}, "Western (Windows-1252)"},
    {{1250, false}, "Central European (Windows-1250)"},
    {{1251, false}, "Cyrillic (Windows-1251)"},
    {{1253, false}, "Greek (Windows-1253)"},
    {{1254, false}, "Turkish (Windows-1254)"},
    {{1255, false}, "Hebrew (Windows-1255)"},
    {{1256, false}, "Arabic (Windows-1256)"},
    {{1257, false}, "Baltic (Windows-1257)"},
    {{1258, false}, "Vietnamese (Windows-1258)"},
    {{874, false}, "Thai (Windows-874)"},
    {{932, false}, "Japanese (Shift-JIS, 932)"},
    {{936, false}, "Chinese Simplified (GBK, 936)"},
    {{949, false}, "Korean (949)"},
    {{950, false}, "Chinese Traditional (Big5, 950)"},
};

void appendKeptByte(std::string &out, unsigned char byte)
{
    if (byte >= 0x80) {
        out += char(byte);
    } else {
        out += char(0xC0 | (byte >> 6));
        out += char(0x80 | (byte & 0x3F));
    }
}

Utf8Unit utf8UnitAt(std::string_view text, size_t i)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const size_t left = text.size() - i;
    const unsigned c = p[i];
    const Utf8Unit stray{1, true, static_cast<unsigned char>(c), false};
    if (c < 0x80)
        return {1, false, 0, false};
    if (c == 0xC0 || c == 0xC1)
        return left >= 2 && isUtf8Continuation(char(p[i + 1]))
                   ? Utf8Unit{2, true, static_cast<unsigned char>(((c & 1) << 6) | (p[i + 1] & 0x3F)), false}
                   : stray;
    size_t len;
    unsigned lo = 0x80, hi = 0xBF;   // the range of the second byte
    bool surrogate = false;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0)
            lo = 0xA0;
        surrogate = c == 0xED && left >= 2 && p[i + 1] >= 0xA0;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
    } else {
        return stray;
    }
    if (left < len || p[i + 1] < lo || p[i + 1] > hi)
        return stray;
    for (size_t k = 2; k < len; ++k)
        if (!isUtf8Continuation(char(p[i + k])))
            return stray;
    return {len, false, 0, surrogate};
}

int codePageOfLocale(std::string_view locale)
{
    // language[_territory][.codeset][@modifier]
    const size_t end = locale.find_first_of("_.@");
    std::string language;
    for (const char c : locale.substr(0, end))
        language += lower(c);
    const size_t at = locale.find('@');
    const std::string_view modifier = at == std::string_view::npos ? std::string_view() : locale.substr(at + 1);
    // The languages written in either alphabet.
    if (modifier == "latin" && language == "sr")
        return 1250;
    if (modifier == "cyrillic" && (language == "uz" || language == "az"))
        return 1251;
    if (language == "zh") {
        const std::string_view territory = end < locale.size() && locale[end] == '_' ? locale.substr(end + 1, 2) : "";
        if (territory == "TW" || territory == "HK" || territory == "MO")
            return 950;
    }
    for (const LanguageCodePage &l : languages)
        if (l.language == language)
            return l.codePage;
    return 1252;
}

int userCodePage()
{
    for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char *value = std::getenv(variable); value && *value)
            return codePageOfLocale(value);
    return codePageOfLocale("C");
}

const CodePage &CodePage::windows(int number) { return builtOnce<CodePage>(number); }

CodePage::CodePage(int number) : codePage(number), fromBmp(new uint8_t[0x10000]())
{
    // Each byte asked of the converter on its own, so that no byte is
    // combined with the next (as glibc does for the Vietnamese and Hebrew
    // tone and vowel marks): one byte is one character, and the text comes
    // back unchanged.
    for (int byte = 0; byte < 256; ++byte) {
        char utf8[8];
        size_t n = 0;
        if (byte >= 0x80) {
            const std::string c = converter::toUtf8(number, std::string(1, char(byte)));
            n = c.size();
            // One character of the plane, not taken already, or none.
            if (n > 3 || (n > 0 && fromBmp[codePointOf(c.data(), n)] != 0))
                n = 0;
            std::memcpy(utf8, c.data(), n);
        }
        if (n == 0) {
            // ASCII, or undefined: the character of the same number.
            if (byte < 0x80) {
                utf8[0] = char(byte);
                n = 1;
            } else {
                utf8[0] = char(0xC0 | (byte >> 6));
                utf8[1] = char(0x80 | (byte & 0x3F));
                n = 2;
            }
        }
        Utf8Char &c = toUtf8[size_t(byte)];
        std::memcpy(c.bytes, utf8, n);
        c.length = uint8_t(n);
        fromBmp[codePointOf(utf8, n)] = uint8_t(byte);
        if (n == 3)
            threeByteSet[size_t(byte & 15)] |= uint8_t(1U << ((byte >> 4) - 8));
    }
}

size_t CodePage::decodedSize(std::string_view bytes) const
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const size_t n = bytes.size();
    size_t size = 0, i = 0;
#if QUORVEL_X86
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt"))
        size = decodedSizeAvx2(p, n, threeByteSet.data(), i);
#endif
    // Every byte's length from the table, ASCII's too: a test for ASCII
    // would go either way every few bytes in text with accents.
    for (; i < n; ++i)
        size += toUtf8[p[i]].length;
    return size;
}

std::string CodePage::decode(std::string_view bytes) const
{
    // Each byte is a character of its own, so a large text is cut anywhere
    // into pieces, decoded on several threads at once: first how long each
    // piece's text is, then each into its place.
    const size_t pieces = piecesFor(bytes.size(), size_t(1) << 20);
    if (pieces == 1) {
        std::string text(decodedSize(bytes), '\0');
        decodeInto(bytes, text.data());
        return text;
    }
    const std::vector<size_t> cuts = cutsOf(bytes.size(), pieces, [](size_t) { return true; });
    const auto piece = [&](size_t k) { return bytes.substr(cuts[k], cuts[k + 1] - cuts[k]); };
    std::vector<size_t> at(pieces + 1);
    onEachPiece(pieces, [&](size_t k) { at[k + 1] = decodedSize(piece(k)); });
    std::partial_sum(at.begin(), at.end(), at.begin());
    std::string text(at.back(), '\0');
    onEachPiece(pieces, [&](size_t k) { decodeInto(piece(k), text.data() + at[k]); });
    return text;
}

void CodePage::decodeInto(std::string_view bytes, char *out) const
{
    const char *p = bytes.data();
    const size_t n = bytes.size();
    size_t i = 0;
#if QUORVEL_X86
    // 16 bytes at a time, with no branch for each change between ASCII and
    // not, which in accented text comes every few bytes: the ASCII from each
    // byte past it to the next is stored 16 bytes at once, written over from
    // the next byte's place, and each character as four bytes, the spare
    // ones written over by the next. With 32 bytes or more left, that never
    // writes past the text's end (each takes a byte at least).
    while (i + 32 <= n) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        unsigned high = unsigned(_mm_movemask_epi8(block));
        size_t from = 0;
        while (high != 0) {
            const auto k = size_t(__builtin_ctz(high));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + from)));
            out += k - from;
            const Utf8Char &c = toUtf8[static_cast<unsigned char>(p[i + k])];
            std::memcpy(out, &c, sizeof c);
            out += c.length;
            from = k + 1;
            high &= high - 1;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + from)));
        out += 16 - from;
        i += 16;
    }
#endif
    // The rest exactly: another piece's text may follow at once.
    while (i < n) {
        copyAsciiRun(p, n, i, out);
        for (; i < n && static_cast<unsigned char>(p[i]) >= 0x80; ++i) {
            const Utf8Char &c = toUtf8[static_cast<unsigned char>(p[i])];
            std::memcpy(out, c.bytes, c.length);
            out += c.length;
        }
    }
}

std::optional<std::string> CodePage::encode(std::string_view text) const
{
    const char *p = text.data();
    const size_t n = text.size();
    std::string bytes(n, '\0');
    char *out = bytes.data();
    for (size_t i = 0; i < n;) {
        copyAsciiRun(p, n, i, out);
        if (i == n)
            break;
        const auto lead = static_cast<unsigned char>(p[i]);
        const size_t len = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3 : 0;
        if (len == 0 || n - i < len)
            return std::nullopt;   // beyond the plane, or not UTF-8
        for (size_t k = 1; k < len; ++k)
            if (!quorvel::isUtf8Continuation(p[i + k]))
                return std::nullopt;
        const char32_t c = codePointOf(p + i, len);
        const uint8_t byte = fromBmp[c];
        if (byte == 0 && c != 0)
            return std::nullopt;
        *out++ = char(byte);
        i += len;
    }
    bytes.resize(size_t(out - bytes.data()));
    return bytes;
}

DecodedText decodeText(std::string_view fileBytes, int eightBitCodePage)
{
    if (readsAsUtf8(fileBytes))
        return *decodeTextAs(fileBytes, TextEncoding{utf8, true});
    return decodeInCodePage(fileBytes, eightBitCodePage);
}

bool readsAsUtf8(std::string_view fileBytes) { return quorvel::isValidUtf8(fileBytes) || isMostlyUtf8(fileBytes); }

DecodedText decodeInCodePage(std::string_view fileBytes, int eightBitCodePage)
{
    if (std::optional<DecodedText> decoded = decodeTextAs(fileBytes, TextEncoding{eightBitCodePage, false}))
        return std::move(*decoded);
    return *decodeTextAs(fileBytes, TextEncoding{1252, false});
}

std::optional<DecodedText> decodeTextAs(std::string_view fileBytes, TextEncoding encoding)
{
    DecodedText decoded;
    decoded.encoding.codePage = encoding.codePage;
    if (encoding.codePage == utf8) {
        // The bytes as they are: stray ones are kept as themselves.
        decoded.encoding.byteOrderMark = fileBytes.starts_with(utf8ByteOrderMark);
        decoded.asIs = fileBytes.substr(decoded.encoding.byteOrderMark ? utf8ByteOrderMark.size() : 0);
        return decoded;
    }
    if (isDoubleByte(encoding.codePage)) {
        DoubleByteCodePage::Decoded text = DoubleByteCodePage::windows(encoding.codePage).decode(fileBytes);
        if (!text.exact)
            return std::nullopt;
        decoded.converted = std::move(text.text);
        return decoded;
    }
    decoded.converted = CodePage::windows(encoding.codePage).decode(fileBytes);
    return decoded;
}

bool isMostlyUtf8(std::string_view bytes)
{
    // Text in a code page almost never holds a valid UTF-8 sequence of two
    // bytes or more (a lead byte, 0xC2-0xF4, followed by the right number of
    // bytes 0x80-0xBF), and has a stray byte wherever it is not ASCII; a
    // UTF-8 text with a stray byte has it among many sequences.
    size_t sequences = 0, strays = 0;
    for (size_t i = 0; i < bytes.size();) {
        // An 8-bit file is told in its first lines: its strays outnumber
        // what UTF-8 allows as soon as there are a few.
        if (strays >= 16 && strays * mostlyUtf8Sequences > sequences)
            return false;
        if (i + 8 <= bytes.size() && quorvel::isAsciiWord(bytes.data() + i)) {
            i += 8;
            continue;
        }
        const Utf8Unit unit = utf8UnitAt(bytes, i);
        if (unit.kept || unit.surrogate)
            ++strays;
        else if (unit.length > 1)
            ++sequences;
        i += unit.kept ? 1 : unit.length;
    }
    return sequences >= mostlyUtf8Sequences * strays;
}

namespace {

enum class Script { none, latin, greek, cyrillic, hebrew, arabic, thai, cjk, hangul, other };

struct Letter {
    Script script;
    bool letter;   // a letter (or a mark on one), not a symbol
    bool upper, lower;
};

Letter classify(char32_t c)
{
    if (c < 0x80) {
        const bool up = c >= 'A' && c <= 'Z', low = c >= 'a' && c <= 'z';
        return {up || low ? Script::latin : Script::none, up || low, up, low};
    }
    if (c >= 0xC0 && c <= 0x17F && c != 0xD7 && c != 0xF7) {
        // Latin-1's capitals, then its small letters; Latin Extended-A's
        // alternate, a capital first but from U+0139 to U+0148 and from
        // U+0179 on, where a small letter is.
        const bool shifted = (c >= 0x139 && c <= 0x148) || c >= 0x179;
        const bool up = c < 0x100 ? c < 0xDF : (c % 2 == 0) != shifted;
        return {Script::latin, true, up, !up && c != 0x138 && c != 0x149};
    }
    if (c >= 0x180 && c <= 0x24F)
        return {Script::latin, true, false, false};
    if (c >= 0x1E00 && c <= 0x1EFF)
        return {Script::latin, true, c % 2 == 0, c % 2 == 1};
    if (c >= 0x300 && c <= 0x36F)
        return {Script::none, true, false, false};   // a combining mark
    if (c >= 0x370 && c <= 0x3FF)
        return {Script::greek, true, c >= 0x386 && c <= 0x3AB, c >= 0x3AC && c <= 0x3CE};
    if (c >= 0x400 && c <= 0x4FF)
        return {Script::cyrillic, true, c < 0x430 && !(c >= 0x450 && c < 0x460), c >= 0x430 && c < 0x460};
    if (c >= 0x590 && c <= 0x5FF)
        return {Script::hebrew, c >= 0x5B0, false, false};
    if ((c >= 0x600 && c <= 0x6FF) || (c >= 0xFB50 && c <= 0xFEFF))
        return {Script::arabic, true, false, false};
    if (c >= 0xE00 && c <= 0xE7F)
        return {Script::thai, true, false, false};
    if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
        (c >= 0xFF66 && c <= 0xFF9F) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF5E))
        return {Script::cjk, true, false, false};
    if ((c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F))
        return {Script::hangul, true, false, false};
    return {Script::other, false, false, false};
}

} // namespace

Oddness oddness(std::string_view utf8)
{
    Oddness result;
    // The word being read.
    bool beyondAscii = false, odd = false, lowerSeen = false, symbolAfterLetter = false;
    Script script = Script::none;
    size_t letters = 0, latinBeyond = 0;
    const auto endWord = [&] {
        if (beyondAscii) {
            ++result.words;
            if (letters >= 3 && script == Script::latin && latinBeyond * 10 > letters * 7)
                odd = true;
            result.odd += odd;
        }
        beyondAscii = odd = lowerSeen = symbolAfterLetter = false;
        script = Script::none;
        letters = latinBeyond = 0;
    };
    for (size_t i = 0; i < utf8.size();) {
        const Utf8Unit unit = utf8UnitAt(utf8, i);
        if (unit.kept || unit.surrogate) {
            beyondAscii = odd = true;
            i += unit.kept ? unit.length : 3;
            continue;
        }
        const char32_t c = codePointOf(utf8.data() + i, unit.length);
        i += unit.length;
        if (c < 0x80 && !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '\'')) {
            endWord();
            continue;
        }
        const Letter l = classify(c);
        if (c >= 0x80)
            beyondAscii = true;
        if (c >= 0x80 && c < 0xA0)
            odd = true;   // a C1 control: a byte the code page leaves undefined
        if (!l.letter) {
            if (c >= 0x80)
                symbolAfterLetter = letters > 0;
            continue;
        }
        if (symbolAfterLetter)
            odd = true;
        if (l.script != Script::none) {
            if (script != Script::none && l.script != script)
                odd = true;
            script = l.script;
        }
        ++letters;
        latinBeyond += l.script == Script::latin && c >= 0x80;
        if (l.upper && lowerSeen)
            odd = true;
        lowerSeen = lowerSeen || l.lower;
    }
    endWord();
    return result;
}

EncodedText encodeText(std::string_view text, TextEncoding encoding)
{
    EncodedText encoded;
    if (isWide(encoding.codePage)) {
        encoded.encoding = encoding;
        encoded.converted = encodeWide(text, encoding);
        return encoded;
    }
    if (encoding.codePage != utf8) {
        std::optional<std::string> bytes = isDoubleByte(encoding.codePage)
                                               ? DoubleByteCodePage::windows(encoding.codePage).encode(text)
                                               : CodePage::windows(encoding.codePage).encode(text);
        if (bytes) {
            encoded.encoding = encoding;
            encoded.converted = std::move(*bytes);
            return encoded;
        }
        encoding = TextEncoding{utf8, true};
    }
    encoded.encoding = encoding;
    encoded.asIs = text;
    return encoded;
}

} // namespace quorvel
