#include "core/utf8.h"

#if defined(__GNUC__) && defined(__x86_64__)
#define QUORVEL_UTF8_X86 1
#include <immintrin.h>
#endif

#include <algorithm>
#include <vector>

#include "core/pieces.h"

namespace quorvel {

namespace {

// One character at a time: the reference, and the check where no vector
// instructions are known.
bool plainValid(std::string_view s)
{
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const unsigned c = p[i];
        if (c < 0x80) {
            // Phrase lists are mostly ASCII: 32 bytes at a time through it.
            if (n - i >= 32 && isAsciiWord(s.data() + i) && isAsciiWord(s.data() + i + 8) &&
                isAsciiWord(s.data() + i + 16) && isAsciiWord(s.data() + i + 24))
                i += 32;
            else
                ++i;
            continue;
        }
        // Two bytes (Latin, Greek, Cyrillic, Hebrew, Arabic letters) first.
        if (c >= 0xC2 && c <= 0xDF) {
            if (n - i < 2 || !isUtf8Continuation(char(p[i + 1])))
                return false;
            i += 2;
            continue;
        }
        size_t len;
        unsigned lo = 0x80, hi = 0xBF;   // the range of the second byte
        if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0;               // overlong below U+0800
            else if (c == 0xED)
                hi = 0x9F;               // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90;               // overlong below U+10000
            else if (c == 0xF4)
                hi = 0x8F;               // past U+10FFFF
        } else {
            return false;                // a continuation byte, C0, C1 or F5-FF
        }
        if (n - i < len || p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (size_t k = 2; k < len; ++k)
            if (!isUtf8Continuation(char(p[i + k])))
                return false;
        i += len;
    }
    return true;
}

#if QUORVEL_UTF8_X86
// SSE2 is part of every x86-64 processor.
namespace sse2 {
using V = __m128i;
constexpr size_t W = 16;
inline V load(const unsigned char *p) { return _mm_loadu_si128(reinterpret_cast<const V *>(p)); }
inline V splat(unsigned char c) { return _mm_set1_epi8(char(c)); }
inline V eq(V a, V b) { return _mm_cmpeq_epi8(a, b); }
// Bytes of a at least c, as unsigned numbers.
inline V atLeast(V a, unsigned char c) { return eq(_mm_max_epu8(a, splat(c)), a); }
inline V saturatingSub(V a, V b) { return _mm_subs_epu8(a, b); }
// The block moved on by N bytes, the last N of the block before coming in.
template <int N> inline V shifted(V in, V before) { return _mm_or_si128(_mm_slli_si128(in, N), _mm_srli_si128(before, 16 - N)); }
inline bool anySet(V a) { return _mm_movemask_epi8(eq(a, splat(0))) != 0xFFFF; }
inline bool allAscii(V a) { return _mm_movemask_epi8(a) == 0; }
#include "core/utf8blocks.inc"
} // namespace sse2

#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2 {
using V = __m256i;
constexpr size_t W = 32;
inline V load(const unsigned char *p) { return _mm256_loadu_si256(reinterpret_cast<const V *>(p)); }
inline V splat(unsigned char c) { return _mm256_set1_epi8(char(c)); }
inline V eq(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
inline V atLeast(V a, unsigned char c) { return eq(_mm256_max_epu8(a, splat(c)), a); }
inline V saturatingSub(V a, V b) { return _mm256_subs_epu8(a, b); }
// Across the two halves: the upper half of the block before and the lower
// of this one, then each half aligned with its neighbour.
template <int N> inline V shifted(V in, V before)
{
    return _mm256_alignr_epi8(in, _mm256_permute2x128_si256(before, in, 0x21), 16 - N);
}
inline bool anySet(V a) { return !_mm256_testz_si256(a, a); }
inline bool allAscii(V a) { return _mm256_movemask_epi8(a) == 0; }
#include "core/utf8blocks.inc"
} // namespace avx2
#pragma GCC pop_options
#endif

} // namespace

bool canCheckUtf8(Utf8Check how)
{
    switch (how) {
    case Utf8Check::Plain:
        return true;
#if QUORVEL_UTF8_X86
    case Utf8Check::Sse2:
        return true;
    case Utf8Check::Avx2:
        return __builtin_cpu_supports("avx2");
#endif
    default:
        return false;
    }
}

bool isValidUtf8(std::string_view s, Utf8Check how)
{
    [[maybe_unused]] const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    switch (how) {
#if QUORVEL_UTF8_X86
    case Utf8Check::Sse2:
        return sse2::valid(p, s.size());
    case Utf8Check::Avx2:
        return avx2::valid(p, s.size());
#endif
    default:
        return plainValid(s);
    }
}

bool isValidUtf8(std::string_view s)
{
#if QUORVEL_UTF8_X86
    static const Utf8Check fastest = canCheckUtf8(Utf8Check::Avx2) ? Utf8Check::Avx2 : Utf8Check::Sse2;
#else
    constexpr Utf8Check fastest = Utf8Check::Plain;
#endif
    // Text in a code page shows itself in its first lines: they are checked
    // alone first.
    const size_t begin = utf8BoundaryAfter(s, size_t(64) << 10);
    if (!isValidUtf8(s.substr(0, begin), fastest))
        return false;
    // The rest in pieces on several threads, each cut where a character
    // begins: a sequence cut short or standing alone is then wrong within
    // its piece, so the text is valid when every piece is.
    const std::string_view rest = s.substr(begin);
    const size_t pieces = piecesFor(rest.size(), size_t(1) << 20);
    if (pieces == 1)
        return isValidUtf8(rest, fastest);
    const std::vector<size_t> at = cutsOf(rest.size(), pieces, [&](size_t i) { return !isUtf8Continuation(rest[i]); });
    std::vector<char> valid(pieces);
    onEachPiece(pieces, [&](size_t k) { valid[k] = isValidUtf8(rest.substr(at[k], at[k + 1] - at[k]), fastest); });
    return std::all_of(valid.begin(), valid.end(), [](char v) { return v != 0; });
}

} // namespace quorvel
