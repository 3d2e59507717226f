#include "vcl/graphemes.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>

#include "core/utf8.h"

namespace vcl {

namespace {

// The length of the well-formed UTF-8 sequence at s[i], 0 for none.
size_t sequenceAt(std::string_view s, size_t i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || s.size() - i < n)
        return 0;
    return quorvel::isValidUtf8(s.substr(i, n)) ? n : 0;
}

// A regional indicator (U+1F1E6..U+1F1FF) begins at s[i].
bool regionalIndicatorAt(std::string_view s, size_t i)
{
    return s.size() - i >= 4 && s[i] == '\xF0' && s[i + 1] == '\x9F' && s[i + 2] == '\x87' &&
           static_cast<unsigned char>(s[i + 3]) >= 0xA6 && static_cast<unsigned char>(s[i + 3]) <= 0xBF;
}

} // namespace

Graphemes::Graphemes(std::string_view span)
{
    // The span as UTF-16, and where each of its units begins in the bytes.
    QString text;
    std::vector<size_t> unitAt;
    text.reserve(qsizetype(span.size()));
    unitAt.reserve(span.size() + 1);
    for (size_t i = 0; i < span.size();) {
        const size_t n = sequenceAt(span, i);
        const QString c = n ? QString::fromUtf8(span.data() + i, qsizetype(n)) : QString(QChar::ReplacementCharacter);
        for (qsizetype k = 0; k < c.size(); ++k)
            unitAt.push_back(i);
        text += c;
        i += n ? n : 1;
    }
    unitAt.push_back(span.size());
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
