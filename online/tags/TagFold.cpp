/*
 * Turns UTF-8 into code points and back, and folds code points so that spellings differing only in
 * case or marks come out equal. FoldTag passes each code point through AppendFolded, then
 * OrderMarks sorts the surviving marks, and the kBoundary placeholders are erased last. The table
 * lookups are binary searches, so the tables must stay sorted and their ranges disjoint. No state
 * is kept between calls.
 */
#include "online/tags/TagFold.h"

#include <algorithm>
#include <utility>

#include "online/tags/TagFoldTable.h"

namespace Velmora::Tsubaro {

namespace {

using namespace tagfold;

// Stands for a dropped mark that is a starter, until the marks are in order.
constexpr char32_t kBoundary = 0x110000;

// Hangul syllables decompose by Unicode's arithmetic; their letters fold to themselves.
constexpr char32_t kSyllableBase = 0xAC00, kLeadBase = 0x1100, kVowelBase = 0x1161,
                   kTrailBase = 0x11A7;
constexpr char32_t kTrails = 28, kVowelsTrails = 21 * kTrails, kSyllables = 19 * kVowelsTrails;

void AppendFolded(char32_t c, std::u32string& out) {
    if (c > 0x10FFFF) return;  // not a code point
    // The subtraction is unsigned, so a code point below the base wraps to a huge number and fails
    // this one test too.
    if (c - kSyllableBase < kSyllables) {
        const char32_t s = c - kSyllableBase;
        out.push_back(kLeadBase + s / kVowelsTrails);
        out.push_back(kVowelBase + s % kVowelsTrails / kTrails);
        // Remainder 0 means no trailing consonant. U+AC01 has s = 1 and gives U+1100, U+1161,
        // U+11A8; U+AC00 gives only the first two.
        if (s % kTrails != 0) out.push_back(kTrailBase + s % kTrails);
        return;
    }
    const Range* end = kRanges + kRangeCount;
    const Range* r = std::upper_bound(
        kRanges, end, c, [](char32_t v, const Range& range) { return v < range.first; });
    // The search finds the first range starting after c, so only the one before it can hold c.
    // Testing for kRanges first keeps the decrement inside the table.
    if (r == kRanges || c > (--r)->last) {
        out.push_back(c);
        return;
    }
    switch (r->kind) {
        case Kind::Shift:
            out.push_back(static_cast<char32_t>(static_cast<std::int32_t>(c) + r->value));
            break;
        case Kind::Drop:
            break;
        case Kind::Boundary:
            out.push_back(kBoundary);
            break;
        case Kind::Text:
            // The value packs offset and length: 67 would be 3 code points from offset 2.
            out.append(kText + (r->value >> 5), static_cast<std::size_t>(r->value & 31));
            break;
    }
}

int CombiningClass(char32_t c) {
    const Combining* end = kCombining + kCombiningCount;
    const Combining* at = std::lower_bound(
        kCombining, end, c, [](const Combining& m, char32_t v) { return m.codePoint < v; });
    // Class 0 is the answer for whatever the table lacks, kBoundary included, which is what lets
    // it stop marks.
    return at != end && at->codePoint == c ? at->combiningClass : 0;
}

// Each run of combining marks in the order of their classes, as decomposition leaves them;
// marks of one class keep their order.
void OrderMarks(std::u32string& text) {
    for (std::size_t i = 1; i < text.size(); ++i) {
        const int ccc = CombiningClass(text[i]);
        if (ccc == 0) continue;
        // An insertion sort: classes 0, 230, 220 become 0, 220, 230. Class 0 is never greater than
        // ccc, so no mark passes a starter, and the strict comparison keeps equal classes in
        // order.
        for (std::size_t j = i; j > 0 && CombiningClass(text[j - 1]) > ccc; --j)
            std::swap(text[j - 1], text[j]);
    }
}

bool InSpans(const Span* spans, std::size_t count, char32_t c) {
    const Span* end = spans + count;
    const Span* at = std::upper_bound(spans, end, c,
                                      [](char32_t v, const Span& span) { return v < span.first; });
    return at != spans && c <= (at - 1)->last;
}

}  // namespace

bool IsTagLetter(char32_t c) {
    // Setting bit 0x20 lowers A to Z and brings no other ASCII character into the range: "@"
    // becomes 0x60 and "[" becomes 0x7B, just outside it.
    if (c < 0x80) return (c | 0x20) >= u'a' && (c | 0x20) <= u'z';
    return InSpans(kLetters, kLetterCount, c);
}

bool IsTagWhiteSpace(char32_t c) {
    return InSpans(kWhiteSpace, kWhiteSpaceCount, c);
}

std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned lead = byte(i++);
        if (lead < 0x80) {
            out.push_back(lead);
            continue;
        }
        // How many continuation bytes follow, and the range the first of them must lie in
        // (which shuts out overlong forms, surrogates and code points past U+10FFFF).
        int trail = 0;
        unsigned low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            trail = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            trail = 2;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            trail = 3;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            out.push_back(0xFFFD);
            continue;
        }
        // The mask keeps the lead's payload: 5, 4 or 3 bits for 1, 2 or 3 trailing bytes.
        char32_t c = lead & (0x3F >> trail);
        bool whole = true;
        // The narrowed range holds for the first continuation byte only; the step widens it again.
        for (int k = 0; k < trail; ++k, low = 0x80, high = 0xBF) {
            // The byte that fails is not consumed, so the outer loop reads it as a new lead: E2 82
            // 41 gives U+FFFD, then "A".
            if (i >= text.size() || byte(i) < low || byte(i) > high) {
                whole = false;
                break;
            }
            c = c << 6 | (byte(i++) & 0x3F);
        }
        out.push_back(whole ? c : char32_t{0xFFFD});
    }
    return out;
}

std::string EncodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) c = 0xFFFD;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | c >> 6));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | c >> 12));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | c >> 18));
            out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::u32string FoldTag(std::u32string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (char32_t c : text) AppendFolded(c, out);
    OrderMarks(out);
    // Must follow the sort, or marks on both sides of a boundary would be ordered as one run.
    std::erase(out, kBoundary);
    return out;
}

std::u16string FoldTag(std::u16string_view text) {
    std::u32string points;
    points.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t u = text[i];
        // D83D DE00 joins to U+1F600, and the increment skips the low half. An unpaired surrogate
        // goes through as its own value.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000)
            points.push_back(0x10000 + ((u - 0xD800) << 10) + (text[++i] - 0xDC00));
        else
            points.push_back(u);
    }
    std::u16string out;
    for (char32_t c : FoldTag(points)) {
        if (c < 0x10000) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    return out;
}

}  // namespace Velmora::Tsubaro
