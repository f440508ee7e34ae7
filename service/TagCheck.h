#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "service/Storage.h"

namespace tsubaro::service {

// Why a tag is refused, for the reply and the log.
struct TagRefusal {
    std::string reason;
};

// The game's tag filter, run on every registration, rename and suggestion. The shared filter
// unit plugs in here; until then only the rules that keep the ranking reply readable apply.
std::optional<TagRefusal> CheckTag(std::string_view tag);

// Longest tag in UTF-8 bytes.
inline constexpr size_t kMaxTagBytes = 128;

// An install key as the game makes it: 256 random bits as 64 lower-case hex digits. Nothing
// shorter is taken: a fast hash is enough to keep only because the key cannot be guessed.
bool IsInstallKey(std::string_view key);
// A fresh random salt and the hash of `key` under it.
KeyHash HashInstallKey(std::string_view key);
// Whether `key` is the one `stored` was made from, compared in constant time.
bool InstallKeyMatches(const KeyHash& stored, std::string_view key);

}  // namespace tsubaro::service
