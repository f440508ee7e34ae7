#pragma once

#include <cstddef>
#include <cstdint>

// The data of FoldTag and of the tag filter's character classes, written by
// tools/tagfold/MakeTagFoldTable.cpp into TagFoldTable.cpp.
namespace Velmora::Tsubaro::tagfold {

enum class Kind : std::uint8_t {
    Shift,     // each code point of the range becomes itself plus value
    Drop,      // folds to nothing
    Boundary,  // folds to nothing, but ends a run of combining marks as a letter would
    Text,      // folds to kText[value >> 5], value & 31 code points long
};

// Code points not in a range fold to themselves, Hangul syllables by Unicode's arithmetic.
struct Range {
    char32_t first, last;
    Kind kind;
    std::int32_t value;
};

// A code point that survives the folding yet combines (non-zero canonical combining class):
// marks are put in the order of their classes, as the canonical decomposition does.
struct Combining {
    char32_t codePoint;
    std::uint8_t combiningClass;
};

// The code points of one class, as sorted, disjoint ranges.
struct Span {
    char32_t first, last;
};

extern const Range kRanges[];
extern const std::size_t kRangeCount;
extern const char32_t kText[];
extern const Combining kCombining[];
extern const std::size_t kCombiningCount;
// Letters: general category L (Lu, Ll, Lt, Lm, Lo).
extern const Span kLetters[];
extern const std::size_t kLetterCount;
// What a trimmed word loses at its ends: the space and Java's white space.
extern const Span kWhiteSpace[];
extern const std::size_t kWhiteSpaceCount;

}  // namespace Velmora::Tsubaro::tagfold
