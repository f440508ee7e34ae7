#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "online/StaticData.h"

namespace {

using Velmora::Tsubaro::StaticData;

TEST(StaticDataTest, AllowedWordsKeepTheirFiveRunsAndRepeats) {
    const auto& words = StaticData::ALLOWED_WORDS;
    for (std::string_view w : words) EXPECT_FALSE(w.empty());
    // The first and last word of every run.
    EXPECT_EQ(words[0], "Agile");
    // The runs span 0-59, 60-149, 150-179, 180-209 and 210-239, so a word added or lost in an
    // early run shifts the later bounds and fails here.
    EXPECT_EQ(words[59], "Wise");
    EXPECT_EQ(words[60], "Angel");
    EXPECT_EQ(words[149], "Wrath");
    EXPECT_EQ(words[150], "Black");
    EXPECT_EQ(words[179], "Thunder");
    EXPECT_EQ(words[180], "bang");
    EXPECT_EQ(words[209], "tooth");
    EXPECT_EQ(words[210], "Bang");
    EXPECT_EQ(words[239], "Tooth");
    EXPECT_EQ(std::count(words.begin(), words.end(), "Ghost"), 3);
    EXPECT_EQ(std::count(words.begin(), words.end(), "Phantom"), 3);
    // The repeated words belong to the table: removing duplicates would leave 205 entries and
    // break the indexes above.
    EXPECT_EQ(std::set<std::string_view>(words.begin(), words.end()).size(), 205u);
    // The last run is the run before it, capitalised.
    for (std::size_t i = 180; i < 210; ++i) {
        // The two runs pair up 30 apart, as 180 "bang" with 210 "Bang".
        std::string capitalised(words[i]);
        capitalised[0] = static_cast<char>(std::toupper(capitalised[0]));
        EXPECT_EQ(words[i + 30], capitalised) << i;
        EXPECT_TRUE(std::islower(static_cast<unsigned char>(words[i][0]))) << i;
    }
    for (std::size_t i = 0; i < 180; ++i)
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(words[i][0]))) << words[i];
}

TEST(StaticDataTest, OffensiveWordsHaveTheEntryForm) {
    const auto& lines = StaticData::OFFENSIVE_WORDS;
    // Plain entries, sound-alike entries after "~" and excuses after "+".
    std::vector<std::string> words, sounds, excuses;
    for (const std::string& line : lines)
        (line.starts_with('~')   ? sounds.push_back(line.substr(1))
         : line.starts_with('+') ? excuses.push_back(line.substr(1))
                                 : words.push_back(line));
    EXPECT_GT(words.size(), 1000u);
    EXPECT_GT(sounds.size(), 1000u);
    EXPECT_GT(excuses.size(), 1000u);
    std::set<std::string> seen;
    for (const std::string& line : lines) EXPECT_TRUE(seen.insert(line).second) << line;
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
    for (const auto* list : {&words, &sounds}) {
        for (const std::string& w : *list) {
            EXPECT_GE(w.size(), 2u) << w;
            EXPECT_LE(w.size(), 19u) << w;
            EXPECT_TRUE(std::all_of(w.begin(), w.end(), [&](char c) {
                // The sound-alike form has letters and boundaries only.
                return (c >= 'a' && c <= 'z') || c == ' ' ||
                       (list == &words && ((c >= '0' && c <= '9') || c == '-' || c == '\''));
            })) << w;
            // Boundary spaces at either end; one space between words; letters in every entry.
            EXPECT_EQ(w.find("  "), std::string::npos) << w;
            EXPECT_TRUE(std::any_of(w.begin(), w.end(), [](char c) {
                return c >= 'a' && c <= 'z';
            })) << w;
        }
    }
    for (const std::string& w : excuses)
        EXPECT_TRUE(std::all_of(w.begin(), w.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || c == '\'';
        })) << w;
    const auto count = [&](auto anchored) {
        return std::count_if(words.begin(), words.end(), anchored);
    };
    EXPECT_GT(count([](const std::string& w) { return w.back() == ' ' && w.front() != ' '; }), 10);
    EXPECT_GT(count([](const std::string& w) { return w.front() == ' ' && w.back() != ' '; }), 10);
    EXPECT_GT(count([](const std::string& w) { return w.front() == ' ' && w.back() == ' '; }), 10);
    // Compounds too: an anchored entry at a word's start before a letter, or its end after one.
    for (const char* entry :
         {"blow j", "cabron", "tit ", " ass ", "cono ", "~fuk ", "+snigger", " cockg", "gprick "})
        EXPECT_NE(std::find(lines.begin(), lines.end(), entry), lines.end()) << entry;
}

}  // namespace
