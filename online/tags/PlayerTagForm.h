#pragma once
#include <string>

#include "engine/net/HttpRequest.h"

namespace Velmora::Tsubaro {

// The registration form of "set_player_tag.php": the stored tag, the new one and the phrase
// that joins them, each encrypted, and the install key. Writes the stored tag, encrypted and
// decrypted again, to the debug log; never the key.
engine::FormFields PlayerTagForm(const std::string& storedTag, const std::string& newTag);

// Adds the install key, encrypted, as the field "installKey" after the others; nothing when this
// run has none to send (the service then judges the request as one from a game without keys).
void AddInstallKey(engine::FormFields& form);

// The player tag last accepted by the web service; empty when none is.
std::string StoredPlayerTag();
void StorePlayerTag(const std::string& tag);
bool HasStoredPlayerTag();

}  // namespace Velmora::Tsubaro
