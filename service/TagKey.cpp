/*
 * Turns a tag into the canonical key under which tags are compared, and works out new keys for
 * players already stored. TagKey validates, folds with ICU and then collapses white space.
 * RekeyTags runs it over all players in the order given and settles clashes in favour of the
 * earlier one, so its input must be sorted oldest first.
 */
#include "service/TagKey.h"

#include <fmt/format.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <map>

#include "engine/net/Cipher.h"

namespace tsubaro::service {

std::optional<std::string> TagKey(std::string_view tag) {
    // Checked before ICU sees the text, because fromUTF8 replaces broken sequences with U+FFFD and
    // different broken tags would then share a key.
    if (!engine::Cipher::IsValidUtf8(tag)) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkcCf = icu::Normalizer2::getNFKCCasefoldInstance(status);
    if (U_FAILURE(status)) return std::nullopt;
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(tag.data(), static_cast<int32_t>(tag.size())));
    const icu::UnicodeString folded = nfkcCf->normalize(text, status);
    if (U_FAILURE(status)) return std::nullopt;
    // White space at the ends and in runs does not tell one tag from another on a board.
    icu::UnicodeString key;
    // A space is owed, not written, until another character follows. Leading white space is
    // dropped because the key is still empty, trailing because nothing follows: "  Red \t Fox "
    // becomes "red fox".
    bool space = false;
    // Steps by code point, so a character stored as a surrogate pair is not split.
    for (int32_t at = 0; at < folded.length(); at = folded.moveIndex32(at, 1)) {
        const UChar32 c = folded.char32At(at);
        if (u_isUWhiteSpace(c)) {
            space = !key.isEmpty();
            continue;
        }
        if (space) key.append(UChar32(' '));
        space = false;
        key.append(c);
    }
    std::string out;
    key.toUTF8String(out);
    return out;
}

std::vector<KeyedTag> RekeyTags(const std::vector<KeyedTag>& byAge,
                                std::vector<std::string>& notes) {
    std::vector<KeyedTag> changed;
    // Points into byAge, which stays unchanged throughout, at the oldest player of each canonical
    // key.
    std::map<std::string, const KeyedTag*> holder;
    for (const KeyedTag& player : byAge) {
        const auto canonical = TagKey(player.tag);
        if (!canonical) continue;  // never stored: every key was made from UTF-8
        std::string key = *canonical;
        // try_emplace leaves an existing entry alone, so the first player seen stays the holder.
        // With "Wolf" (player 3) before "wolf" (player 8), 3 keeps "wolf" and 8 gets "wolf  #8".
        const auto [at, fresh] = holder.try_emplace(key, &player);
        // An empty key takes the suffix even for its first player, so no one is stored under the
        // empty key.
        if (!fresh || key.empty()) {
            key += fmt::format("  #{}", player.id);
            notes.push_back(
                key == fmt::format("  #{}", player.id)
                    ? fmt::format("tag {:?} (player {}) is only white space: kept under key {:?}",
                                  player.tag, player.id, key)
                    : fmt::format("tag {:?} (player {}) now looks like {:?} (player {}): kept "
                                  "under key {:?}, found by its exact tag",
                                  player.tag, player.id, at->second->tag, at->second->id, key));
        }
        // Compared with the stored key after any suffix, so a player already holding the right key
        // is left out of the result.
        if (key != player.key) changed.push_back({player.id, player.tag, key});
    }
    return changed;
}

}  // namespace tsubaro::service
