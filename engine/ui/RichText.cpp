/*
 * Splits tagged text into its visible bytes and a list of styled runs. ParseRichText goes left to
 * right, copying characters to plain and offering each possible tag to Parser, which holds the
 * current style and a stack of styles to return to. A style change first closes the run gathered
 * so far, so the runs follow one another without gaps. A tag that does not apply changes nothing
 * and is copied as text.
 */
#include "engine/ui/RichText.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace engine {

namespace {

enum class Tag { Bold, Italic, Size, Color };

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts matter: std::tolower is undefined for negative values other than EOF, and a plain
    // char can be negative for non-ASCII bytes.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool TagOf(std::string_view name, Tag& tag) {
    if (EqualsNoCase(name, "b"))
        tag = Tag::Bold;
    else if (EqualsNoCase(name, "i"))
        tag = Tag::Italic;
    else if (EqualsNoCase(name, "size"))
        tag = Tag::Size;
    else if (EqualsNoCase(name, "color"))
        tag = Tag::Color;
    else
        return false;
    return true;
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct Named {
    const char* name;
    unsigned rgb;
};
constexpr Named kColors[] = {
    {"aqua", 0x00ffff},   {"black", 0x000000},     {"blue", 0x0000ff},    {"brown", 0xa52a2a},
    {"cyan", 0x00ffff},   {"darkblue", 0x0000a0},  {"fuchsia", 0xff00ff}, {"green", 0x008000},
    {"grey", 0x808080},   {"lightblue", 0xadd8e6}, {"lime", 0x00ff00},    {"magenta", 0xff00ff},
    {"maroon", 0x800000}, {"navy", 0x000080},      {"olive", 0x808000},   {"orange", 0xffa500},
    {"purple", 0x800080}, {"red", 0xff0000},       {"silver", 0xc0c0c0},  {"teal", 0x008080},
    {"white", 0xffffff},  {"yellow", 0xffff00},
};

float Channel(unsigned v, int shift) {
    return static_cast<float>((v >> shift) & 0xff) / 255.0f;
}

struct Parser {
    RichText& out;
    struct Open {
        Tag tag;
        TextRun saved;
    };
    std::vector<Open> open;
    TextRun style;
    std::size_t runStart = 0;

    // Closes the run at the current end of plain and starts the next one there. A plain "a", a
    // bold "b" and a plain "c" give [0,1), [1,2) and [2,3). Adjacent tags add no text between
    // them, so the size check keeps empty runs out.
    void Flush() {
        if (out.plain.size() > runStart) {
            TextRun r = style;
            r.begin = runStart;
            r.end = out.plain.size();
            out.runs.push_back(r);
        }
        runStart = out.plain.size();
    }

    // Applies the tag written between '<' and '>'; false when it is not one.
    bool Apply(std::string_view body) {
        Tag tag;
        if (!body.empty() && body[0] == '/') {
            // Tested before anything changes, so a refused closing tag leaves the style and the
            // stack as they were.
            if (!TagOf(body.substr(1), tag) || open.empty() || open.back().tag != tag) return false;
            Flush();
            // Returning to the saved copy rather than to defaults makes nesting work: closing size
            // 30 inside size 20 gives 20 again.
            style = open.back().saved;
            open.pop_back();
            return true;
        }
        std::size_t eq = body.find('=');
        std::string_view name = body.substr(0, eq);
        std::string_view value = eq == std::string_view::npos ? "" : body.substr(eq + 1);
        if (!TagOf(name, tag)) return false;
        TextRun next = style;
        switch (tag) {
            case Tag::Bold:
            case Tag::Italic:
                if (eq != std::string_view::npos) return false;
                (tag == Tag::Bold ? next.bold : next.italic) = true;
                break;
            case Tag::Size: {
                float v = 0;
                // The number must use up the whole value, so "12px" is refused. The negated
                // comparison refuses zero, negatives and NaN together; a stored 0 would mean the
                // text's own size.
                auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
                if (value.empty() || ec != std::errc() || end != value.data() + value.size() ||
                    !(v > 0))
                    return false;
                next.size = v;
                break;
            }
            case Tag::Color:
                if (!ParseColorValue(value, next.color)) return false;
                next.hasColor = true;
                break;
        }
        // The tag is accepted from here on. Flushing must come before style changes, or text
        // already copied would take the new style.
        Flush();
        open.push_back({tag, style});
        style = next;
        return true;
    }
};

}  // namespace

bool ParseColorValue(std::string_view v, Color& out) {
    if (!v.empty() && v[0] == '#') {
        if (v.size() != 7 && v.size() != 9) return false;
        unsigned value = 0;
        for (std::size_t i = 1; i < v.size(); ++i) {
            int h = Hex(v[i]);
            if (h < 0) return false;
            value = value * 16 + static_cast<unsigned>(h);
        }
        // Six digits get a full alpha so that both forms share one layout: #ff8000 becomes
        // 0xff8000ff, which gives red 1, green 128/255, blue 0 and alpha 1.
        if (v.size() == 7) value = value << 8 | 0xff;
        out = {Channel(value, 24), Channel(value, 16), Channel(value, 8), Channel(value, 0)};
        return true;
    }
    for (const Named& n : kColors)
        if (EqualsNoCase(v, n.name)) {
            out = {Channel(n.rgb, 16), Channel(n.rgb, 8), Channel(n.rgb, 0), 1};
            return true;
        }
    return false;
}

namespace {
constexpr std::string_view kNoParse = "<noparse>";
constexpr std::string_view kNoParseEnd = "</noparse>";

// Where a case-blind needle starts in s from `from`, or npos.
std::size_t FindNoCase(std::string_view s, std::string_view needle, std::size_t from) {
    // Adding on the left avoids an unsigned subtraction that would wrap when s is shorter than
    // needle.
    for (std::size_t i = from; i + needle.size() <= s.size(); ++i)
        if (EqualsNoCase(s.substr(i, needle.size()), needle)) return i;
    return std::string_view::npos;
}
}  // namespace

std::string EscapeRichText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '<') {
            out += kNoParse;
            out += '<';
            out += kNoParseEnd;
        } else {
            out += c;
        }
    }
    return out;
}

void ParseRichText(std::string_view s, RichText& out) {
    out.plain.clear();
    out.runs.clear();
    Parser p{out, {}, {}, 0};
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == '<' && EqualsNoCase(s.substr(i, kNoParse.size()), kNoParse)) {
            const std::size_t from = i + kNoParse.size();
            std::size_t end = FindNoCase(s, kNoParseEnd, from);
            if (end == std::string_view::npos) end = s.size();
            out.plain.append(s.substr(from, end - from));
            // Without a closing mark end is already s.size(), and min keeps i from passing it.
            i = std::min(s.size(), end + kNoParseEnd.size());
            continue;
        }
        if (s[i] == '<') {
            // If the text up to the next '>' is no tag, just the '<' is copied and scanning
            // resumes after it, so a real tag further on is still found.
            std::size_t close = s.find('>', i + 1);
            if (close != std::string_view::npos && p.Apply(s.substr(i + 1, close - i - 1))) {
                i = close + 1;
                continue;
            }
        }
        out.plain.push_back(s[i++]);
    }
    p.Flush();
}

void PlainText(std::string_view s, RichText& out) {
    out.plain.assign(s);
    out.runs.clear();
    if (s.empty()) return;
    TextRun r;
    r.end = s.size();
    out.runs.push_back(r);
}

}  // namespace engine
