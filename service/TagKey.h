#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tsubaro::service {

// The canonical form under which tags are unique: ICU's NFKC_Casefold of the UTF-8 tag, so that
// "Wolf" and "wolf", or "Wolfª" and "Wolfa", are one tag; then white space trimmed at both ends
// and each run of it one space, so " Wolf", "Wolf " and "Wolf" are one tag too, and a tag of
// white space only has the empty key. Nothing for text that is not UTF-8.
std::optional<std::string> TagKey(std::string_view tag);

struct KeyedTag {
    int64_t id = 0;
    std::string tag, key;
};

// New keys for stored players (oldest first) after the key's rule changed: the oldest of those
// whose tags now share a key keeps it; each later one, and a tag of white space only, gets
// the key followed by "  #" and its id, which no tag's key can be (a key never holds two
// spaces in a row), so it is still found by its exact tag. Only the players whose key changes,
// with a line per player that had to take a suffix in `notes`.
std::vector<KeyedTag> RekeyTags(const std::vector<KeyedTag>& byAge,
                                std::vector<std::string>& notes);

}  // namespace tsubaro::service
