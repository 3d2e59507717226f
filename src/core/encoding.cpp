#include "core/encoding.h"

#include <iconv.h>
#if defined(__GNUC__) && defined(__x86_64__)
#define QUORVEL_X86 1
#include <immintrin.h>
#endif

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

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
};

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// The code point of the UTF-8 character at p (at most 3 bytes, as every
// character of a code page).
char32_t codePoint(const char *p, size_t n)
{
    const auto b = [&](size_t i) { return char32_t(static_cast<unsigned char>(p[i])); };
    if (n == 1)
        return b(0);
    if (n == 2)
        return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
}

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

const CodePage &CodePage::windows(int number)
{
    static std::mutex lock;
    static std::map<int, std::unique_ptr<CodePage>> built;
    const std::lock_guard<std::mutex> guard(lock);
    std::unique_ptr<CodePage> &page = built[number];
    if (!page)
        page = std::make_unique<CodePage>(number);
    return *page;
}

CodePage::CodePage(int number) : codePage(number), fromBmp(new uint8_t[0x10000]())
{
    // Each byte asked of iconv on its own, so that no byte is combined with
    // the next (as glibc does for the Vietnamese and Hebrew tone and vowel
    // marks): one byte is one character, and the text comes back unchanged.
    const std::string name = "WINDOWS-" + std::to_string(number);
    const iconv_t cd = iconv_open("UTF-8", name.c_str());
    for (int byte = 0; byte < 256; ++byte) {
        char utf8[8];
        size_t n = 0;
        if (cd != iconv_t(-1) && byte >= 0x80) {
            char in = char(byte);
            char *inp = &in;
            size_t inLeft = 1;
            char *out = utf8;
            size_t outLeft = sizeof utf8;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            const size_t done = iconv(cd, &inp, &inLeft, &out, &outLeft);
            iconv(cd, nullptr, nullptr, &out, &outLeft);   // what it held back
            n = done == size_t(-1) || inLeft != 0 ? 0 : size_t(out - utf8);
            // One character of the plane, not taken already, or none.
            if (n > 3 || (n > 0 && fromBmp[codePoint(utf8, n)] != 0))
                n = 0;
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
        fromBmp[codePoint(utf8, n)] = uint8_t(byte);
        if (n == 3)
            threeByteSet[size_t(byte & 15)] |= uint8_t(1U << ((byte >> 4) - 8));
    }
    if (cd != iconv_t(-1))
        iconv_close(cd);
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
    const char *p = bytes.data();
    const size_t n = bytes.size();
    const size_t size = decodedSize(bytes);
    // Each character goes in as four bytes and the next one over its spare
    // ones: three bytes of slack at the end.
    std::string text(size + 3, '\0');
    char *out = text.data();
    for (size_t i = 0; i < n;) {
        copyAsciiRun(p, n, i, out);
        for (; i < n && static_cast<unsigned char>(p[i]) >= 0x80; ++i) {
            const Utf8Char &c = toUtf8[static_cast<unsigned char>(p[i])];
            std::memcpy(out, &c, sizeof c);
            out += c.length;
        }
    }
    text.resize(size);
    return text;
}

void CodePage::decodeInPlace(char *text, size_t n, size_t size) const
{
    // From the end: each character lands at or after its byte, so no byte
    // is written over before it is read.
    char *out = text + size;
    size_t i = n;
#if QUORVEL_X86
    // While the text written is 16 bytes or more ahead of what is left to
    // read, whole blocks may be stored: sixteen bytes go out at a time, as
    // far as the last byte past ASCII in them, and that byte's character as
    // four bytes ending where it does. What lands before them is written
    // over by the characters before.
    while (i >= 16 && out - (text + i) >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + i - 16));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out - 16), block);
        const unsigned high = unsigned(_mm_movemask_epi8(block));
        if (high == 0) {
            i -= 16;
            out -= 16;
            continue;
        }
        const size_t ascii = size_t(__builtin_clz(high)) - 16;   // after the last byte past ASCII
        i -= ascii + 1;
        out -= ascii;
        const Utf8Char &c = toUtf8[static_cast<unsigned char>(text[i])];
        uint32_t ending;
        std::memcpy(&ending, &c, sizeof ending);
        ending <<= 8 * (4 - c.length);
        std::memcpy(out - 4, &ending, sizeof ending);
        out -= c.length;
    }
#endif
    while (i > 0) {
        const auto byte = static_cast<unsigned char>(text[--i]);
        const Utf8Char &c = toUtf8[byte];
        for (size_t k = c.length; k-- > 0;)
            *--out = c.bytes[k];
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
        const char32_t c = codePoint(p + i, len);
        const uint8_t byte = fromBmp[c];
        if (byte == 0 && c != 0)
            return std::nullopt;
        *out++ = char(byte);
        i += len;
    }
    bytes.resize(size_t(out - bytes.data()));
    return bytes;
}

namespace {

// writable: fileBytes may be decoded where they lie, in room bytes.
DecodedText decode(std::string_view fileBytes, int eightBitCodePage, char *writable, size_t room)
{
    DecodedText decoded;
    if (quorvel::isValidUtf8(fileBytes)) {
        decoded.encoding.byteOrderMark = fileBytes.starts_with(utf8ByteOrderMark);
        decoded.utf8 = fileBytes.substr(decoded.encoding.byteOrderMark ? utf8ByteOrderMark.size() : 0);
        return decoded;
    }
    decoded.encoding.codePage = eightBitCodePage;
    const CodePage &page = CodePage::windows(eightBitCodePage);
    if (writable) {
        if (const size_t size = page.decodedSize(fileBytes); size <= room) {
            page.decodeInPlace(writable, fileBytes.size(), size);
            decoded.utf8 = std::string_view(writable, size);
            return decoded;
        }
    }
    decoded.converted = page.decode(fileBytes);
    return decoded;
}

} // namespace

DecodedText decodeText(std::string_view fileBytes, int eightBitCodePage)
{
    return decode(fileBytes, eightBitCodePage, nullptr, 0);
}

DecodedText decodeTextInPlace(char *fileBytes, size_t size, size_t room, int eightBitCodePage)
{
    return decode(std::string_view(fileBytes, size), eightBitCodePage, fileBytes, room);
}

EncodedText encodeText(std::string_view text, TextEncoding encoding)
{
    EncodedText encoded;
    if (encoding.codePage != 0) {
        if (std::optional<std::string> bytes = CodePage::windows(encoding.codePage).encode(text)) {
            encoded.encoding = encoding;
            encoded.converted = std::move(*bytes);
            return encoded;
        }
        encoding = TextEncoding{0, true};
    }
    encoded.encoding = encoding;
    encoded.utf8 = text;
    return encoded;
}

} // namespace quorvel
