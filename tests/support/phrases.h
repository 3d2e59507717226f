// The phrase list the window starts with, stated here and not read from the
// program, and how its phrases look under a few words.
#pragma once

#include <map>
#include <string>
#include <vector>

// Line by line; three lines end with a space, which belongs to the phrase.
inline const std::vector<std::string> defaultPhrases = {
    "Blue ice", "Ice cream", "Icecream", "Banana blueberry split", "Very ripe banana",
    "Whipped cream?", "Yes! ", "No icecream today", "Today I'm very blue.",
    "Yes! no!, yes!, no? no! ", "Blueberry icecream", "Best pie is blueberry",
    "blueberry is very blue "};

// The list as the box holds it and a save writes it: each line and CR LF.
inline std::string defaultListText()
{
    std::string text;
    for (const std::string &line : defaultPhrases)
        text += line + "\r\n";
    return text;
}

// Under a word as typed into the highlight box, the default phrases it
// highlights, marked as support/celllook.h reads them; the others stay plain.
inline const std::map<std::string, std::vector<std::string>> defaultMarks = {
    {"blueberry",
     {"Banana [blueberry] split", "[Blueberry] icecream", "Best pie is [blueberry]", "[blueberry] is very blue "}},
    // The first occurrence counts: 'very' in 'Very ripe' and, past 'blueberry', in 'is very blue'.
    {"very", {"[Very] ripe banana", "Today I'm [very] blue.", "blueberry is [very] blue "}},
    // Not inside 'Icecream' or 'icecream': no delimiter after it.
    {"ice", {"Blue [ice]", "[Ice] cream"}},
};

// A long list of lines numbered throughout, of at least atLeast bytes: a
// slice written twice, dropped or out of place shows as a difference.
inline std::string numberedList(size_t atLeast)
{
    std::string text;
    for (int i = 0; text.size() < atLeast; ++i)
        text += "phrase number " + std::to_string(i) + " of a long list\r\n";
    return text;
}
