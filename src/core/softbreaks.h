// Where the phrase box shows a long line in pieces. The box lays out a whole
// line whenever any of it shows, so a line longer than a few pages is shown
// in pieces, each but the last ended by a LF that only the box holds: a soft
// break. This map is the one place that knows where they are; everything
// that reads or sets a position of the list goes through it.
//
// Positions here are the box's (its bytes, soft breaks included) unless
// named "list". A break is one byte and one character, so the same counts
// convert offsets of either kind; the box says how many of its own units lie
// before a position (unitOf) or which of its lines holds it (lineAt).
//
// A sorted vector rather than the editor's indicators: those move with each
// edit too, but undo and redo do not bring them back with the bytes, and
// the count of breaks before a position, asked at every conversion, would
// be a walk over their runs.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace quorvel {

class SoftBreaks {
public:
    // A line longer than longLine is shown in pieces of at most longestPiece
    // bytes, each ended after a space within pieceSlack bytes of its longest
    // end where there is one, and never inside a UTF-8 sequence nor inside
    // what a reader sees as one character.
    static constexpr size_t longLine = 16 * 1024;
    static constexpr size_t longestPiece = 4 * 1024;
    static constexpr size_t pieceSlack = 256;

    // Where a piece may end: the last boundary of a grapheme cluster in
    // (from, cut] of text, from being one and cut a character start; cut
    // when there is none. Those rules are Unicode's, which the caller's
    // toolkit keeps (vcl/graphemes.h): they are handed in.
    using PieceEnd = size_t (*)(std::string_view text, size_t from, size_t cut);

    // Where breaks go into text (each before the byte at that offset) so that
    // no line of it (ended by CR, LF or CR LF) is longer than longLine.
    // Without pieceEnd a piece may end at any character (code point).
    static std::vector<size_t> plan(std::string_view text, PieceEnd pieceEnd = nullptr);

    // Starts afresh: the breaks at these sorted positions, no edit history.
    void assign(std::vector<long> positions);
    bool empty() const { return at.empty(); }
    size_t size() const { return at.size(); }
    const std::vector<long> &positions() const { return at; }

    bool isBreak(long pos) const;
    // The breaks at positions before pos.
    long before(long pos) const;
    long toList(long pos) const { return pos - before(pos); }
    // The box position of a list position: after a break there (the start
    // of a piece) or before it (the end of one).
    long toBox(long listPos, bool afterBreak = true) const
    {
        return toBoxUnits(listPos, [](long p) { return p; }, afterBreak);
    }

    // The same in other units, unitOf(pos) being the box's count of its
    // units before pos.
    template <typename UnitOf>
    long toListUnits(long pos, UnitOf unitOf) const
    {
        return unitOf(pos) - before(pos);
    }
    // Box units, not a position: the caller turns them into one.
    template <typename UnitOf>
    long toBoxUnits(long listUnits, UnitOf unitOf, bool afterBreak = true) const
    {
        // Break j stands at list units unitOf(at[j]) - j, which grows with j.
        size_t lo = 0, hi = at.size();
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            const long listAt = unitOf(at[mid]) - long(mid);
            if (afterBreak ? listAt <= listUnits : listAt < listUnits)
                lo = mid + 1;
            else
                hi = mid;
        }
        return listUnits + long(lo);
    }

    // The box line where list line i begins; lineAt(pos) is the box line
    // holding pos.
    template <typename LineAt>
    long boxLine(long listLine, LineAt lineAt) const
    {
        // Break j lies in list line lineAt(at[j]) - j, which grows with j.
        size_t lo = 0, hi = at.size();
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (lineAt(at[mid]) - long(mid) < listLine)
                lo = mid + 1;
            else
                hi = mid;
        }
        return listLine + long(lo);
    }
    // The list line of the box line that starts at lineStart.
    long listLine(long boxLine, long lineStart) const { return boxLine - before(lineStart); }

    // Edits, as the box announces them before they happen. Each returns
    // whether the list's text changes.
    enum class By { User, Undo, Redo };
    // n bytes go in at pos: later breaks move on. An undo or a redo puts
    // back the breaks the matching deletion took.
    bool inserting(long pos, long n, By by);
    // The bytes [pos, pos + n) go, and their breaks with them.
    bool deleting(long pos, long n, By by);
    // The next insertion is the box's own: a text with breaks at these
    // offsets (sorted), or only breaks.
    void expectBreaks(std::vector<long> offsets) { expected = std::move(offsets); expecting = true; }

private:
    struct Taken {
        long pos, n;
        std::vector<long> offsets;
    };
    void add(long pos, const std::vector<long> &offsets);

    std::vector<long> at;
    // Breaks taken by deletions, for the insertion that undoes each: one
    // stack an undo takes from, one a redo does (the box's history is a line).
    std::vector<Taken> forUndo, forRedo;
    std::vector<long> expected;
    bool expecting = false;
};

} // namespace quorvel
