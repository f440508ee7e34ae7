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

}  // namespace Velmora::Tsubaro
