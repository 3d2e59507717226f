// The system's character-set converter, one character at a time: what the
// code-page tables (core/encoding.h) are built from, once per code page. One
// back end per platform behind this header: iconv/ (glibc's, and any POSIX
// system's) and windows/ (the Windows API's own tables).
#pragma once

#include <string>
#include <string_view>

namespace quorvel::converter {

// Whether the system knows the Windows code page at all.
bool knows(int codePage);
// The UTF-8 of the one character that bytes (one or two of them) stand for
// in the Windows code page; empty when they stand for none, or for more
// than one character.
std::string toUtf8(int codePage, std::string_view bytes);
// The bytes the code page writes the character (one UTF-8 sequence) as;
// empty when it has none, or only a replacement for it.
std::string fromUtf8(int codePage, std::string_view character);

} // namespace quorvel::converter
