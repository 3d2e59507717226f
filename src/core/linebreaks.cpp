#include "core/linebreaks.h"

#include <algorithm>
#include <bit>
#include <cstring>

// QUORVEL_NO_SSE2 leaves the byte loops alone, as on targets without SSE2,
// so that the tests run them here too.
#if (defined(__SSE2__) || defined(_M_X64)) && !defined(QUORVEL_NO_SSE2)
#include <emmintrin.h>
#define QUORVEL_SSE2 1
#endif

namespace quorvel {

// Each lone break shows as one "mark" at a position q where exactly one of
// "p[q] is LF" and "p[q - 1] is CR" holds: a lone LF marks its own position,
// a lone CR the position after it (the text's end, for a CR that ends it),
// and a CR LF pair marks nothing. So the lone breaks are counted and found
// with no state carried from one block of bytes to the next, 16 positions at
// a time with two loads (at q and at q - 1).

namespace {

bool marked(const char *p, size_t q)
{
    return (p[q] == '\n') != (q > 0 && p[q - 1] == '\r');
}

// The last mark before position s, reading p[0 .. s - 1] only. The caller
// knows there is one, so the byte loop needs no other stop.
size_t lastMarkBefore(const char *p, size_t s)
{
#ifdef QUORVEL_SSE2
    const __m128i crs = _mm_set1_epi8('\r'), lfs = _mm_set1_epi8('\n');
    while (s >= 17) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + s - 16));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + s - 17));
        const unsigned marks = unsigned(_mm_movemask_epi8(
            _mm_xor_si128(_mm_cmpeq_epi8(here, lfs), _mm_cmpeq_epi8(before, crs))));
        if (marks != 0)
            return s - 16 + size_t(std::bit_width(marks)) - 1;
        s -= 16;
    }
#endif
    while (!marked(p, --s)) {
    }
    return s;
}

} // namespace

// Every line break (CR LF, lone CR, lone LF) becomes CR LF and the first zero
// byte ends the text, in the block itself. The forward pass finds the zero
// byte and counts the lone breaks; a file of CR LF breaks only is then done.
// Otherwise one pass from the end moves each run of bytes between two lone
// breaks up by the lone breaks still before it, with one memmove, and writes
// its lone break as CR LF; it stops at the first lone break, before which
// nothing moves. Returns the text's new size.
size_t normaliseLineBreaks(char *p, size_t n, NormalisedBreaks *found)
{
    NormalisedBreaks ignored;
    NormalisedBreaks &result = found ? *found : ignored;
    result = NormalisedBreaks();
    if (n == 0 || p[0] == '\0') {
        if (n > 0)
            result.zeroAt = 0;
        return 0;
    }
    // Position 0 has no byte before it: it is tested alone, the blocks
    // start at 1. The breaks are told from the CR and LF bytes and the
    // marks: a CR LF is two bytes and no mark, a lone break one and one,
    // so each break counts twice.
    size_t q = 1, lone = p[0] == '\n', breakBytes = p[0] == '\n' || p[0] == '\r';
#ifdef QUORVEL_SSE2
    const __m128i crs = _mm_set1_epi8('\r'), lfs = _mm_set1_epi8('\n'), zeros = _mm_setzero_si128();
    bool zeroAhead = false;
    while (!zeroAhead && q + 16 <= n) {
        // Marks and break bytes are summed per byte lane, which holds up to
        // 255 before it wraps; the lanes are added up after at most 255
        // blocks.
        __m128i marks = zeros, bytes = zeros;
        for (int block = 0; block < 255 && q + 16 <= n; ++block, q += 16) {
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + q));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(here, zeros)) != 0) {
                zeroAhead = true;   // the byte loop below finds it
                break;
            }
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + q - 1));
            const __m128i lf = _mm_cmpeq_epi8(here, lfs);
            marks = _mm_sub_epi8(marks, _mm_xor_si128(lf, _mm_cmpeq_epi8(before, crs)));
            bytes = _mm_sub_epi8(bytes, _mm_or_si128(lf, _mm_cmpeq_epi8(here, crs)));
        }
        const __m128i markSums = _mm_sad_epu8(marks, zeros), byteSums = _mm_sad_epu8(bytes, zeros);
        lone += size_t(_mm_cvtsi128_si32(markSums)) + size_t(_mm_extract_epi16(markSums, 4));
        breakBytes += size_t(_mm_cvtsi128_si32(byteSums)) + size_t(_mm_extract_epi16(byteSums, 4));
    }
#endif
    for (; q < n && p[q] != '\0'; ++q) {
        lone += marked(p, q);
        breakBytes += p[q] == '\n' || p[q] == '\r';
    }
    const size_t end = q;
    lone += p[end - 1] == '\r';   // a CR at the end marks the end itself
    if (end < n)
        result.zeroAt = end;
    result.lineBreaks = (breakBytes + lone) / 2;
    if (lone == 0)
        return end;

    // The marks are read back from the end. Bytes below o are not written
    // yet, and o stays above i while a lone break is left, so everything
    // read (up to p[i]) is still the original text. p[end] (the zero byte,
    // or the first free byte when there is none) must not read as LF; it
    // lies in the output, so it may be set.
    p[end] = '\0';
    size_t i = end, s = end + 1, o = end + lone;
    while (o > i) {
        const size_t mark = lastMarkBefore(p, s);
        const size_t brk = p[mark] == '\n' ? mark : mark - 1;   // the lone break's byte
        const size_t run = i - (brk + 1);
        o -= run;
        std::memmove(p + o, p + brk + 1, run);
        o -= 2;
        p[o] = '\r';
        p[o + 1] = '\n';
        i = brk;
        s = mark;   // after a lone CR this takes in a mark at i: a CR before it
    }
    return end + lone;
}

size_t countLineFeeds(const char *p, size_t n)
{
    size_t count = 0, i = 0;
#if QUORVEL_SSE2
    const __m128i lf = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
    while (i + 16 <= n) {
        // Up to 255 blocks counted in bytes, then summed into count.
        __m128i counts = zero;
        const size_t end = i + 16 * std::min<size_t>(255, (n - i) / 16);
        for (; i < end; i += 16)
            counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i)), lf));
        const __m128i sums = _mm_sad_epu8(counts, zero);
        count += size_t(_mm_cvtsi128_si64(sums)) + size_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
#endif
    for (; i < n; ++i)
        count += p[i] == '\n';
    return count;
}

} // namespace quorvel
