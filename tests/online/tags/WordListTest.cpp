/*
 * Pins how raw list text is split into entries.
 */
#include <gtest/gtest.h>

#include "online/tags/WordList.h"

namespace {

using Velmora::Tsubaro::ParseWordList;

TEST(WordListTest, SkipsCommentsAndEmptyLinesAndKeepsTrailingSpaces) {
    // A carriage return is dropped but the space before it stays, since "tit " relies on it.
    EXPECT_EQ(ParseWordList("# licence\n#\n\nabc\ntit \r\n\r\n  \nlast"),
              (std::vector<std::string>{"abc", "tit ", "  ", "last"}));
    // Only a # in the first column starts a comment.
    EXPECT_EQ(ParseWordList("a#b\n #c\n"), (std::vector<std::string>{"a#b", " #c"}));
    EXPECT_TRUE(ParseWordList("").empty());
    EXPECT_TRUE(ParseWordList("\n\n# only\n").empty());
}

}  // namespace
