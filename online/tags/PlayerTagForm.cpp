/*
 * Builds the encrypted fields of a tag registration and keeps the stored tag behind one settings
 * key. The form takes both tags from its caller and does not touch the settings; storing the new
 * tag is a separate call, made after the service has answered.
 */
#include "online/tags/PlayerTagForm.h"

#include "engine/core/Debug.h"
#include "engine/storage/Settings.h"
#include "online/Encryptor.h"
#include "online/OnlineStartup.h"

namespace Velmora::Tsubaro {

namespace {
constexpr const char* kPlayerTagKey = "PlayerTag";
}

engine::FormFields PlayerTagForm(const std::string& storedTag, const std::string& newTag) {
    const std::string oldField = Encryptor::EncryptString(storedTag);
    engine::Debug::Log("Player tag: the stored tag \"" + Encryptor::DecryptString(oldField) +
                       "\" goes as " + oldField);
    // With "Ann" stored and "Bob" new, the phrase encrypts "Ann,Bob"; on a first registration it
    // encrypts ",Bob".
    engine::FormFields form = {{"oldPlayerTag", oldField},
                               {"playerTag", Encryptor::EncryptString(newTag)},
                               {"phrase", Encryptor::EncryptString(storedTag + "," + newTag)}};
    AddInstallKey(form);
    return form;
}

void AddInstallKey(engine::FormFields& form) {
    const std::string key = InstallKey();
    if (!key.empty()) form.emplace_back("installKey", Encryptor::EncryptString(key));
}

std::string StoredPlayerTag() {
    return engine::Settings::Current().GetString(kPlayerTagKey);
}

void StorePlayerTag(const std::string& tag) {
    engine::Settings::Current().SetString(kPlayerTagKey, tag);
}

// Tests for the key, not its content: a tag stored as empty text still counts as stored.
bool HasStoredPlayerTag() {
    return engine::Settings::Current().HasKey(kPlayerTagKey);
}

}  // namespace Velmora::Tsubaro
