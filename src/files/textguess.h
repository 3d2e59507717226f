// The encoding of a list file's text that is not UTF-16/32 (files/textfile.h
// reads those): as the user chose it, or as its bytes show it.
#pragma once

#include <optional>
#include <string_view>

#include "core/encoding.h"

namespace vcl {

// The text read in the encoding asked for, where its bytes come back from
// it; otherwise UTF-8 when they are (a few stray bytes allowed), the user's
// code page when they read as text there, else what the charset detector
// finds, where that reads clearly better. The result may view text.
quorvel::DecodedText decodeListText(std::string_view text, std::optional<quorvel::TextEncoding> as = std::nullopt);

} // namespace vcl
