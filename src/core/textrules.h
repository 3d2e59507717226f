// Text rules of the phrase grid: pure functions over byte strings.
// Every byte value 0-255 is an ordinary character here; nothing depends on a
// locale or a character set.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// The only characters that may stand around a whole-word match.
inline constexpr std::string_view delims{" !$(),:=?"};

constexpr bool isDelim(char c) { return delims.find(c) != std::string_view::npos; }

// a-z to A-Z; every other byte, accented letters included, unchanged.
std::string upperCase(std::string_view s);

// The three pieces a highlighted cell is written in; views into the cell text.
struct HighlightPieces {
    std::string_view before, match, after;
};

// Looks at the first occurrence of highlightword (already upper-cased) in the
// upper-cased s, and only that one: it highlights when a delimiter or an end
// of the text stands on both sides. An empty word never matches.
std::optional<HighlightPieces> findHighlight(std::string_view s, std::string_view highlightword);

// Leading delimiters are skipped; the word ends at the next delimiter.
std::string_view firstWord(std::string_view s);

} // namespace quorvel
