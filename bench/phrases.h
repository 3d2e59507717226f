// Phrase lists for the benchmark: lines as people keep them (a few words,
// now and then a question or an exclamation), CR LF endings with a few lone
// LFs, and a few lines longer than a phrase is ever picked. The same seed
// gives the same file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

struct PhraseList {
    std::string bytes;
    int lines = 0;          // lines as the list counts them
    int loneLineFeeds = 0;  // lines ended by LF alone
    int longLines = 0;      // lines over 4,096 bytes
};

enum class Script {
    Ascii,          // English words: ASCII, so UTF-8 and 8-bit alike
    Cyrillic,       // Russian words in UTF-8
    Hebrew,         // Hebrew words in UTF-8: lines the phrase box draws itself
    Accented1252,   // English words and one in three accented, in Windows-1252
    Japanese,       // Japanese words in UTF-8 (the bench writes them in Shift-JIS)
};

PhraseList makePhraseList(int lines, uint32_t seed, Script script = Script::Ascii);

// A phrase of exactly `bytes` bytes with " blueberry " about in its middle,
// so a highlight splits it into three long pieces.
std::string longPhraseWithBlueberry(size_t bytes, uint32_t seed);

} // namespace bench
