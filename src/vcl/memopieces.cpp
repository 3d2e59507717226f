// How the box shows a long line in pieces: where a text put in is cut, and
// the lines an edit made long cut again.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/linebreaks.h"
#include "vcl/graphemes.h"
#include "vcl/memo.h"
#include "vcl/memoeditor.h"

namespace vcl {

using Sci = QsciScintillaBase;

namespace {

// Free bytes left after a text that is put into the box.
constexpr size_t typingRoom = 64 * 1024;

// Scintilla cannot take back an allocation that failed: its buffer is left
// inconsistent. So the room a new text and its line index will take is made
// sure of first, and given back for the editor to take.
void makeSureOfRoom(const char *data, size_t size, size_t lineBreaks, size_t pieces)
{
    const size_t lines = (lineBreaks != size_t(-1) ? lineBreaks : quorvel::countLineFeeds(data, size)) + pieces + 1;
    void *volatile probe = std::malloc(size + pieces + typingRoom + 2 * lines * sizeof(long));
    if (!probe)
        throw std::bad_alloc();
    std::free(probe);
}

} // namespace

void TMemo::makeRoomFor(std::string_view text) const
{
    // The editor's buffer may move whole to grow (by a sixth of it at
    // least), and its undo history keeps a copy of what comes in.
    const size_t now = size_t(length());
    const size_t lines = size_t(std::count(text.begin(), text.end(), '\n')) + 1;
    void *volatile probe = std::malloc(now + now / 6 + 2 * text.size() + typingRoom + 2 * lines * sizeof(long));
    if (!probe)
        throw std::bad_alloc();
    std::free(probe);
}

bool TMemo::needsFixing(bool insert, long pos, long n) const
{
    if (insert) {
        const long line = lineAt(pos);
        return lineEnd(line) - lineStart(line) + n > long(quorvel::SoftBreaks::longLine) || breaks.isBreak(pos) ||
               breaks.isBreak(pos - 1);
    }
    // A break at either end or inside, or two lines joined into a long one.
    if (breaks.before(pos + n + 1) > breaks.before(pos - 1))
        return true;
    const long first = lineAt(pos), last = lineAt(pos + n);
    return first != last && pos - lineStart(first) + lineEnd(last) - (pos + n) > long(quorvel::SoftBreaks::longLine);
}

bool TMemo::fixLines()
{
    const auto charAt = [this](long pos) { return send(Sci::SCI_GETCHARAT, static_cast<unsigned long>(pos)); };
    bool fixed = false;
    // A break with a line end or nothing on a side ends no piece of its own,
    // and after a CR it would make a CR LF: it goes.
    const long lo = lineStart(lineAt(std::clamp(dirtyFrom, 0L, length()))) - 1;
    const long hi = lineEnd(lineAt(std::clamp(dirtyTo, 0L, length()))) + 1;
    const std::vector<long> &at = breaks.positions();
    for (long k = breaks.before(hi + 1) - 1; k >= 0 && at[size_t(k)] >= lo; --k) {
        const long b = at[size_t(k)];
        const long before = b > 0 ? charAt(b - 1) : '\n', after = b + 1 < length() ? charAt(b + 1) : '\n';
        if (before == '\r' || before == '\n' || after == '\r' || after == '\n') {
            send(Sci::SCI_DELETERANGE, static_cast<unsigned long>(b), 1);
            fixed = true;
        }
    }
    // A line grown long is cut, from the last so earlier lines stay put.
    const long first = lineAt(std::clamp(dirtyFrom, 0L, length()));
    for (long line = lineAt(std::clamp(dirtyTo, 0L, length())); line >= first; --line) {
        const long start = lineStart(line), end = lineEnd(line);
        if (end - start <= long(quorvel::SoftBreaks::longLine))
            continue;
        const std::string text = listText(start, end);
        std::string pieces;
        pieces.reserve(text.size() + text.size() / quorvel::SoftBreaks::longestPiece + 1);
        std::vector<long> offsets;
        size_t from = 0;
        for (const size_t cut : quorvel::SoftBreaks::plan(text, lastGraphemeBoundary)) {
            pieces.append(text, from, cut - from);
            offsets.push_back(long(pieces.size()));
            pieces += '\n';
            from = cut;
        }
        pieces.append(text, from);
        breaks.expectBreaks(std::move(offsets));
        send(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(start), end);
        editor->SendScintilla(Sci::SCI_REPLACETARGET, uintptr_t(pieces.size()), pieces.c_str());
        fixed = true;
    }
    return fixed;
}

void TMemo::replaceText(const char *data, size_t size, size_t lineBreaks)
{
    if (size == GetTextLen()) {
        size_t done = 0;
        for (const std::string_view part : spans()) {
            if (std::memcmp(part.data(), data + done, part.size()) != 0)
                break;
            done += part.size();
        }
        if (done == size) {
            // The same text: the box is left as it is, only its history goes.
            send(Sci::SCI_EMPTYUNDOBUFFER);
            breaks.assign(std::vector<long>(breaks.positions()));
            return;
        }
    }
    const std::vector<size_t> points = quorvel::SoftBreaks::plan({data, size}, lastGraphemeBoundary);
    std::vector<long> at;
    at.reserve(points.size());
    // Short pieces with their breaks are gathered and go in a megabyte or two
    // at a time, as each insertion costs Scintilla some bookkeeping of its
    // own; the text between breaks far apart goes in as it is, uncopied. (A
    // batch below the size that takes 2 MiB pages adds no partly used page
    // to the load's peak.)
    constexpr size_t batch = size_t(2) << 20, asIs = size_t(64) << 10;
    std::string pieces;
    if (!points.empty())
        pieces.reserve(std::min(batch + asIs, size + points.size()) + 1);
    makeSureOfRoom(data, size, lineBreaks, points.size());
    // One insertion, heard by no one and kept in no undo history: undo must
    // not bring the old text back, and the change is announced once below.
    send(Sci::SCI_SETMODEVENTMASK, 0);
    send(Sci::SCI_SETUNDOCOLLECTION, 0);
    // Cleared first: clearing a whole text gives the editor's buffer back,
    // so room asked for before it would be zeroed, thrown away and grown
    // again by the insertions. The room was made sure of above, with the old
    // text still in the box, and the old text's going only adds to it.
    send(Sci::SCI_CLEARALL);
    // Room for the text and some typing: a full buffer would be copied whole
    // at the next keystroke, or even when the text is next read.
    send(Sci::SCI_ALLOCATE, static_cast<unsigned long>(size + points.size() + typingRoom));
    const auto append = [this](const char *p, size_t n) {
        if (n > 0)
            editor->SendScintilla(Sci::SCI_APPENDTEXT, uintptr_t(n), p);
    };
    size_t from = 0;
    for (size_t k = 0; k <= points.size(); ++k) {
        const size_t to = k < points.size() ? points[k] : size;
        if (to - from >= asIs) {
            append(pieces.data(), pieces.size());
            pieces.clear();
            append(data + from, to - from);
        } else {
            pieces.append(data + from, to - from);
        }
        if (k < points.size()) {
            at.push_back(long(to + k));
            pieces += '\n';
        }
        if (pieces.size() >= batch || k == points.size()) {
            append(pieces.data(), pieces.size());
            pieces.clear();
        }
        from = to;
    }
    breaks.assign(std::move(at));
    send(Sci::SCI_SETUNDOCOLLECTION, 1);
    send(Sci::SCI_EMPTYUNDOBUFFER);
    send(Sci::SCI_SETMODEVENTMASK, memoChangeEvents);
    send(Sci::SCI_SETXOFFSET, 0);
    changed();
}

} // namespace vcl
