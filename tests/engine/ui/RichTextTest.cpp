/*
 * Checks the parser that splits marked-up text into plain text and styled runs, and the escaping
 * that keeps tags in a name from acting. Each run is a range of the plain text with its style;
 * Describe turns the runs into short strings, so that a table can state both the text and its
 * styling. Tags that take effect vanish from the plain text, and all others stay in it as ordinary
 * characters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/RichText.h"

using namespace engine;

namespace {
std::string Hex(Color c) {
    char buf[16];
    // Adding 0.5 rounds to the nearest step, so a channel of 0.5 gives 127.5 + 0.5 = 128, printed
    // as 80.
    auto b = [](float v) { return static_cast<unsigned>(v * 255 + 0.5f); };
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", b(c.r), b(c.g), b(c.b), b(c.a));
    return buf;
}
// Each run as "[style]text", the style listing bold, italic, size and colour when set.
std::vector<std::string> Describe(const RichText& t) {
    std::vector<std::string> out;
    // A run covers begin up to but not including end, counted in bytes of plain. The style begins
    // with a space, which substr(1) drops.
    for (const TextRun& r : t.runs) {
        std::string style;
        if (r.bold) style += " b";
        if (r.italic) style += " i";
        if (r.size > 0) style += " size=" + std::to_string(static_cast<int>(r.size));
        if (r.hasColor) style += " " + Hex(r.color);
        std::string text = t.plain.substr(r.begin, r.end - r.begin);
        out.push_back(style.empty() ? text : "[" + style.substr(1) + "]" + text);
    }
    return out;
}
}  // namespace

TEST(RichText, ParsesTagsIntoRuns) {
    using Runs = std::vector<std::string>;
    struct Case {
        const char* source;
        const char* plain;
        Runs runs;
    };
    // A tag left as text does not split the run around it. In "<b><i>x</b></i>" the </b> meets an
    // open <i>, so it becomes text inside the bold italic run, and </i> then closes as usual.
    // Within <noparse> even a </b> leaves bold on, and the <noparse> tags themselves match in
    // either case.
    const Case cases[] = {
        {"plain words", "plain words", {"plain words"}},
        {"", "", {}},
        {"a<b>b</b>c", "abc", {"a", "[b]b", "c"}},
        {"<b><i>bi</i>b</b>", "bib", {"[b i]bi", "[b]b"}},
        {"<color=red>x<size=60>y</size></color>z",
         "xyz",
         {"[#ff0000ff]x", "[size=60 #ff0000ff]y", "z"}},
        {"<color=#00ff0080>half</color>", "half", {"[#00ff0080]half"}},
        {"<color=yellow>1. Kai  -  500</color>", "1. Kai  -  500", {"[#ffff00ff]1. Kai  -  500"}},
        {"How<size=200> </size>to", "How to", {"How", "[size=200] ", "to"}},
        {"<B>loud</B>", "loud", {"[b]loud"}},
        // Unknown or malformed tags stay as text.
        {"<blink>x</blink>", "<blink>x</blink>", {"<blink>x</blink>"}},
        {"<size=big>x</size>", "<size=big>x</size>", {"<size=big>x</size>"}},
        {"<size=0>x", "<size=0>x", {"<size=0>x"}},
        {"<color=mauve>x</color>", "<color=mauve>x</color>", {"<color=mauve>x</color>"}},
        {"<color=#12345>x", "<color=#12345>x", {"<color=#12345>x"}},
        {"<b=1>x", "<b=1>x", {"<b=1>x"}},
        {"1 < 2 and <b>3</b>", "1 < 2 and 3", {"1 < 2 and ", "[b]3"}},
        {"a <b", "a <b", {"a <b"}},
        // Closing tags must match the innermost open one; open tags last to the end.
        {"x</b>", "x</b>", {"x</b>"}},
        {"<b><i>x</b></i>", "x</b>", {"[b i]x</b>"}},
        // Between <noparse> and its end everything is text.
        {"<noparse><b>x</b></noparse>y", "<b>x</b>y", {"<b>x</b>y"}},
        {"<b><NoParse></b></NOPARSE></b>", "</b>", {"[b]</b>"}},
        {"<noparse><size=9>x", "<size=9>x", {"<size=9>x"}},
        {"Activo la acción <color=green>Tap",
         "Activo la acción Tap",
         {"Activo la acción ", "[#008000ff]Tap"}},
    };
    for (const Case& c : cases) {
        RichText t;
        ParseRichText(c.source, t);
        EXPECT_EQ(t.plain, c.plain) << c.source;
        EXPECT_EQ(Describe(t), c.runs) << c.source;
    }
}

TEST(RichText, ReusedOutputStartsClean) {
    RichText t;
    ParseRichText("<b>first</b>", t);
    // The same output is filled again and again; runs or text left from the call before would show
    // up in the description.
    ParseRichText("second", t);
    EXPECT_EQ(Describe(t), (std::vector<std::string>{"second"}));
    PlainText("<b>raw</b>", t);
    EXPECT_EQ(Describe(t), (std::vector<std::string>{"<b>raw</b>"}));
}

// A name from outside, escaped, shows as written and never changes the style around it.
TEST(RichText, EscapedTextShowsLiterallyInsideAWrapper) {
    // The names include the tags that could end the wrapper or the escaping itself, such as
    // </color> and </noparse>, and a tag hidden inside another, "a<<b>>c".
    const char* names[] = {
        "<size=900>X", "</color>", "<b>Wolf</b>", "<noparse>",  "</noparse><i>",
        "a<<b>>c",     "<",        "<color=red>", "plain Wolf", "<NOPARSE></noparse>x"};
    for (const char* name : names) {
        RichText t;
        ParseRichText(EscapeRichText(name), t);
        EXPECT_EQ(Describe(t), (std::vector<std::string>{name})) << name;
        // A single yellow run proves that the name neither closed the colour nor opened a style:
        // an acting </color> would split the line in two.
        ParseRichText("<color=yellow>1. " + EscapeRichText(name) + "  -  5</color>", t);
        EXPECT_EQ(Describe(t),
                  (std::vector<std::string>{"[#ffff00ff]1. " + std::string(name) + "  -  5"}))
            << name;
    }
    EXPECT_EQ(EscapeRichText("no tags"), "no tags");
}
