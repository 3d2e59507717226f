// Grapheme clusters (Unicode UAX #29, as QTextBoundaryFinder finds them):
// what a reader sees as one character, found in UTF-8 bytes. Only a few
// hundred bytes around a position are ever looked at, never a whole line,
// so a key press or a cut costs the same in a line of any length.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace vcl {

// The cluster boundaries of a span of UTF-8 text whose start is one. A byte
// that is no part of a well-formed sequence is a character of its own.
class Graphemes {
public:
    explicit Graphemes(std::string_view span);

    // The boundary at or before i, and the one at or after it (the span's
    // ends at most).
    size_t atOrBefore(size_t i) const;
    size_t atOrAfter(size_t i) const;

private:
    std::vector<size_t> at;   // sorted byte offsets, 0 and the span's size among them
};

// How far around a position its clusters are looked for: a cluster is
// rarely more than a few dozen bytes.
inline constexpr size_t graphemeReach = 256;

// Where a look at the clusters around byte i of text begins: lowest (a
// known boundary) when that is near, else a character start graphemeReach
// before i, moved back over regional indicators (which pair up from the
// start of their run).
size_t graphemeLookStart(std::string_view text, size_t lowest, size_t i);

// The last cluster boundary in (from, cut] of text, from being one and cut
// a character start; cut itself when none is (a cluster longer than the
// range is cut where asked). What the phrase box's pieces end on.
size_t lastGraphemeBoundary(std::string_view text, size_t from, size_t cut);

// The length in bytes of the longest start of a UTF-8 text that holds at most
// maxCodePoints code points and ends where a cluster ends: no lone joiner,
// half a flag or mark without its letter. The text may go on past the cut;
// what follows it decides whether the cut is a boundary.
size_t WholeCharactersPrefix(std::string_view utf8, size_t maxCodePoints);

} // namespace vcl
