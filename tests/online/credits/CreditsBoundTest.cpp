// What of a credits text is laid out: whole lines within the bound, an ellipsis line for the rest.
#include <gtest/gtest.h>

#include <algorithm>

#include "online/credits/CreditsBound.h"

using namespace Velmora::Tsubaro;

namespace {
std::string Lines(std::size_t n, std::size_t width = 10) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += std::string(width - 1, 'a' + i % 26) + "\n";
    return s;
}
}  // namespace

TEST(CreditsBound, KeepsWholeLinesWithinTheBoundAndMarksTheCut) {
    const std::string cut(kCreditsCut);
    struct Case {
        const char* what;
        std::string text;
        std::string shown;
    };
    const std::string longLines = Lines(1000, 100);                    // 100 KB
    const std::size_t keep = (kCreditsMaxBytes / 100 - 1) * 100 + 99;  // up to the last break
    const std::vector<Case> cases = {
        {"short credits", "TSUBARO\n\nMusic: the rain\nThank you!", ""},
        {"exactly the line bound", Lines(kCreditsMaxLines), ""},
        {"one line too many", Lines(kCreditsMaxLines + 1),
         Lines(kCreditsMaxLines).substr(0, kCreditsMaxLines * 10 - 1) + cut},
        {"long lines past the byte bound", longLines, longLines.substr(0, keep) + cut},
        {"8 MiB of lines", Lines((8u << 20) / 10),
         Lines(kCreditsMaxLines).substr(0, kCreditsMaxLines * 10 - 1) + cut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string shown = BoundCredits(c.text);
        EXPECT_EQ(shown, c.shown.empty() ? c.text : c.shown);
        // Only the head of the reply is fetched: it must lay out as the whole text would.
        EXPECT_EQ(BoundCredits(std::string_view(c.text).substr(0, kCreditsFetchBytes)), shown);
        EXPECT_LE(shown.size(), kCreditsMaxBytes + cut.size());
        EXPECT_LE(static_cast<std::size_t>(std::count(shown.begin(), shown.end(), '\n')),
                  kCreditsMaxLines);
    }
}

// One endless line is cut where a character begins, never inside one.
TEST(CreditsBound, AnEndlessLineIsCutBetweenCharacters) {
    std::string text;
    while (text.size() < 3 * kCreditsMaxBytes) text += "\u00e9";  // two bytes each
    text = "x" + text;  // so that the bound falls inside a character
    const std::string shown = BoundCredits(text);
    const std::string cut(kCreditsCut);
    ASSERT_GT(shown.size(), cut.size());
    const std::string kept = shown.substr(0, shown.size() - cut.size());
    EXPECT_EQ(shown.substr(kept.size()), cut);
    EXPECT_EQ(kept.size(), kCreditsMaxBytes - 1);
    EXPECT_EQ(text.compare(0, kept.size(), kept), 0);
}
