#include "vcl/graphemes.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>

#include "core/utf8.h"
#include "vcl/qtext.h"

namespace vcl {

namespace {

// A regional indicator (U+1F1E6..U+1F1FF) begins at s[i].
bool regionalIndicatorAt(std::string_view s, size_t i)
{
    return s.size() - i >= 4 && s[i] == '\xF0' && s[i + 1] == '\x9F' && s[i + 2] == '\x87' &&
           static_cast<unsigned char>(s[i + 3]) >= 0xA6 && static_cast<unsigned char>(s[i + 3]) <= 0xBF;
}

} // namespace

Graphemes::Graphemes(std::string_view span)
{
    std::vector<size_t> unitAt;
    const QString text = toQt(span, &unitAt);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    at.push_back(0);
    for (qsizetype b = finder.toNextBoundary(); b > 0; b = finder.toNextBoundary())
        at.push_back(unitAt[size_t(b)]);
    if (at.back() != span.size())
        at.push_back(span.size());
}

bool Graphemes::isBoundary(size_t i) const { return std::binary_search(at.begin(), at.end(), i); }

size_t Graphemes::atOrBefore(size_t i) const { return *(std::upper_bound(at.begin(), at.end(), i) - 1); }

size_t Graphemes::atOrAfter(size_t i) const
{
    const auto it = std::lower_bound(at.begin(), at.end(), i);
    return it == at.end() ? at.back() : *it;
}

size_t graphemeLookStart(std::string_view text, size_t lowest, size_t i)
{
    if (i - lowest <= graphemeReach)
        return lowest;
    size_t start = i - graphemeReach;
    while (start > lowest && quorvel::isUtf8Continuation(text[start]))
        --start;
    while (start >= lowest + 4 && regionalIndicatorAt(text, start - 4))
        start -= 4;
    return start;
}

size_t lastGraphemeBoundary(std::string_view text, size_t from, size_t cut)
{
    // Between two ASCII characters there is always one (CR LF aside, and
    // pieces are never cut at a line end).
    if (cut < text.size() && static_cast<unsigned char>(text[cut - 1]) < 0x80 && static_cast<unsigned char>(text[cut]) < 0x80)
        return cut;
    const size_t start = graphemeLookStart(text, from, cut);
    const size_t end = quorvel::utf8BoundaryAfter(text, std::min(text.size(), cut + 64));
    const size_t b = start + Graphemes(text.substr(start, end - start)).atOrBefore(cut - start);
    return b > from ? b : cut;
}

} // namespace vcl
