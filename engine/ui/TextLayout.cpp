/*
 * Lays out runs in three passes: cut them into measured tokens, gather the tokens into lines, then
 * place each line's tokens as pieces. Lines refer to tokens by index and tokens refer to runs, so
 * the token list must stay unchanged once the lines are built.
 */
#include "engine/ui/TextLayout.h"

#include <algorithm>
#include <string_view>

namespace engine {

void TextLayout::Build(const RichText& t, const TextLayoutOptions& o, TextMeasurer& m) {
    m_tokens.clear();
    m_lines.clear();
    m_pieces.clear();
    m_size = {};
    std::string_view plain = t.plain;
    auto sizeOf = [&](const TextRun& r) { return r.size > 0 ? r.size : o.fontSize; };

    for (std::size_t ri = 0; ri < t.runs.size(); ++ri) {
        const TextRun& r = t.runs[ri];
        for (std::size_t i = r.begin; i < r.end;) {
            std::size_t j = i + 1;
            Kind kind = Kind::Word;
            if (plain[i] == '\n') {
                kind = Kind::Newline;
            } else if (plain[i] == ' ') {
                kind = Kind::Space;
                while (j < r.end && plain[j] == ' ') ++j;
            } else {
                while (j < r.end && plain[j] != ' ' && plain[j] != '\n') ++j;
            }
            std::string_view piece =
                kind == Kind::Newline ? plain.substr(i, 0) : plain.substr(i, j - i);
            Vec2 s = m.MeasureText(piece, sizeOf(r), o.bold || r.bold, o.italic || r.italic);
            m_tokens.push_back({i, j, ri, kind, kind == Kind::Newline ? 0 : s.x, s.y});
            i = j;
        }
    }
    if (m_tokens.empty()) return;

    const std::size_t n = m_tokens.size();
    // Zero turns soft breaks off, as the test below requires a positive width.
    const float maxWidth = o.wrap ? o.box.x : 0;
    Line cur{0, 0, 0, 0};
    // Held apart from the line's width until another word follows, so that a soft break can drop
    // them.
    float pending = 0;  // spaces after the line's last word
    bool hasWord = false;
    std::size_t wordEnd = 0;
    for (std::size_t k = 0; k < n;) {
        const Token& tk = m_tokens[k];
        if (tk.kind == Kind::Newline) {
            m_lines.push_back({cur.first, k, cur.width + pending, std::max(cur.height, tk.height)});
            cur = {k + 1, 0, 0, 0};
            pending = 0;
            hasWord = false;
            ++k;
            continue;
        }
        if (tk.kind == Kind::Space) {
            pending += tk.width;
            cur.height = std::max(cur.height, tk.height);
            ++k;
            continue;
        }
        // A word: the word tokens that touch, whatever their runs.
        std::size_t g = k;
        // Words that touch across a style change are summed, so a word with one bold letter is not
        // split.
        float w = 0, h = 0;
        for (; g < n && m_tokens[g].kind == Kind::Word; ++g) {
            w += m_tokens[g].width;
            h = std::max(h, m_tokens[g].height);
        }
        // In a box 100 wide, words of 60 and 50 with a space of 10 need 120, so the first line
        // closes at width 60 and the second word starts the next. Without hasWord, a word wider
        // than the box would leave an empty line before it.
        if (maxWidth > 0 && hasWord && cur.width + pending + w > maxWidth) {
            m_lines.push_back({cur.first, wordEnd, cur.width, cur.height});
            cur = {k, 0, 0, 0};
        } else {
            cur.width += pending;
        }
        pending = 0;
        cur.width += w;
        cur.height = std::max(cur.height, h);
        hasWord = true;
        wordEnd = g;
        k = g;
    }
    // Closes the last line, which is empty when the text ends in a newline; its height then comes
    // from baseHeight.
    m_lines.push_back({cur.first, n, cur.width + pending, cur.height});

    const float baseHeight = m.MeasureText({}, o.fontSize, o.bold, o.italic).y;
    float total = 0, widest = 0;
    for (Line& line : m_lines) {
        if (line.height <= 0) line.height = baseHeight;
        total += line.height * o.lineSpacing;
        widest = std::max(widest, line.width);
    }
    // The enum's order is relied on here: MiddleRight is 5, so column 2 and row 1. Half of each
    // index is the share of free space put before the text: none, half or all.
    const int column = static_cast<int>(o.alignment) % 3, row = static_cast<int>(o.alignment) / 3;
    float y = (o.box.y - total) * 0.5f * static_cast<float>(row);
    for (const Line& line : m_lines) {
        float x = (o.box.x - line.width) * 0.5f * static_cast<float>(column);
        std::size_t firstPiece = m_pieces.size(), lastRun = ~std::size_t{0};
        for (std::size_t k = line.first; k < line.last; ++k) {
            const Token& tk = m_tokens[k];
            if (tk.kind == Kind::Newline) continue;
            // Neighbouring tokens of one run become a single piece, so words and the spaces
            // between them stay together.
            if (m_pieces.size() > firstPiece && lastRun == tk.run &&
                m_pieces.back().end == tk.begin) {
                TextPiece& p = m_pieces.back();
                p.end = tk.end;
                p.size.x += tk.width;
                p.size.y = std::max(p.size.y, tk.height);
            } else {
                const TextRun& r = t.runs[tk.run];
                TextPiece p;
                p.begin = tk.begin;
                p.end = tk.end;
                p.position = {x, 0};
                p.size = {tk.width, tk.height};
                p.fontSize = sizeOf(r);
                p.hasColor = r.hasColor;
                p.color = r.color;
                p.bold = o.bold || r.bold;
                p.italic = o.italic || r.italic;
                m_pieces.push_back(p);
                lastRun = tk.run;
            }
            x += tk.width;
        }
        for (std::size_t i = firstPiece; i < m_pieces.size(); ++i)
            m_pieces[i].position.y = y + line.height - m_pieces[i].size.y;
        y += line.height * o.lineSpacing;
    }
    m_size = {widest, total};
}

}  // namespace engine
