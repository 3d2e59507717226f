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

// Whether a cluster may go on with the character at s[i] after an ASCII
// character that is no CR: the marks (Extend and SpacingMark, nearly all
// of them of the mark categories) and the few others Unicode lists with
// them. Telling true of a character that does not is only slower: the full
// rules then look.
bool mayExtendAscii(std::string_view s, size_t i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80)
        return false;
    const size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    if (s.size() - i < n || !quorvel::isValidUtf8(s.substr(i, n)))
        return true;
    char32_t u = c & (0xFFu >> (n + 1));
    for (size_t k = 1; k < n; ++k)
        u = (u << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
    switch (QChar::category(u)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        break;
    }
    return u == 0x200C || u == 0x200D || u == 0x0E33 || u == 0x0EB3 || u == 0xFF9E || u == 0xFF9F ||
           (u >= 0x1F3FB && u <= 0x1F3FF) || (u >= 0xE0020 && u <= 0xE007F);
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
    // After an ASCII character (a piece mostly ends after a space) there is
    // one unless a mark or a joiner follows (CR LF aside: pieces are never
    // cut at a line end).
    if (cut < text.size() && static_cast<unsigned char>(text[cut - 1]) < 0x80 && text[cut - 1] != '\r' &&
        !mayExtendAscii(text, cut))
        return cut;
    const size_t start = graphemeLookStart(text, from, cut);
    const size_t end = quorvel::utf8BoundaryAfter(text, std::min(text.size(), cut + 64));
    const size_t b = start + Graphemes(text.substr(start, end - start)).atOrBefore(cut - start);
    return b > from ? b : cut;
}

size_t WholeCharactersPrefix(std::string_view utf8, size_t maxCodePoints)
{
    size_t bytes = 0, codePoints = 0;
    while (bytes < utf8.size() && codePoints < maxCodePoints) {
        bytes = quorvel::utf8BoundaryAfter(utf8, bytes + 1);
        ++codePoints;
    }
    return bytes == utf8.size() || bytes == 0 ? bytes : lastGraphemeBoundary(utf8, 0, bytes);
}

} // namespace vcl
