/*
 * Generates repeatable random text for timing, in one of several scripts. A Words object owns the
 * one random engine, and word choices, phrase lengths and punctuation all draw from it in turn, so
 * one draw more or less changes everything after it. makePhraseList appends phrases and over-long
 * lines to a single string and counts the special lines as it writes them; longPhraseWithBlueberry
 * builds one text of a set size around a marker word.
 */
#include "phrases.h"

#include <algorithm>
#include <iterator>
#include <random>
#include <string_view>

namespace bench {

namespace {

constexpr std::string_view words[] = {
    "apple", "banana", "blueberry", "cherry", "lemon", "lime", "mango", "peach", "pear", "plum",
    "raspberry", "strawberry", "melon", "grape", "apricot", "fig", "kiwi", "orange", "coconut",
    "ice", "cream", "icecream", "pie", "tart", "cake", "split", "sorbet", "custard", "pudding",
    "waffle", "pancake", "muffin", "cookie", "biscuit", "scone", "jam", "jelly", "honey", "syrup",
    "chocolate", "vanilla", "caramel", "toffee", "fudge", "nougat", "meringue", "sundae",
    "blue", "red", "green", "yellow", "purple", "golden", "dark", "pale", "bright", "deep",
    "very", "ripe", "sweet", "sour", "fresh", "frozen", "warm", "cold", "soft", "crisp", "creamy",
    "whipped", "baked", "roasted", "sliced", "fried", "glazed", "toasted", "candied", "salted",
    "today", "tomorrow", "yesterday", "always", "never", "sometimes", "again", "later", "now",
    "is", "was", "are", "the", "a", "an", "and", "or", "with", "without", "for", "of", "on", "in",
    "best", "good", "great", "lovely", "favourite", "perfect", "simple", "classic", "homemade",
    "I'm", "you're", "we", "they", "my", "your", "our", "grandma's", "summer", "winter", "autumn",
    "spring", "morning", "evening", "party", "picnic", "breakfast", "dessert", "lunch", "dinner",
};
// Windows-1252 bytes, one word in three of an accented list.
constexpr std::string_view accented[] = {
    "caf\xE9", "cr\xE8me", "br\xFBl\xE9", "p\xE2tisserie", "cr\xEApe", "gl\xE4nzend", "s\xFC\xDF",
    "ma\xF1" "ana", "pi\xF1" "a", "a\xE7" "a\xED", "fa\xE7" "ade", "na\xEFve", "d\xE9j\xE0", "\x80uro",
    "\x93quoted\x94", "\xC9t\xE9", "gar\xE7on", "\xFC" "ber", "K\xF6ln", "Stra\xDF" "e",
};
// UTF-8, the words of a Cyrillic list.
constexpr std::string_view cyrillic[] = {
    "яблоко", "банан", "черника", "вишня", "лимон", "манго", "персик", "груша", "слива", "малина",
    "клубника", "дыня", "виноград", "абрикос", "мороженое", "пирог", "торт", "блин", "варенье", "мёд",
    "синий", "красный", "зелёный", "жёлтый", "спелый", "сладкий", "свежий", "холодный", "тёплый",
    "сегодня", "завтра", "вчера", "всегда", "никогда", "и", "или", "с", "без", "для", "на", "в",
    "лучший", "хороший", "бабушкин", "лето", "зима", "осень", "весна", "утро", "вечер", "обед", "ужин",
};
// UTF-8, the words of a Japanese list.
constexpr std::string_view japanese[] = {
    "りんご", "バナナ", "ブルーベリー", "さくらんぼ", "レモン", "マンゴー", "桃", "梨", "苺", "葡萄",
    "アイスクリーム", "ケーキ", "パイ", "ジャム", "蜂蜜", "青い", "赤い", "緑", "黄色", "甘い", "冷たい",
    "今日", "明日", "昨日", "いつも", "と", "の", "夏", "冬", "秋", "春", "朝", "夜", "朝食", "夕食",
};
// UTF-8, the words of a Hebrew list.
constexpr std::string_view hebrew[] = {
    "תפוח", "בננה", "אוכמניות", "דובדבן", "לימון", "מנגו", "אפרסק", "אגס", "שזיף", "פטל",
    "תות", "מלון", "ענבים", "גלידה", "עוגה", "פאי", "ריבה", "דבש", "כחול", "אדום", "ירוק",
    "צהוב", "בשל", "מתוק", "טרי", "קר", "חם", "היום", "מחר", "אתמול", "תמיד", "אף", "פעם", "ו",
    "או", "עם", "בלי", "של", "הכי", "טוב", "סבתא", "קיץ", "חורף", "סתיו", "אביב", "בוקר", "ערב",
};
constexpr std::string_view endings[] = {"", "", "", "", "", "", "", "", ".", "!", "?", "!!", " ", "..."};
// Repeated entries weight the uniform draw, so a plain space is the usual join. Each join is drawn
// on its own, so a bracket need not have a partner.
constexpr std::string_view joins[] = {" ", " ", " ", " ", " ", " ", " ", " ", " ", ", ", ": ", " = ", " (", ") "};

class Words {
public:
    Words(uint32_t seed, Script script) : random(seed), script(script) {}

    std::string_view word()
    {
        switch (script) {
        case Script::Cyrillic:
            return cyrillic[pick(std::size(cyrillic))];
        case Script::Japanese:
            return japanese[pick(std::size(japanese))];
        case Script::Hebrew:
            return hebrew[pick(std::size(hebrew))];
        case Script::Accented1252:
            // Two draws in three fall through to the plain words, which are ASCII and so the same
            // bytes in Windows-1252.
            if (pick(3) == 0)
                return accented[pick(std::size(accented))];
            [[fallthrough]];
        case Script::Ascii:
            break;
        }
        return words[pick(std::size(words))];
    }

    void appendPhrase(std::string &out)
    {
        // Two draws summed give 1 to 9 words with 5 the likeliest; picks of 2 and 4 make 7.
        const size_t count = 1 + pick(5) + pick(5);
        // `out` may already hold earlier lines, so the capital below needs this phrase's own first
        // byte.
        const size_t start = out.size();
        for (size_t i = 0; i < count; ++i) {
            if (i > 0)
                out += joins[pick(std::size(joins))];
            out += word();
        }
        // Bytes of Cyrillic, Hebrew and Japanese characters lie outside a to z, so those phrases
        // stay unchanged.
        if (pick(2) == 0 && out[start] >= 'a' && out[start] <= 'z')
            out[start] = char(out[start] - 'a' + 'A');
        out += endings[pick(std::size(endings))];
    }

    // Words until the text reaches `bytes`; the last one is cut to fit.
    void appendWords(std::string &out, size_t bytes, bool withBlueberry)
    {
        // `bytes` is the size of the whole string, earlier text included, not an amount to add.
        while (out.size() < bytes) {
            std::string_view w = word();
            if (!withBlueberry && w == "blueberry")
                continue;
            out += w;
            out += ' ';
        }
        out.resize(bytes);
        // A UTF-8 character cut short at the end becomes spaces.
        size_t lead = out.size();
        while (lead > 0 && (static_cast<unsigned char>(out[lead - 1]) & 0xC0) == 0x80)
            --lead;
        // Windows-1252 must stay out of this: its accented letters are single bytes, and a final
        // 0xE9 would pass for the start of a three-byte character and be blanked.
        if (lead > 0 && static_cast<unsigned char>(out[lead - 1]) >= 0xC0 && (script == Script::Cyrillic || script == Script::Hebrew)) {
            const unsigned char c = static_cast<unsigned char>(out[lead - 1]);
            const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            // A text ending in a lone 0xD0 has one byte of the two needed and gets a space; 0xD0
            // 0xB1 is whole and stays. Overwriting, not trimming, keeps the size at exactly
            // `bytes`.
            if (out.size() - (lead - 1) < need)
                std::fill(out.begin() + std::ptrdiff_t(lead - 1), out.end(), ' ');
        }
    }

    // The upper bound is inclusive, hence n - 1; n must not be 0, which would wrap to the largest
    // size_t.
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); }

private:
    std::mt19937 random;
    Script script;
};

} // namespace

PhraseList makePhraseList(int lines, uint32_t seed, Script script)
{
    Words w(seed, script);
    PhraseList list;
    list.lines = lines;
    list.bytes.reserve(size_t(lines) * 36);
    // "A few" of each at every size: at least three of both, even in a
    // thousand lines.
    const int loneEvery = std::max(1, std::min(5000, lines / 3));
    // The floor of 1 keeps the remainders below from dividing by zero in lists under three lines.
    // For 1,000 lines both intervals are 333: long lines fall at 166, 499 and 832, lone LFs at
    // 111, 444 and 777.
    const int longEvery = std::max(1, std::min(20000, lines / 3));
    for (int i = 0; i < lines; ++i) {
        if (i % longEvery == longEvery / 2) {
            // The current size is added because appendWords takes a total; the line itself gets
            // 4,097 to 12,096 bytes.
            w.appendWords(list.bytes, list.bytes.size() + 4097 + w.pick(8000), true);
            ++list.longLines;
        } else {
            w.appendPhrase(list.bytes);
        }
        if (i % loneEvery == loneEvery / 3) {
            list.bytes += '\n';
            ++list.loneLineFeeds;
        } else {
            list.bytes += "\r\n";
        }
    }
    return list;
}

std::string longPhraseWithBlueberry(size_t bytes, uint32_t seed)
{
    Words w(seed, Script::Ascii);
    std::string s;
    // For 4,096 bytes this lands between 1,848 and 2,247. `bytes` should be at least 420: there
    // the latest start is 409 and the 11-byte marker just fits, while under 400 the unsigned
    // subtraction wraps.
    const size_t middle = bytes / 2 - 200 + w.pick(400);
    w.appendWords(s, middle, false);
    s += " blueberry ";
    // Continues the same string up to the full size, again skipping the marker word so that it
    // occurs once.
    w.appendWords(s, bytes, false);
    return s;
}

} // namespace bench
