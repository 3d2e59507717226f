// The grid's track arithmetic: columns and rows are tracks of given sizes,
// each followed by its 1-pixel grid line, shown from a first track on. Pure
// functions of the sizes, so a table test can pin them down.
#pragma once

#include <algorithm>
#include <vector>

namespace vcl::tracks {

// Offset of track i from the first shown track `start`; negative for tracks
// scrolled off before it.
inline int offset(const std::vector<int> &sizes, int start, int i)
{
    int pos = 0;
    for (int k = start; k < i; ++k)
        pos += sizes[size_t(k)] + 1;
    for (int k = i; k < start; ++k)
        pos -= sizes[size_t(k)] + 1;
    return pos;
}

// The last first-shown track that still leaves no unused room: the smallest
// start whose tracks to the end, with the lines between them, fit in extent;
// the last track when even it alone does not fit.
inline int lastValidStart(const std::vector<int> &sizes, int extent)
{
    const int n = int(sizes.size());
    int span = -1; // no line after the last track
    int m = n;
    while (m > 0) {
        span += sizes[size_t(m - 1)] + 1;
        if (span > extent)
            break;
        --m;
    }
    return std::max(0, std::min(m, n - 1));
}

// Index of the track holding pos (its line included), or -1.
inline int at(const std::vector<int> &sizes, int start, int pos)
{
    if (pos < 0)
        return -1;
    int edge = 0;
    for (int k = start; k < int(sizes.size()); ++k) {
        edge += sizes[size_t(k)] + 1;
        if (pos < edge)
            return k;
    }
    return -1;
}

// The tracks shown in extent from start on.
struct Shown {
    int end;  // first pixel after the last shown track's line
    int last; // last track starting before extent
};

inline Shown shown(const std::vector<int> &sizes, int start, int extent)
{
    int pos = 0;
    int k = start;
    while (k < int(sizes.size()) && pos < extent) {
        pos += sizes[size_t(k)] + 1;
        ++k;
    }
    return {pos, k - 1};
}

// How many tracks from start on fit whole in extent (their lines may not);
// at least 1.
inline int wholeCount(const std::vector<int> &sizes, int start, int extent)
{
    int end = 0, count = 0;
    for (int k = start; k < int(sizes.size()); ++k) {
        end += sizes[size_t(k)];
        if (end > extent)
            break;
        ++count;
        ++end; // the track's line
    }
    return std::max(1, count);
}

} // namespace vcl::tracks
