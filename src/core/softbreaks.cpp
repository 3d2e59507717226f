#include "core/softbreaks.h"

#include <algorithm>
#include <cstring>

#include "core/utf8.h"

namespace quorvel {

namespace {

// The last LF of the n bytes at p (any LF where the system lacks memrchr).
const char *lastLineFeed(const char *p, size_t n)
{
#ifdef __GLIBC__
    return static_cast<const char *>(::memrchr(p, '\n', n));
#else
    return static_cast<const char *>(std::memchr(p, '\n', n));
#endif
}

// Cuts the bytes [start, end) of p, which hold no line break, into pieces.
void cutLine(std::string_view text, size_t start, size_t end, SoftBreaks::PieceEnd pieceEnd, std::vector<size_t> &points)
{
    const char *p = text.data();
    if (end - start <= SoftBreaks::longLine)
        return;
    while (end - start > SoftBreaks::longestPiece) {
        size_t cut = start + SoftBreaks::longestPiece;
        for (size_t i = cut; i > cut - SoftBreaks::pieceSlack; --i) {
            if (p[i - 1] == ' ') {
                cut = i;
                break;
            }
        }
        while (quorvel::isUtf8Continuation(p[cut]) && cut > start + 1)
            --cut;
        if (pieceEnd)
            cut = pieceEnd(text, start, cut);
        points.push_back(cut);
        start = cut;
    }
}

} // namespace

std::vector<size_t> SoftBreaks::plan(std::string_view text, PieceEnd pieceEnd)
{
    std::vector<size_t> points;
    const char *p = text.data();
    const size_t n = text.size();
    size_t start = 0;   // where a line, or the part of one not yet looked at, begins
    while (n - start > longLine) {
        // A line no longer than longLine has its LF within that and its CR;
        // a lone CR only makes lines shorter. Nothing past the text is read.
        if (const char *lf = lastLineFeed(p + start, std::min(longLine + 2, n - start))) {
            start = size_t(lf - p) + 1;
            continue;
        }
        const auto *lf = static_cast<const char *>(std::memchr(p + start, '\n', n - start));
        const size_t end = lf ? size_t(lf - p) : n;
        // Within it, each CR ends a line too (the one before the LF with it).
        for (size_t from = start; from < end;) {
            const auto *cr = static_cast<const char *>(std::memchr(p + from, '\r', end - from));
            const size_t to = cr ? size_t(cr - p) : end;
            cutLine(text, from, to, pieceEnd, points);
            from = to + 1;
        }
        start = end + 1;
        if (!lf)
            break;
    }
    return points;
}

void SoftBreaks::assign(std::vector<long> positions)
{
    at = std::move(positions);
    forUndo.clear();
    forRedo.clear();
    expecting = false;
}

bool SoftBreaks::isBreak(long pos) const { return std::binary_search(at.begin(), at.end(), pos); }

long SoftBreaks::before(long pos) const { return long(std::lower_bound(at.begin(), at.end(), pos) - at.begin()); }

void SoftBreaks::add(long pos, const std::vector<long> &offsets)
{
    const auto first = std::lower_bound(at.begin(), at.end(), pos);
    const auto k = first - at.begin();
    at.insert(first, offsets.size(), 0);
    for (size_t i = 0; i < offsets.size(); ++i)
        at[size_t(k) + i] = pos + offsets[i];
}

bool SoftBreaks::inserting(long pos, long n, By by)
{
    for (auto it = std::lower_bound(at.begin(), at.end(), pos); it != at.end(); ++it)
        *it += n;
    std::vector<long> offsets;
    if (expecting) {
        offsets = std::move(expected);
        expecting = false;
    } else if (by != By::User) {
        std::vector<Taken> &from = by == By::Undo ? forUndo : forRedo;
        if (!from.empty() && from.back().pos == pos && from.back().n == n) {
            offsets = std::move(from.back().offsets);
            from.pop_back();
        } else {
            // Not the history the box replays: nothing to put back.
            forUndo.clear();
            forRedo.clear();
        }
    }
    if (by == By::User)
        forRedo.clear();
    add(pos, offsets);
    return long(offsets.size()) < n;
}

bool SoftBreaks::deleting(long pos, long n, By by)
{
    const auto first = std::lower_bound(at.begin(), at.end(), pos);
    const auto last = std::lower_bound(first, at.end(), pos + n);
    Taken taken{pos, n, {}};
    taken.offsets.reserve(size_t(last - first));
    for (auto it = first; it != last; ++it)
        taken.offsets.push_back(*it - pos);
    for (auto it = at.erase(first, last); it != at.end(); ++it)
        *it -= n;
    const bool changes = long(taken.offsets.size()) < n;
    if (by == By::User)
        forRedo.clear();
    (by == By::Undo ? forRedo : forUndo).push_back(std::move(taken));
    return changes;
}

} // namespace quorvel
