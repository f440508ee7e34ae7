#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// One stretch of the visible text in one style.
struct TextRun {
    std::size_t begin = 0, end = 0;  // bytes of RichText::plain
    float size = 0;                  // 0: the text's own size
    bool hasColor = false;
    Color color;
    bool bold = false, italic = false;
};

struct RichText {
    std::string plain;          // the text without its tags
    std::vector<TextRun> runs;  // cover plain, in order, none empty
};

// Tags: <b>, <i>, <size=N> (canvas units), <color=name> or <color=#rrggbb> / #rrggbbaa,
// closed by </b>, </i>, </size>, </color>; names are not case-sensitive and tags nest. A tag
// that is unknown, malformed, or closes anything but the innermost open tag is shown as text;
// a tag left open lasts to the end. Between <noparse> and the next </noparse> (or the end)
// everything is text. Reuses out's buffers.
void ParseRichText(std::string_view source, RichText& out);
// Outside text (a player's name, a reply) that shows exactly as written wherever it is put
// into a rich text: every "<" is wrapped so that it can open no tag.
std::string EscapeRichText(std::string_view text);
// The whole text as one plain run.
void PlainText(std::string_view source, RichText& out);
// A colour name (aqua, black, blue, brown, cyan, darkblue, fuchsia, green, grey, lightblue,
// lime, magenta, maroon, navy, olive, orange, purple, red, silver, teal, white, yellow) or hex.
bool ParseColorValue(std::string_view value, Color& out);

}  // namespace engine
