// Line breaks of a phrase-list file, as the list keeps them.
#pragma once

#include <cstddef>

namespace quorvel {

// What normalising a text found on its way: where its first zero byte stood
// (npos: nowhere), and how many line breaks it has, so that neither needs a
// pass of its own.
struct NormalisedBreaks {
    size_t zeroAt = size_t(-1);
    size_t lineBreaks = 0;
};

// Turns every line break (CR LF, lone CR, lone LF) of the n bytes at p into
// CR LF and ends the text at its first zero byte, in place. The buffer must
// have room for 2 * n bytes. Returns the text's new size.
size_t normaliseLineBreaks(char *p, size_t n, NormalisedBreaks *found = nullptr);

// The LF bytes among the n at p, at about the speed of a copy.
size_t countLineFeeds(const char *p, size_t n);

} // namespace quorvel
