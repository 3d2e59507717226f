// Work over a large text shared out among the processor's threads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace quorvel {

// How many pieces of at least minPiece bytes a text of n bytes is worked
// on in: one for each thread the processor runs at once, up to eight (past
// that, memory is what the work waits on), and always at least one.
inline size_t piecesFor(size_t n, size_t minPiece)
{
    if (n < 2 * minPiece)
        return 1;
    // The system is asked once: it reads a file to tell.
    static const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
    return std::clamp<size_t>(n / minPiece, 1, threads);
}

// Where n bytes are cut into that many pieces: about evenly, each cut moved
// on to the first place from there on where startsAt(at) says a piece may
// begin. cuts[0] is 0 and cuts[pieces] is n; a piece may be left empty.
template <typename StartsAt>
std::vector<size_t> cutsOf(size_t n, size_t pieces, const StartsAt &startsAt)
{
    std::vector<size_t> cuts(pieces + 1, n);
    cuts[0] = 0;
    for (size_t k = 1; k < pieces; ++k) {
        size_t at = std::max(n * k / pieces, cuts[k - 1]);
        while (at < n && !startsAt(at))
            ++at;
        cuts[k] = at;
    }
    return cuts;
}

// Runs work(k) for every k below pieces, each on a thread of its own but
// the first, which runs on the caller's; returns when all are done. A
// thread the system will not start leaves its piece to the caller. work
// must not throw.
template <typename Work>
void onEachPiece(size_t pieces, const Work &work)
{
    std::vector<std::jthread> others;
    others.reserve(pieces > 0 ? pieces - 1 : 0);
    for (size_t k = 1; k < pieces; ++k) {
        try {
            others.emplace_back([&work, k] { work(k); });
        } catch (const std::system_error &) {
            work(k);
        }
    }
    if (pieces > 0)
        work(0);
}

} // namespace quorvel
