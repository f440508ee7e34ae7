#pragma once
#include <cstddef>
#include <string_view>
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
    // Above 0 and below fontSize: a text that leaves its box is shrunk, every run alike, down
    // to this size at most.
    float minFontSize = 0;
    // A text still too wide loses characters for an ellipsis: at its end, or in its middle so
    // that both ends stay (a ranking row keeps its place and its score). One line only.
    enum class Cut { None, End, Middle };
    Cut cut = Cut::None;
    // Lines are placed and stacked as if every run had the base size: a larger run swells in
    // place from the line's foot and pushes only what follows it.
    bool placeByBaseSize = false;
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
    bool ellipsis = false;  // draws the ellipsis, not the plain text's bytes
};

inline constexpr const char* kEllipsis = "\u2026";

// Lines of runs placed in a box: hard breaks at '\n', soft breaks at spaces (the spaces at a
// soft break are dropped; a word longer than the box breaks between characters), lines aligned in
// the box, runs of one line sharing its bottom. Buffers are kept between builds.
class TextLayout {
public:
    void Build(const RichText& text, const TextLayoutOptions& options, TextMeasurer& measurer);
    // The text a piece draws.
    static std::string_view Shown(const TextPiece& piece, std::string_view plain) {
        return piece.ellipsis ? std::string_view(kEllipsis)
                              : plain.substr(piece.begin, piece.end - piece.begin);
    }
    const std::vector<TextPiece>& pieces() const { return m_pieces; }
    Vec2 size() const { return m_size; }
    int lineCount() const { return static_cast<int>(m_lines.size()); }

private:
    enum class Kind { Word, Space, Newline };
    struct Token {
        std::size_t begin, end, run;
        Kind kind;
        float width, height;
        float baseWidth;  // at the base size
    };
    struct Line {
        std::size_t first, last;  // tokens
        float width, height;
        float baseWidth;
    };
    void BuildScaled(const RichText& text, const TextLayoutOptions& options, TextMeasurer& m,
                     float scale);
    bool Fits(const TextLayoutOptions& options) const;
    // Splits the word from token `first` where it leaves `room`; the token after the part
    // that fits.
    std::size_t SplitWord(std::string_view plain, const RichText& text,
                          const TextLayoutOptions& options, TextMeasurer& m, float scale,
                          std::size_t first, float room);
    void CutLine(std::string_view plain, const TextLayoutOptions& options, TextMeasurer& m);
    std::vector<Token> m_tokens;
    std::vector<Line> m_lines;
    std::vector<TextPiece> m_pieces;
    Vec2 m_size;
};

}  // namespace engine
