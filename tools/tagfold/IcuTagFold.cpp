/*
 * Folds a tag in one ICU string, normalised twice and then filtered by code point.
 */
#include "tools/tagfold/IcuTagFold.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <stdexcept>

namespace Velmora::Tsubaro {

std::u32string IcuTagFold(std::u32string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* caseFold = icu::Normalizer2::getNFKCCasefoldInstance(status);
    const icu::Normalizer2* decompose = icu::Normalizer2::getNFDInstance(status);
    // One check covers both lookups, since ICU calls do nothing once status holds a failure.
    if (U_FAILURE(status)) throw std::runtime_error("ICU has no normalisation data");
    icu::UnicodeString in;
    for (char32_t c : text) in.append(static_cast<UChar32>(c));
    // Casefolding composes accents: "É" becomes "é", and only decomposition splits off U+0301 for
    // the loop to drop.
    const icu::UnicodeString decomposed =
        decompose->normalize(caseFold->normalize(in, status), status);
    if (U_FAILURE(status)) throw std::runtime_error("ICU could not normalise a tag");
    std::u32string out;
    // Steps by code point, so a surrogate pair's two units are read once.
    for (std::int32_t i = 0; i < decomposed.length(); i = decomposed.moveIndex32(i, 1)) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) out.push_back(static_cast<char32_t>(c));
    }
    return out;
}

}  // namespace Velmora::Tsubaro
