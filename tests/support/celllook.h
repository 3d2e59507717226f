// A cell's expected look, written as its phrase with the red bold italic part
// in brackets: "Banana [blueberry] split"; no brackets, no red.
//
// The red part runs from the first '[' to the first ']' after it. A ']'
// before it is text of the phrase ("a]b [c]" is "a]b " and red "c"); a '['
// never closed, or closed at once ("[]"), marks nothing and stays text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct Look {
    std::string before, match, after;

    static Look parse(std::string_view marked)
    {
        const size_t open = marked.find('[');
        const size_t close = open == marked.npos ? marked.npos : marked.find(']', open + 1);
        if (close == marked.npos || close == open + 1)
            return {std::string(marked), {}, {}};
        return {std::string(marked.substr(0, open)), std::string(marked.substr(open + 1, close - open - 1)),
                std::string(marked.substr(close + 1))};
    }
    std::string phrase() const { return before + match + after; }
    bool highlighted() const { return !match.empty(); }
};

// Each phrase's look: as the marked text of that phrase shows it, plain where
// none is given. A marked text that is none of the phrases is a slip in the
// table; the first such is put into *stray.
inline std::vector<Look> looksOf(const std::vector<std::string> &phrases, const std::vector<std::string> &marked,
                                 std::string *stray = nullptr)
{
    std::vector<Look> looks;
    for (const std::string &phrase : phrases)
        looks.push_back({phrase, {}, {}});
    for (const std::string &m : marked) {
        const Look look = Look::parse(m);
        bool placed = false;
        for (Look &l : looks)
            if (l.phrase() == look.phrase()) {
                l = look;
                placed = true;
            }
        if (!placed && stray && stray->empty())
            *stray = m;
    }
    return looks;
}
