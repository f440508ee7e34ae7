/*
 * Checks where the layout puts the pieces of a rich-text string by comparing them with a table of
 * expected strings. Lay parses the markup, builds a layout for one box and flattens each piece to
 * its characters and top-left corner, as in "three@0,20". The test calls Lay once per table row,
 * so a new behaviour needs only a new row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/NullRenderBackend.h"
#include "engine/ui/TextLayout.h"

using namespace engine;

namespace {
// Glyphs of the null backend at size 20: 10 wide, 20 high.
std::vector<std::string> Lay(const std::string& source, Vec2 box,
                             TextAnchor a = TextAnchor::UpperLeft, bool wrap = true) {
    NullRenderBackend measure;
    RichText t;
    ParseRichText(source, t);
    TextLayoutOptions o;
    o.fontSize = 20;
    o.alignment = a;
    o.wrap = wrap;
    o.box = box;
    TextLayout layout;
    // The options must be complete before this call, since the box, the wrapping and the alignment
    // all decide the positions read below.
    layout.Build(t, o, measure);
    std::vector<std::string> out;
    // A piece is a half-open range of byte offsets into t.plain, which holds the text without its
    // tags. A non-ASCII letter therefore counts as several bytes here but as one glyph in width.
    // The casts to int drop any fraction of a position.
    for (const TextPiece& p : layout.pieces())
        out.push_back(t.plain.substr(p.begin, p.end - p.begin) + "@" +
                      std::to_string(static_cast<int>(p.position.x)) + "," +
                      std::to_string(static_cast<int>(p.position.y)));
    return out;
}
using Pieces = std::vector<std::string>;
}  // namespace

TEST(TextLayout, BreaksAlignsAndStacksLines) {
    struct Case {
        const char* what;
        std::string source;
        Vec2 box;
        TextAnchor anchor;
        bool wrap;
        Pieces pieces;
    };
    // Expected positions follow from the glyph size. "one two" is 70 wide and fits in 75, while
    // "three" would end at 130 and moves to y 20. In the animated title "w" at size 200 is 100
    // wide and 200 high, so the line is 20 + 100 + 80 = 200 wide and starts at (1000 - 200) / 2 =
    // 400; the small runs sit at 200 - 20 = 180 to share its bottom.
    const Case cases[] = {
        {"fits", "one two", {100, 40}, TextAnchor::UpperLeft, true, {"one two@0,0"}},
        {"wraps at the space, dropping it",
         "one two three",
         {75, 60},
         TextAnchor::UpperLeft,
         true,
         {"one two@0,0", "three@0,20"}},
        {"no wrapping when off",
         "one two three",
         {75, 60},
         TextAnchor::UpperLeft,
         false,
         {"one two three@0,0"}},
        {"a word longer than the box breaks at its edge",
         "abcdefghij ab",
         {50, 80},
         TextAnchor::UpperLeft,
         true,
         {"abcde@0,0", "fghij@0,20", "ab@0,40"}},
        {"a long word starts a line of its own, broken lines aligned",
         "ab abcdefgh",
         {50, 80},
         TextAnchor::UpperRight,
         true,
         {"ab@30,0", "abcde@0,20", "fgh@20,40"}},
        {"a long word breaks inside a run, between whole characters",
         "abc<b>d\u00e9fgh</b>",
         {50, 60},
         TextAnchor::UpperLeft,
         true,
         {"abc@0,0", "d\u00e9@30,0", "fgh@0,20"}},
        {"a glyph wider than the box still takes a line each",
         "ab",
         {5, 60},
         TextAnchor::UpperLeft,
         true,
         {"a@0,0", "b@0,20"}},
        {"without wrapping a long word stays whole",
         "abcdefghij",
         {50, 60},
         TextAnchor::UpperLeft,
         false,
         {"abcdefghij@0,0"}},
        {"hard breaks and empty lines",
         "a\n\nb",
         {100, 100},
         TextAnchor::UpperLeft,
         true,
         {"a@0,0", "b@0,40"}},
        {"centred both ways", "ab", {100, 100}, TextAnchor::MiddleCenter, true, {"ab@40,40"}},
        {"lower right",
         "ab\nabcd",
         {100, 100},
         TextAnchor::LowerRight,
         true,
         {"ab@80,60", "abcd@60,80"}},
        {"a word across runs stays whole",
         "ab<b>cd</b> ef",
         {45, 60},
         TextAnchor::UpperLeft,
         true,
         {"ab@0,0", "cd@20,0", "ef@0,20"}},
        {"runs of one line share its bottom",
         "a<size=40>B</size>c",
         {200, 60},
         TextAnchor::UpperLeft,
         true,
         {"a@0,20", "B@10,0", "c@30,20"}},
        {"enlarged letter of an animated title",
         "Ho<size=200>w</size> to play",
         {1000, 200},
         TextAnchor::UpperCenter,
         true,
         {"Ho@400,180", "w@420,0", " to play@520,180"}},
        {"nothing to lay out", "", {100, 100}, TextAnchor::MiddleCenter, true, {}},
    };
    // The label names the failing row, as each row reports through the same expectation.
    for (const Case& c : cases)
        EXPECT_EQ(Lay(c.source, c.box, c.anchor, c.wrap), c.pieces) << c.what;
}
