// The double-byte code pages (core/encoding.h): tables built once from the
// system's converter, so that reading a large list is a table look-up per
// character.
#include <cstring>
#include <numeric>
#include <vector>

#include "core/codepages.h"
#include "core/converter.h"
#include "core/encoding.h"
#include "core/pieces.h"
#include "core/utf8.h"

namespace quorvel {

namespace {

// One character of the Basic Multilingual Plane, or nothing.
bool oneBmpCharacter(const std::string &utf8)
{
    if (utf8.empty() || utf8.size() > 3)
        return false;
    const auto lead = static_cast<unsigned char>(utf8[0]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
    return length == utf8.size();
}

CodePage::Utf8Char asChar(const std::string &utf8)
{
    CodePage::Utf8Char c{};
    std::memcpy(c.bytes, utf8.data(), utf8.size());
    c.length = uint8_t(utf8.size());
    return c;
}

} // namespace

const DoubleByteCodePage &DoubleByteCodePage::windows(int number) { return builtOnce<DoubleByteCodePage>(number); }

DoubleByteCodePage::DoubleByteCodePage(int number)
    : codePage(number), pairs(new CodePage::Utf8Char[0x10000]()), fromBmp(new uint16_t[0x10000]())
{
    for (int byte = 0; byte < 0x80; ++byte)
        single[size_t(byte)] = CodePage::Utf8Char{{char(byte)}, 1};
    // A character is read from the bytes the code page writes it as; bytes
    // that read as one written another way are kept, so that a list goes
    // back to its own bytes.
    const auto canonical = [&](const std::string &utf8, const std::string &bytes) {
        return oneBmpCharacter(utf8) && fromBmp[codePointOf(utf8.data(), utf8.size())] == 0 &&
               converter::fromUtf8(number, utf8) == bytes;
    };
    for (int byte = 0x80; byte < 0x100; ++byte) {
        const std::string bytes(1, char(byte));
        const std::string utf8 = converter::toUtf8(number, bytes);
        if (canonical(utf8, bytes)) {
            single[size_t(byte)] = asChar(utf8);
            fromBmp[codePointOf(utf8.data(), utf8.size())] = uint16_t(byte);
            continue;
        }
        if (!utf8.empty())
            continue;
        for (int trail = 0x21; trail < 0x100; ++trail) {
            const std::string pair{char(byte), char(trail)};
            const std::string c = converter::toUtf8(number, pair);
            if (!canonical(c, pair))
                continue;
            lead[size_t(byte)] = true;
            trails[size_t(trail)] = true;
            pairs[size_t(byte << 8 | trail)] = asChar(c);
            fromBmp[codePointOf(c.data(), c.size())] = uint16_t(byte << 8 | trail);
        }
    }
}

template <bool writing>
size_t DoubleByteCodePage::walk(std::string_view bytes, char *out, const char *end, size_t &kept) const
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const size_t n = bytes.size();
    size_t size = 0;
    for (size_t i = 0; i < n;) {
        if (i + 8 <= n && isAsciiWord(bytes.data() + i)) {
            if constexpr (writing)
                std::memcpy(out + size, p + i, 8);
            size += 8;
            i += 8;
            continue;
        }
        const unsigned b = p[i];
        const CodePage::Utf8Char *c = &single[b];
        size_t used = 1;
        if (lead[b] && i + 1 < n && pairs[b << 8 | p[i + 1]].length != 0) {
            c = &pairs[b << 8 | p[i + 1]];
            used = 2;
        }
        if (c->length == 0) {
            if constexpr (writing)
                out[size] = char(b);   // kept: b is 0x80 or above
            ++size;
            ++kept;
        } else {
            // Four bytes at once where the text has room for them.
            if constexpr (writing)
                std::memcpy(out + size, c, out + size + sizeof *c <= end ? sizeof *c : c->length);
            size += c->length;
        }
        i += used;
    }
    return size;
}

DoubleByteCodePage::Decoded DoubleByteCodePage::decode(std::string_view bytes) const
{
    // A large text is cut into pieces before bytes that always begin a
    // character (a line break, a space), decoded on several threads at once:
    // first how long each piece's text is, then each into its place.
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const size_t n = bytes.size();
    const size_t pieces = piecesFor(n, size_t(1) << 20);
    const std::vector<size_t> cuts = cutsOf(n, pieces, [&](size_t at) { return !trails[p[at]]; });
    const auto piece = [&](size_t k) { return bytes.substr(cuts[k], cuts[k + 1] - cuts[k]); };
    std::vector<size_t> at(pieces + 1), kept(pieces);
    onEachPiece(pieces, [&](size_t k) { at[k + 1] = walk<false>(piece(k), nullptr, nullptr, kept[k]); });
    std::partial_sum(at.begin(), at.end(), at.begin());
    Decoded decoded;
    decoded.text.resize(at.back());
    char *const text = decoded.text.data();
    onEachPiece(pieces, [&](size_t k) {
        size_t ignored = 0;
        walk<true>(piece(k), text + at[k], text + at[k + 1], ignored);
    });
    decoded.kept = std::accumulate(kept.begin(), kept.end(), size_t(0));
    // Kept bytes side by side could read back as a UTF-8 character.
    if (decoded.kept != 0) {
        const std::optional<std::string> back = encode(decoded.text);
        decoded.exact = back && *back == bytes;
    }
    return decoded;
}

std::optional<std::string> DoubleByteCodePage::encode(std::string_view text) const
{
    const char *p = text.data();
    const size_t n = text.size();
    std::string bytes(n, '\0');   // no character takes more bytes here than in UTF-8
    char *out = bytes.data();
    for (size_t i = 0; i < n;) {
        if (i + 8 <= n && isAsciiWord(p + i)) {
            std::memcpy(out, p + i, 8);
            out += 8;
            i += 8;
            continue;
        }
        const Utf8Unit unit = utf8UnitAt(text, i);
        if (unit.kept) {
            *out++ = char(unit.byte);
            i += unit.length;
            continue;
        }
        if (unit.length > 3 || unit.surrogate)
            return std::nullopt;   // beyond the plane: no code page has it
        const char32_t c = codePointOf(p + i, unit.length);
        const uint16_t v = c < 0x80 ? uint16_t(c) : fromBmp[c];
        if (v == 0 && c != 0)
            return std::nullopt;
        if (v > 0xFF)
            *out++ = char(v >> 8);
        *out++ = char(v & 0xFF);
        i += unit.length;
    }
    bytes.resize(size_t(out - bytes.data()));
    return bytes;
}

} // namespace quorvel
