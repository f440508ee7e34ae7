#pragma once

#include <string>
#include <string_view>

namespace Velmora::Tsubaro {

// The tag filter's folding: case and accents folded away, compatibility forms read as their
// letters ("ª" is "a", "ﬁ" is "fi", "Ｗ" is "w"). It is Unicode's NFKC_Casefold, then the
// canonical decomposition with every nonspacing mark left out, computed from a table of our
// own (TagFoldTable.cpp, written from ICU by tools/tagfold), so that the game, the browser
// build and the service fold every tag alike, with or without ICU.
std::u32string FoldTag(std::u32string_view text);
// The same on UTF-16; a lone surrogate folds as itself.
std::u16string FoldTag(std::u16string_view text);

// A letter: general category L, as ICU's u_isalpha says, from the same table.
bool IsTagLetter(char32_t c);
// White space that trimming cuts from a word's ends: U+0020 and Java's white space (ICU's
// UnicodeString::trim).
bool IsTagWhiteSpace(char32_t c);

// The code points of UTF-8 text. Each ill-formed sequence reads as one U+FFFD, the maximal
// subpart of a sequence that could still have been well formed counting as one (Unicode's
// recommended practice, which ICU's UnicodeString::fromUTF8 follows), so that a tag reads alike
// with or without ICU.
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view text);

}  // namespace Velmora::Tsubaro
