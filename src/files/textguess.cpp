#include "files/textguess.h"

#include <uchardet/uchardet.h>

#include <future>
#include <string>
#include <system_error>

namespace vcl {

namespace {

// Words beyond ASCII that let the detector's statistics outweigh the
// user's language: about four phrases in a language of another alphabet
// (measured: docs/text.md).
constexpr size_t evidenceWords = 8;
// What the guess reads of a large list: enough lines for any detector.
constexpr size_t sampleBytes = 64 * 1024;

} // namespace

std::optional<int> codePageNamed(std::string_view charset)
{
    std::string name(charset);
    for (char &c : name)
        c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c == '_' ? '-' : c);
    struct Named {
        const char *name;
        int codePage;
    };
    static constexpr Named names[] = {
        {"WINDOWS-1250", 1250}, {"ISO-8859-2", 1250},   {"WINDOWS-1251", 1251}, {"ISO-8859-5", 1251},
        {"WINDOWS-1252", 1252}, {"ISO-8859-1", 1252},   {"ISO-8859-15", 1252},  {"WINDOWS-1253", 1253},
        {"ISO-8859-7", 1253},   {"WINDOWS-1254", 1254}, {"ISO-8859-9", 1254},   {"WINDOWS-1255", 1255},
        {"ISO-8859-8", 1255},   {"ISO-8859-8-I", 1255}, {"WINDOWS-1256", 1256}, {"ISO-8859-6", 1256},
        {"WINDOWS-1257", 1257}, {"ISO-8859-13", 1257},  {"ISO-8859-4", 1257},   {"WINDOWS-1258", 1258},
        {"TIS-620", 874},       {"ISO-8859-11", 874},   {"WINDOWS-874", 874},   {"SHIFT-JIS", 932},
        {"WINDOWS-31J", 932},   {"GB18030", 936},       {"GB2312", 936},        {"GBK", 936},
        {"EUC-KR", 949},        {"UHC", 949},           {"CP949", 949},         {"BIG5", 950},
    };
    for (const Named &n : names)
        if (name == n.name)
            return n.codePage;
    return std::nullopt;
}

std::optional<int> detectedCodePage(std::string_view bytes)
{
    const uchardet_t d = uchardet_new();
    std::optional<int> found;
    if (uchardet_handle_data(d, bytes.data(), bytes.size()) == 0) {
        uchardet_data_end(d);
        found = codePageNamed(uchardet_get_charset(d));
    }
    uchardet_delete(d);
    return found;
}

quorvel::DecodedText decodeListText(std::string_view text, std::optional<quorvel::TextEncoding> as)
{
    if (as && !quorvel::isWide(as->codePage))
        if (std::optional<quorvel::DecodedText> decoded = quorvel::decodeTextAs(text, *as))
            return std::move(*decoded);
    if (quorvel::readsAsUtf8(text))
        return *quorvel::decodeTextAs(text, {quorvel::utf8, true});
    // A large list is judged by its first lines.
    const auto sample = [](std::string_view t) {
        if (t.size() <= sampleBytes)
            return t;
        const size_t end = t.rfind('\n', sampleBytes);
        return t.substr(0, end == std::string_view::npos ? sampleBytes : end + 1);
    };
    // The detector reads them on a thread of its own while the whole list
    // is decoded in the user's code page (as long as that takes, for a
    // large one), in case it is asked below.
    const auto detect = [begun = sample(text)] { return detectedCodePage(begun); };
    std::future<std::optional<int>> detected;
    try {
        detected = std::async(std::launch::async, detect);
    } catch (const std::system_error &) {
        detected = std::async(std::launch::deferred, detect);
    }
    quorvel::DecodedText mine = quorvel::decodeInCodePage(text, quorvel::userCodePage());
    // The user's code page wins unless the detector's reading is clearly
    // better: it reads as text where the user's does not, or the list has
    // words enough beyond ASCII for the detector's letter statistics to
    // tell, and its reading is no odder.
    const quorvel::Oddness own = quorvel::oddness(sample(mine.text()));
    if (own.readsAsText() && own.words < evidenceWords)
        return mine;
    const std::optional<int> found = detected.get();
    if (!found || *found == mine.encoding.codePage)
        return mine;
    const std::optional<quorvel::DecodedText> begun = quorvel::decodeTextAs(sample(text), {*found, false});
    if (!begun)
        return mine;
    const quorvel::Oddness other = quorvel::oddness(begun->text());
    if (!other.readsAsText() || (own.readsAsText() && (other.words < evidenceWords || other.odd > own.odd)))
        return mine;
    std::optional<quorvel::DecodedText> theirs = quorvel::decodeTextAs(text, {*found, false});
    return theirs ? std::move(*theirs) : mine;
}

} // namespace vcl
