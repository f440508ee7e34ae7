#pragma once
#include <cstddef>
#include <vector>

#include "engine/render/RenderBackend.h"
#include "engine/ui/RichText.h"

namespace engine {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

struct TextLayoutOptions {
    float fontSize = 40;
    bool bold = false, italic = false;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;  // break lines between words to fit the box width
    float lineSpacing = 1;
    Vec2 box;  // canvas units
};

// One run's part of one line.
struct TextPiece {
    std::size_t begin = 0, end = 0;  // bytes of the plain text
    Vec2 position;                   // top-left, from the box's top-left corner, y down
    Vec2 size;
    float fontSize = 0;
    bool hasColor = false;
    Color color;
    bool bold = false, italic = false;
};

// Lines of runs placed in a box: hard breaks at '\n', soft breaks at spaces (the spaces at a
// soft break are dropped; a word longer than the box keeps its own line), lines aligned in
// the box, runs of one line sharing its bottom. Buffers are kept between builds.
class TextLayout {
public:
    void Build(const RichText& text, const TextLayoutOptions& options, TextMeasurer& measurer);
    const std::vector<TextPiece>& pieces() const { return m_pieces; }
    Vec2 size() const { return m_size; }
    int lineCount() const { return static_cast<int>(m_lines.size()); }

private:
    enum class Kind { Word, Space, Newline };
    struct Token {
        std::size_t begin, end, run;
        Kind kind;
        float width, height;
    };
    struct Line {
        std::size_t first, last;  // tokens
        float width, height;
    };
    std::vector<Token> m_tokens;
    std::vector<Line> m_lines;
    std::vector<TextPiece> m_pieces;
    Vec2 m_size;
};

}  // namespace engine
