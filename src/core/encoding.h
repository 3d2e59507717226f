// How a phrase list is stored in its file: decided once, on the file's bytes
// as read, and kept for the save. Text inside the program is UTF-8; a file
// is UTF-8 when all of it is, and otherwise 8-bit text in the Windows code
// page of the user's language, as the programs such a file comes from write
// it. Knows no widget.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

struct TextEncoding {
    // 0 for UTF-8; otherwise the Windows code page of an 8-bit file (1250-1258).
    int codePage = 0;
    // A UTF-8 file that began with a byte-order mark gets it back on a save.
    bool byteOrderMark = false;
    friend bool operator==(const TextEncoding &, const TextEncoding &) = default;
};

inline constexpr std::string_view utf8ByteOrderMark{"\xEF\xBB\xBF"};

// The Windows 8-bit code page of a locale's language ("ru_RU.UTF-8" -> 1251,
// "sr_RS@latin" -> 1250); 1252 for any language without one of its own.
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
    int codePage;
    std::array<Utf8Char, 256> toUtf8{};
    // The byte of each character of the Basic Multilingual Plane, 0 for none
    // (U+0000 alone is byte 0); a code page has no character beyond it.
    std::unique_ptr<uint8_t[]> fromBmp;
};

// A file's text as the phrase list holds it.
struct DecodedText {
    TextEncoding encoding;
    // UTF-8 files: the file's own bytes after any byte-order mark.
    std::string_view utf8;
    // 8-bit files: their text converted.
    std::string converted;
    std::string_view text() const { return encoding.codePage != 0 ? std::string_view(converted) : utf8; }
};

// Reads a file's bytes: UTF-8 when they all are (a byte-order mark
// stripped and noted), else 8-bit in eightBitCodePage. The result may view
// fileBytes, which must outlive it.
DecodedText decodeText(std::string_view fileBytes, int eightBitCodePage);

// The phrase list's text as its file holds it.
struct EncodedText {
    // What is written: UTF-8 with a byte-order mark where an 8-bit encoding
    // cannot store a character of the text, so that nothing typed is lost
    // and Windows programs still see UTF-8.
    TextEncoding encoding;
    std::string_view utf8;
    std::string converted;
    // The byte-order mark (or nothing) and the text, to be written in turn.
    std::array<std::string_view, 2> parts() const
    {
        return {encoding.byteOrderMark ? utf8ByteOrderMark : std::string_view(),
                encoding.codePage != 0 ? std::string_view(converted) : utf8};
    }
};

// The text, which must outlive the result, in the encoding it is to be
// written in.
EncodedText encodeText(std::string_view text, TextEncoding encoding);

} // namespace quorvel
