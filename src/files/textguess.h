// The encoding of a list file's text that is not UTF-16/32 (files/textfile.h
// reads those): as the user chose it, or as its bytes show it.
#pragma once

#include <optional>
#include <string_view>

#include "core/encoding.h"

namespace vcl {

// The text read in the encoding asked for, where its bytes come back from
// it; otherwise UTF-8 when they are (a few stray bytes allowed), the user's
// code page when they read as text there (core/encoding.h, oddness), else
// what the charset detector finds where that reads as text and the user's
// does not; else the user's. The result may view text.
quorvel::DecodedText decodeListText(std::string_view text, std::optional<quorvel::TextEncoding> as = std::nullopt);

// The code page the charset detector (uchardet, the universal charset
// detector's library) finds the bytes in, among those the program reads;
// none when it finds none of them.
std::optional<int> detectedCodePage(std::string_view bytes);
// The Windows code page that reads the charset a detector names, where one
// does ("SHIFT_JIS", "ISO-8859-7"): the ISO sets are their Windows pages but
// for a few symbols.
std::optional<int> codePageNamed(std::string_view charset);

} // namespace vcl
