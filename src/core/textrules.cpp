/*
 * Matches and cuts phrase text byte by byte, folding only a-z. The highlight search and the
 * first-word cut share one delimiter set, so both agree on where a word ends. The views they
 * return point into the caller's text, which must outlive them.
 */
#include "core/textrules.h"

#include <algorithm>

namespace quorvel {

namespace {
constexpr char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
}

std::string upperCase(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), upper);
    return out;
}

std::optional<HighlightPieces> findHighlight(std::string_view s, std::string_view highlightword)
{
    if (highlightword.empty() || highlightword.size() > s.size())
        return std::nullopt;
    // Searching the cell as if upper-cased, without building the copy.
    const auto hit = std::search(s.begin(), s.end(), highlightword.begin(), highlightword.end(),
                                 [](char a, char b) { return upper(a) == b; });
    if (hit == s.end())
        return std::nullopt;
    // With s "say hi!" and the word "HI", n is 4 and n2 is 6: the space before and the '!' after
    // both delimit, giving "say ", "hi" and "!".
    const size_t n = size_t(hit - s.begin());
    const size_t n2 = n + highlightword.size();
    const bool leading = n == 0 || isDelim(s[n - 1]);
    const bool trailing = n2 >= s.size() || isDelim(s[n2]);
    if (!leading || !trailing)
        return std::nullopt;
    return HighlightPieces{s.substr(0, n), s.substr(n, highlightword.size()), s.substr(n2)};
}

std::string_view firstWord(std::string_view s)
{
    const size_t n1 = s.find_first_not_of(delims);
    if (n1 == std::string_view::npos)
        return {};
    const size_t n2 = s.find_first_of(delims, n1);
    return s.substr(n1, n2 == std::string_view::npos ? std::string_view::npos : n2 - n1);
}

} // namespace quorvel
