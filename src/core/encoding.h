// How a phrase list is stored in its file: decided once, on the file's bytes
// as read (or chosen by the user), and kept for the save. Text inside the
// program is UTF-8. A file is UTF-16 or UTF-32 by its mark or its zero bytes
// (core/unicode.h), UTF-8 when it is (a few stray bytes allowed), and
// otherwise text in a Windows code page: the user's language's where the
// bytes read as text there, else what a detector finds. Knows no widget.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// Windows' numbers for the encodings, 0 for UTF-8.
inline constexpr int utf8 = 0, utf16le = 1200, utf16be = 1201, utf32le = 12000, utf32be = 12001;

struct TextEncoding {
    // utf8, a UTF-16 or UTF-32 one, or a Windows code page: 874 (Thai), 932
    // (Japanese), 936 (Simplified Chinese), 949 (Korean), 950 (Traditional
    // Chinese), 1250-1258.
    int codePage = utf8;
    // A file that began with a byte-order mark gets it back on a save.
    bool byteOrderMark = false;
    friend bool operator==(const TextEncoding &, const TextEncoding &) = default;
};

inline constexpr std::string_view utf8ByteOrderMark{"\xEF\xBB\xBF"};

constexpr bool isWide(int codePage)
{
    return codePage == utf16le || codePage == utf16be || codePage == utf32le || codePage == utf32be;
}
// The code pages of two bytes to a character (and one for ASCII).
constexpr bool isDoubleByte(int codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

// Every encoding a list is read in, in the order a menu offers them, with
// the name it shows; with the byte-order mark a new file in it gets (a file
// read keeps its own).
struct NamedEncoding {
    TextEncoding encoding;
    std::string_view name;
};
extern const NamedEncoding readEncodings[19];

// A byte that its encoding cannot read (a stray byte in UTF-8, an undefined
// double-byte pair's lead, a UTF-16 unit that is no character) is kept in
// the list's text as itself, where it is not UTF-8 either, and written back
// as itself: the box shows it as the byte, no typed word (always UTF-8)
// matches it. A byte below 0x80 would read as ASCII, so it is kept as the
// two-byte overlong form of itself (0xC0 or 0xC1, then 0x80-0xBF), which
// UTF-8 never holds either; only UTF-16 and UTF-32 have such bytes.
void appendKeptByte(std::string &out, unsigned char byte);
// What starts at text[i]: a UTF-8 character (or a surrogate's three bytes,
// which UTF-16 keeps so), or a kept byte, and how many bytes it takes.
struct Utf8Unit {
    size_t length;
    bool kept;
    unsigned char byte;   // a kept one's
    bool surrogate;
};
Utf8Unit utf8UnitAt(std::string_view text, size_t i);

// The Windows code page of a locale's language ("ru_RU.UTF-8" -> 1251,
// "sr_RS@latin" -> 1250, "ja_JP" -> 932, "zh_TW" -> 950); 1252 for any
// language without one of its own.
int codePageOfLocale(std::string_view locale);
// The user's: the locale that LC_ALL, LC_CTYPE or LANG names, the first one
// set, as the system picks the character type's locale. The names are read,
// not looked up: a language whose locale is not installed still counts.
int userCodePage();

// A Windows 8-bit code page, its characters as the system's iconv knows
// them. Every byte value is one character and back: a byte the code page
// leaves undefined stands for the character of the same number (0x81 for
// U+0081, a C1 control), so any bytes decode and encode back unchanged.
class CodePage {
public:
    // Built at the first use of each number, then kept.
    static const CodePage &windows(int number);

    int number() const { return codePage; }
    // The bytes as UTF-8.
    std::string decode(std::string_view bytes) const;
    // How many bytes of UTF-8 they become.
    size_t decodedSize(std::string_view bytes) const;
    // UTF-8 text as bytes of this code page; none when it holds a character
    // the code page has no byte for.
    std::optional<std::string> encode(std::string_view text) const;

    explicit CodePage(int number);

    // A byte's character: up to three bytes of UTF-8, copied as four.
    struct Utf8Char {
        char bytes[3];
        uint8_t length;
    };

private:
    // Writes exactly decodedSize(bytes) bytes.
    void decodeInto(std::string_view bytes, char *out) const;

    int codePage;
    std::array<Utf8Char, 256> toUtf8{};
    // The bytes whose characters take three bytes of UTF-8, as a bit set
    // split by nibbles: bit h - 8 of entry l is set for byte h * 16 + l (all
    // such bytes are past ASCII, so h is 8 to 15), for a lookup of 16 or 32
    // bytes at once.
    std::array<uint8_t, 16> threeByteSet{};
    // The byte of each character of the Basic Multilingual Plane, 0 for none
    // (U+0000 alone is byte 0); a code page has no character beyond it.
    std::unique_ptr<uint8_t[]> fromBmp;
};

// A Windows double-byte code page (932, 936, 949, 950), its characters as
// the system's converter knows them, in tables built at its first use. A
// byte that starts no character, or a pair the code page leaves undefined
// or writes another way, is kept (appendKeptByte): the text goes back to
// the same bytes.
class DoubleByteCodePage {
public:
    static const DoubleByteCodePage &windows(int number);
    explicit DoubleByteCodePage(int number);

    struct Decoded {
        std::string text;
        // Whether it comes back byte for byte: false where kept bytes would
        // read back as a character.
        bool exact = true;
        // How many bytes were kept.
        size_t kept = 0;
    };
    Decoded decode(std::string_view bytes) const;
    // None when the text holds a character the code page has no bytes for;
    // kept bytes go back as themselves.
    std::optional<std::string> encode(std::string_view text) const;

private:
    // Reads bytes as decode does: writing their text at out, exactly up to
    // end, or (without out) only counting it. Returns the text's size, and
    // adds the bytes kept to kept.
    template <bool writing>
    size_t walk(std::string_view bytes, char *out, const char *end, size_t &kept) const;

    int codePage;
    std::array<bool, 256> lead{};
    // Bytes that are the second of some pair: a text can be cut before any
    // other byte, which always begins a character.
    std::array<bool, 256> trails{};
    std::array<CodePage::Utf8Char, 256> single{};
    // Each pair's character, by lead * 256 + trail; length 0 for none.
    std::unique_ptr<CodePage::Utf8Char[]> pairs;
    // The bytes of each character of the Basic Multilingual Plane: one byte
    // (0x00-0xFF) or a pair (lead * 256 + trail, above 0xFF); 0 for none.
    std::unique_ptr<uint16_t[]> fromBmp;
};

// A file's text as the phrase list holds it.
struct DecodedText {
    TextEncoding encoding;
    // UTF-8 files: the file's own bytes after any byte-order mark.
    std::string_view asIs;
    // Code-page files: their text converted.
    std::string converted;
    std::string_view text() const { return encoding.codePage != utf8 ? std::string_view(converted) : asIs; }
};

// Reads a file's bytes (not UTF-16/32, which core/unicode.h reads): UTF-8
// when they read as it (a byte-order mark stripped and noted), else as
// decodeInCodePage does. The result may view fileBytes, which must outlive it.
DecodedText decodeText(std::string_view fileBytes, int eightBitCodePage);
// Whether a file's bytes read as UTF-8: they are, or mostly are
// (isMostlyUtf8).
bool readsAsUtf8(std::string_view fileBytes);
// The bytes in eightBitCodePage; double-byte text that does not come back
// from it, every byte a character of 1252.
DecodedText decodeInCodePage(std::string_view fileBytes, int eightBitCodePage);
// The bytes in that encoding (not UTF-16/32); none when they do not come
// back byte for byte from it.
std::optional<DecodedText> decodeTextAs(std::string_view fileBytes, TextEncoding encoding);

// Whether bytes that are not all UTF-8 still are a UTF-8 text with a few
// stray bytes in it: at least this many UTF-8 sequences (of two bytes or
// more) for each stray byte. Text in a code page has a stray byte at nearly
// every letter beyond ASCII and valid sequences by chance only (a few in a
// hundred in Shift-JIS and GBK, none in 1251); a UTF-8 list someone edited
// with an 8-bit program has a stray byte per edited word among hundreds.
inline constexpr size_t mostlyUtf8Sequences = 8;
bool isMostlyUtf8(std::string_view bytes);

// How much a decoded text reads as text: of its words beyond ASCII (runs
// between spaces and ASCII punctuation), how many look like text read in
// the wrong encoding. Such a word holds a kept byte or a C1 control (bytes
// the code page leaves undefined), letters of two scripts (Latin and
// Cyrillic, or Thai and Latin), a symbol between letters ("za¿ó³æ"),
// mostly Latin letters beyond ASCII ("Ïðèâåò", Cyrillic read as Western),
// or a capital after a small letter of the same word.
struct Oddness {
    size_t words = 0;   // beyond ASCII
    size_t odd = 0;
    // Reads as text: no more than one such word in five.
    bool readsAsText() const { return odd * 5 <= words; }
};
Oddness oddness(std::string_view utf8);

// The phrase list's text as its file holds it.
struct EncodedText {
    // What is written: UTF-8 with a byte-order mark where a code page
    // cannot store a character of the text, so that nothing typed is lost
    // and Windows programs still see UTF-8.
    TextEncoding encoding;
    std::string_view asIs;
    std::string converted;
    // The byte-order mark (or nothing) and the text, to be written in turn.
    std::array<std::string_view, 2> parts() const
    {
        return {encoding.byteOrderMark && encoding.codePage == utf8 ? utf8ByteOrderMark : std::string_view(),
                encoding.codePage != utf8 ? std::string_view(converted) : asIs};
    }
};

// The text, which must outlive the result, in the encoding it is to be
// written in.
EncodedText encodeText(std::string_view text, TextEncoding encoding);

} // namespace quorvel
