#pragma once

#include <string>
#include <string_view>

namespace Velmora::Tsubaro {

// The tag filter's folding as ICU defines it: NFKC_Casefold, then canonical decomposition, then
// every nonspacing mark dropped. The generator writes the table from it and the tests hold the
// table folder to it; the game itself folds with the table. Throws if ICU lacks its data.
std::u32string IcuTagFold(std::u32string_view text);

}  // namespace Velmora::Tsubaro
