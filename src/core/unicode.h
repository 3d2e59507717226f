// UTF-16 and UTF-32 files (Windows' "Unicode" lists among them): how they
// are told from bytes, and read into the list's UTF-8 and written back.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/encoding.h"

namespace quorvel {

// The encoding of a file's bytes, when they are UTF-16 or UTF-32: a
// byte-order mark (UTF-32's before UTF-16's, whose mark begins UTF-32LE's),
// or, without one, UTF-16 whose zero bytes show it: ASCII runs with every
// other byte zero, and every unit a character of text.
std::optional<TextEncoding> wideEncodingOf(std::string_view fileBytes);

struct WideText {
    // The text (after the byte-order mark, which the encoding notes), up to
    // its first zero character. A unit that is no character (a lone
    // surrogate, a number past U+10FFFF, an odd byte at the end) is kept as
    // its bytes (core/encoding.h, keptBytes) and written back as them.
    std::string utf8;
    // Where in the file the zero character that ended the text stood.
    size_t zeroAt = std::string_view::npos;
    // False when a kept byte would read back as part of a character: the
    // bytes are then not this encoding's text.
    bool exact = true;
};
WideText decodeWide(std::string_view fileBytes, TextEncoding encoding);

// The list's UTF-8 as the encoding writes it, with its mark if it has one.
std::string encodeWide(std::string_view text, TextEncoding encoding);

} // namespace quorvel
