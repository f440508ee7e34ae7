/*
 * Turns styled runs of text into positioned pieces inside a box. BuildScaled splits the runs into
 * tokens, gathers the tokens into lines and places each line as pieces; SplitWord helps it by
 * cutting a token in two when a word is wider than the line. Build repeats this at other scales
 * when the text has to shrink, then lets CutLine shorten a single line that is still too wide. The
 * token, line and piece vectors are members that each pass clears and refills, so only the last
 * pass counts.
 */
#include "engine/ui/TextLayout.h"

#include <algorithm>
#include <string_view>

namespace engine {

void TextLayout::Build(const RichText& t, const TextLayoutOptions& o, TextMeasurer& m) {
    BuildScaled(t, o, m, 1);
    if (o.minFontSize > 0 && o.minFontSize < o.fontSize && !Fits(o)) {
        // The largest size that fits, to a hundredth of the way down.
        float lo = o.minFontSize / o.fontSize, hi = 1;
        // Halves the range between a scale that fits and one that does not. With fontSize 40 and
        // minFontSize 20 it tries 0.5, then 0.75, then 0.875 or 0.625, and so on.
        BuildScaled(t, o, m, lo);
        if (Fits(o))
            for (int i = 0; i < 7; ++i) {
                const float mid = (lo + hi) * 0.5f;
                BuildScaled(t, o, m, mid);
                (Fits(o) ? lo : hi) = mid;
            }
        // The last scale tried may have been too big, so the layout is made again at the best one
        // that fitted. If even the minimum was too big, lo is still the minimum and the text stays
        // at that size.
        BuildScaled(t, o, m, lo);
    }
    if (o.cut != TextLayoutOptions::Cut::None && m_lines.size() == 1 && m_size.x > o.box.x)
        CutLine(t.plain, o, m);
}

bool TextLayout::Fits(const TextLayoutOptions& o) const {
    // A little slack, so that float rounding does not shrink a text that fills its box exactly.
    const float e = 0.01f;
    return m_size.x <= o.box.x + e && m_size.y <= o.box.y + e;
}

void TextLayout::BuildScaled(const RichText& t, const TextLayoutOptions& o, TextMeasurer& m,
                             float scale) {
    m_tokens.clear();
    m_lines.clear();
    m_pieces.clear();
    m_size = {};
    std::string_view plain = t.plain;
    const float base = o.fontSize * scale;
    auto sizeOf = [&](const TextRun& r) { return (r.size > 0 ? r.size : o.fontSize) * scale; };

    for (std::size_t ri = 0; ri < t.runs.size(); ++ri) {
        const TextRun& r = t.runs[ri];
        // A token stays within one run, so it has one style. "ab  c" in a single run gives a word,
        // one token for both spaces, and a word.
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
            const bool bold = o.bold || r.bold, italic = o.italic || r.italic;
            Vec2 s = m.MeasureText(piece, sizeOf(r), bold, italic);
            const float w = kind == Kind::Newline ? 0 : s.x;
            const float baseW = o.placeByBaseSize && sizeOf(r) != base
                                    ? m.MeasureText(piece, base, bold, italic).x
                                    : w;
            m_tokens.push_back({i, j, ri, kind, w, s.y, kind == Kind::Newline ? 0 : baseW});
            i = j;
        }
    }
    if (m_tokens.empty()) return;

    std::size_t n = m_tokens.size();
    // 0 stands for no wrapping in the tests below.
    const float maxWidth = o.wrap ? o.box.x : 0;
    Line cur{0, 0, 0, 0, 0};
    float pending = 0;  // spaces after the line's last word
    bool hasWord = false;
    std::size_t wordEnd = 0;
    for (std::size_t k = 0; k < n;) {
        const Token& tk = m_tokens[k];
        if (tk.kind == Kind::Newline) {
            // Spaces before a newline count in the line's width, unlike those at a wrap. The range
            // stops before k, so the newline token itself lies in no line.
            m_lines.push_back(
                {cur.first, k, cur.width + pending, std::max(cur.height, tk.height), 0});
            cur = {k + 1, 0, 0, 0, 0};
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
        float w = 0, h = 0;
        for (; g < n && m_tokens[g].kind == Kind::Word; ++g) {
            w += m_tokens[g].width;
            h = std::max(h, m_tokens[g].height);
        }
        if (maxWidth > 0 && w > maxWidth) {
            // Longer than a whole line (a long web address): it starts a line of its own and
            // breaks between characters at the box's edge.
            if (hasWord) {
                m_lines.push_back({cur.first, wordEnd, cur.width, cur.height, 0});
                cur = {k, 0, 0, 0, 0};
            } else {
                cur.width += pending;
            }
            pending = 0;
            // SplitWord may insert a token and so move the vector: tk must not be used after this
            // call, and n is read again below. The rest of the word comes round as a word of its
            // own and is split again while it is too wide.
            const std::size_t split = SplitWord(plain, t, o, m, scale, k, maxWidth - cur.width);
            for (std::size_t s = k; s < split; ++s) {
                cur.width += m_tokens[s].width;
                cur.height = std::max(cur.height, m_tokens[s].height);
            }
            m_lines.push_back({cur.first, split, cur.width, cur.height, 0});
            cur = {split, 0, 0, 0, 0};
            hasWord = false;
            n = m_tokens.size();
            k = split;
            continue;
        }
        // With a width of 100, two words of 60 and a space of 10 come to 130, so the second word
        // wraps. The finished line ends at wordEnd, which leaves the space in neither line.
        if (maxWidth > 0 && hasWord && cur.width + pending + w > maxWidth) {
            m_lines.push_back({cur.first, wordEnd, cur.width, cur.height, 0});
            cur = {k, 0, 0, 0, 0};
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
    // Pushed even when empty, so a text that ends in a newline has an empty last line.
    m_lines.push_back({cur.first, n, cur.width + pending, cur.height, 0});

    const float baseHeight = m.MeasureText({}, base, o.bold, o.italic).y;
    float total = 0, widest = 0;
    for (Line& line : m_lines) {
        for (std::size_t k = line.first; k < line.last; ++k)
            line.baseWidth += m_tokens[k].baseWidth;
        // A line without a height takes that of the base size. With placeByBaseSize every line
        // does, so larger runs do not push the lines apart.
        if (line.height <= 0 || o.placeByBaseSize) line.height = baseHeight;
        total += line.height * o.lineSpacing;
        widest = std::max(widest, line.width);
    }
    // The alignment value is read as a cell of a 3 by 3 grid, and each step moves the text by half
    // the free space. Value 5 is column 2, row 1: a line of 100 in a box of 300 starts at 200, and
    // the block is centred vertically.
    const int column = static_cast<int>(o.alignment) % 3, row = static_cast<int>(o.alignment) / 3;
    float y = (o.box.y - total) * 0.5f * static_cast<float>(row);
    for (const Line& line : m_lines) {
        // Only the start of the line comes from the base width; the pieces still advance by their
        // real widths. Centred in 300, a line with a base width of 100 and a real width of 140
        // starts at 100, not 80.
        const float placed = o.placeByBaseSize ? line.baseWidth : line.width;
        float x = (o.box.x - placed) * 0.5f * static_cast<float>(column);
        std::size_t firstPiece = m_pieces.size(), lastRun = ~std::size_t{0};
        for (std::size_t k = line.first; k < line.last; ++k) {
            const Token& tk = m_tokens[k];
            if (tk.kind == Kind::Newline) continue;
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

// Returns the index of the first token that belongs to the next line. Given a word token at first,
// the result is past it even when room is zero or negative, so the caller's loop moves on.
std::size_t TextLayout::SplitWord(std::string_view plain, const RichText& t,
                                  const TextLayoutOptions& o, TextMeasurer& m, float scale,
                                  std::size_t first, float room) {
    float used = 0;
    std::size_t k = first;
    for (; k < m_tokens.size() && m_tokens[k].kind == Kind::Word; ++k) {
        if (used + m_tokens[k].width > room) break;
        used += m_tokens[k].width;
    }
    if (k == m_tokens.size() || m_tokens[k].kind != Kind::Word) return k;
    // Token k crosses the edge: keep the most of its characters that fit, at least one when
    // the line would be empty.
    const Token tk = m_tokens[k];
    const TextRun& r = t.runs[tk.run];
    const float size = (r.size > 0 ? r.size : o.fontSize) * scale;
    const float base = o.fontSize * scale;
    const bool bold = o.bold || r.bold, italic = o.italic || r.italic;
    auto next = [&](std::size_t b) {
        ++b;
        while (b < tk.end && (static_cast<unsigned char>(plain[b]) & 0xC0) == 0x80) ++b;
        return b;
    };
    std::size_t cut = tk.begin;
    // With characters of 10 and 35 left, the prefixes of 10, 20 and 30 fit and 40 does not, so the
    // cut falls after the third character. The whole token is not tried, as it is already known to
    // be too wide.
    for (std::size_t b = next(tk.begin); b < tk.end; b = next(b)) {
        if (used + m.MeasureText(plain.substr(tk.begin, b - tk.begin), size, bold, italic).x > room)
            break;
        cut = b;
    }
    if (cut == tk.begin) {
        // Earlier tokens of the word already fill this line, so token k moves whole to the next
        // one.
        if (k > first) return k;
        cut = next(tk.begin);
        if (cut == tk.end) return k + 1;
    }
    auto part = [&](std::size_t from, std::size_t to) {
        std::string_view s = plain.substr(from, to - from);
        const Vec2 sz = m.MeasureText(s, size, bold, italic);
        const float baseW =
            o.placeByBaseSize && size != base ? m.MeasureText(s, base, bold, italic).x : sz.x;
        return Token{from, to, tk.run, Kind::Word, sz.x, sz.y, baseW};
    };
    // tk has to be a copy: this line overwrites token k, and the second part still needs the old
    // end.
    m_tokens[k] = part(tk.begin, cut);
    m_tokens.insert(m_tokens.begin() + static_cast<std::ptrdiff_t>(k) + 1, part(cut, tk.end));
    return k + 1;
}

void TextLayout::CutLine(std::string_view plain, const TextLayoutOptions& o, TextMeasurer& m) {
    // Where each character of the line starts.
    struct Mark {
        std::size_t piece, at;
        float x;
    };
    std::vector<Mark> marks;
    for (std::size_t i = 0; i < m_pieces.size(); ++i) {
        const TextPiece& p = m_pieces[i];
        for (std::size_t b = p.begin; b < p.end;) {
            const float in = b == p.begin ? 0
                                          : m.MeasureText(plain.substr(p.begin, b - p.begin),
                                                          p.fontSize, p.bold, p.italic)
                                                .x;
            marks.push_back({i, b, p.position.x + in});
            ++b;
            while (b < p.end && (static_cast<unsigned char>(plain[b]) & 0xC0) == 0x80) ++b;
        }
    }
    const std::size_t n = marks.size();
    if (n == 0) return;
    const float left = m_pieces.front().position.x;
    const float width = m_pieces.back().position.x + m_pieces.back().size.x - left;
    // Left edge of character c from the start of the line, with n giving the right edge of the
    // last one. Character c therefore ends at xAt(c + 1).
    auto xAt = [&](std::size_t c) { return c < n ? marks[c].x - left : width; };
    auto space = [&](std::size_t c) { return plain[marks[c].at] == ' '; };
    const TextPiece& first = m_pieces.front();
    const Vec2 ell = m.MeasureText(kEllipsis, first.fontSize, first.bold, first.italic);

    const bool middle = o.cut == TextLayoutOptions::Cut::Middle;
    // Take a box of 100, an ellipsis of 10 and 15 characters of 10. Cutting the end leaves 90, so
    // 9 characters stay. Cutting the middle leaves 45 on the left, so 4 stay; the right side then
    // gets 100 - 10 - 40 = 50, so the last 5 stay.
    const float leftRoom = middle ? (o.box.x - ell.x) * 0.5f : o.box.x - ell.x;
    std::size_t cl = 0;
    while (cl < n && xAt(cl + 1) <= leftRoom) ++cl;
    while (cl > 0 && space(cl - 1)) --cl;
    std::size_t cr = n;
    if (middle) {
        const float rightRoom = o.box.x - ell.x - xAt(cl);
        // Starting at cl keeps the two sides from overlapping.
        cr = cl;
        while (cr < n && width - xAt(cr) > rightRoom) ++cr;
        while (cr < n && space(cr)) ++cr;
    }

    std::vector<TextPiece> out;
    const std::size_t leftPiece = cl < n ? marks[cl].piece : m_pieces.size();
    for (std::size_t i = 0; i < leftPiece; ++i) out.push_back(m_pieces[i]);
    // The piece the cut falls in is kept up to the cut; when the cut is at its very start, none of
    // it is.
    if (cl < n && marks[cl].at > m_pieces[leftPiece].begin) {
        TextPiece p = m_pieces[leftPiece];
        p.end = marks[cl].at;
        p.size.x = marks[cl].x - p.position.x;
        out.push_back(p);
    }
    const TextPiece& styled = m_pieces[cl > 0 ? marks[cl - 1].piece : 0];
    TextPiece dots = styled;
    // An empty range: the ellipsis stands for no bytes of the text and is told apart by its flag.
    dots.begin = dots.end = marks[cl > 0 ? cl - 1 : 0].at;
    dots.ellipsis = true;
    dots.position = {left + xAt(cl), styled.position.y + styled.size.y - ell.y};
    dots.size = ell;
    out.push_back(dots);
    if (cr < n) {
        const float shift = left + xAt(cl) + ell.x - marks[cr].x;
        TextPiece p = m_pieces[marks[cr].piece];
        // The width is worked out from the old right edge, so it must come before position.x is
        // overwritten.
        p.size.x = p.position.x + p.size.x - marks[cr].x;
        p.begin = marks[cr].at;
        p.position.x = marks[cr].x + shift;
        out.push_back(p);
        for (std::size_t i = marks[cr].piece + 1; i < m_pieces.size(); ++i) {
            out.push_back(m_pieces[i]);
            out.back().position.x += shift;
        }
    }
    const float cutWidth = xAt(cl) + ell.x + (width - xAt(cr));
    const int column = static_cast<int>(o.alignment) % 3;
    // The old start was aligned for the uncut width, so it is taken off and the line is aligned
    // again. Centred in 100, a cut line of 90 starts at 5.
    const float move = (o.box.x - cutWidth) * 0.5f * static_cast<float>(column) - left;
    for (TextPiece& p : out) p.position.x += move;
    m_pieces.swap(out);
    m_size.x = cutWidth;
}

}  // namespace engine
