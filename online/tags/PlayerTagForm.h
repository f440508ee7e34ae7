#pragma once
#include <string>

#include "engine/net/HttpRequest.h"

namespace Velmora::Tsubaro {

// The registration form of "set_player_tag.php": the stored tag, the new one and the phrase
// that joins them, each encrypted. Writes the stored tag, encrypted and decrypted again, to the
// debug log.
engine::FormFields PlayerTagForm(const std::string& storedTag, const std::string& newTag);

// The player tag last accepted by the web service; empty when none is.
std::string StoredPlayerTag();
void StorePlayerTag(const std::string& tag);
bool HasStoredPlayerTag();

}  // namespace Velmora::Tsubaro
