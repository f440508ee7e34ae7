/*
 * Checks the bytes, lets ICU fold the tag in UTF-16 and converts the result back to UTF-8; a
 * failed step gives nullopt instead of a partial key.
 */
#include "service/TagKey.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "engine/net/Cipher.h"

namespace tsubaro::service {

std::optional<std::string> TagKey(std::string_view tag) {
    // fromUTF8 puts U+FFFD in place of malformed bytes instead of failing, so without this check
    // different broken tags could end up with one key.
    if (!engine::Cipher::IsValidUtf8(tag)) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkcCf = icu::Normalizer2::getNFKCCasefoldInstance(status);
    if (U_FAILURE(status)) return std::nullopt;
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(tag.data(), static_cast<int32_t>(tag.size())));
    const icu::UnicodeString folded = nfkcCf->normalize(text, status);
    if (U_FAILURE(status)) return std::nullopt;
    std::string out;
    folded.toUTF8String(out);
    return out;
}

}  // namespace tsubaro::service
