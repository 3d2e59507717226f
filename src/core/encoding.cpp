#include "core/encoding.h"

#include <iconv.h>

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

// ASCII is the same bytes in UTF-8 and in every code page: where the eight
// bytes at p + i all are, they are copied to out as they are and both move
// on past them.
bool copiedAsciiWord(const char *p, size_t n, size_t &i, char *&out)
{
    if (i + 8 > n || !quorvel::isAsciiWord(p + i))
        return false;
    std::memcpy(out, p + i, 8);
    out += 8;
    i += 8;
    return true;
}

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
    }
    if (cd != iconv_t(-1))
        iconv_close(cd);
}

std::string CodePage::decode(std::string_view bytes) const
{
    const char *p = bytes.data();
    const size_t n = bytes.size();
    size_t size = 0;
    for (size_t i = 0; i < n;) {
        if (i + 8 <= n && quorvel::isAsciiWord(p + i)) {
            size += 8;
            i += 8;
        } else {
            size += toUtf8[static_cast<unsigned char>(p[i++])].length;
        }
    }
    // Each character goes in as four bytes and the next one over its spare
    // ones: three bytes of slack at the end.
    std::string text(size + 3, '\0');
    char *out = text.data();
    for (size_t i = 0; i < n;) {
        if (!copiedAsciiWord(p, n, i, out)) {
            const Utf8Char &c = toUtf8[static_cast<unsigned char>(p[i++])];
            std::memcpy(out, &c, sizeof c);
            out += c.length;
        }
    }
    text.resize(size);
    return text;
}

std::optional<std::string> CodePage::encode(std::string_view text) const
{
    const char *p = text.data();
    const size_t n = text.size();
    std::string bytes(n, '\0');
    char *out = bytes.data();
    for (size_t i = 0; i < n;) {
        if (copiedAsciiWord(p, n, i, out))
            continue;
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

DecodedText decodeText(std::string_view fileBytes, int eightBitCodePage)
{
    DecodedText decoded;
    if (quorvel::isValidUtf8(fileBytes)) {
        decoded.encoding.byteOrderMark = fileBytes.starts_with(utf8ByteOrderMark);
        decoded.utf8 = fileBytes.substr(decoded.encoding.byteOrderMark ? utf8ByteOrderMark.size() : 0);
        return decoded;
    }
    decoded.encoding.codePage = eightBitCodePage;
    decoded.converted = CodePage::windows(eightBitCodePage).decode(fileBytes);
    return decoded;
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
