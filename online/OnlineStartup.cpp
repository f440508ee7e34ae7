#include "online/OnlineStartup.h"

#include <unistd.h>

#include <array>

#include "engine/core/ClassState.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/net/HttpClient.h"
#include "engine/storage/Settings.h"
#include "online/Encryptor.h"
#include "online/OnlineSettings.h"

namespace Velmora::Tsubaro {

namespace {

constexpr const char* kInstallKeyKey = "InstallKey";

// Whether this run's key is one the store keeps for the next run.
bool s_keyKept = false;
engine::ClassState::Registrar s_reset{[] { s_keyKept = false; }};

bool IsWellFormed(const std::string& key) {
    if (key.size() != 64) return false;
    for (char c : key) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Empty when the OS gives no random bytes.
std::string FreshKey() {
    std::array<unsigned char, 32> bytes{};
    if (::getentropy(bytes.data(), bytes.size()) != 0) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string key;
    for (unsigned char b : bytes) {
        key += kHex[b >> 4];
        key += kHex[b & 0x0F];
    }
    return key;
}

}  // namespace

bool StartOnline(engine::Engine& engine) {
    MakeInstallKey(engine.settings());
    const auto& settings = OnlineSettings::Current();
    if (!settings) return false;
    Encryptor::Configure(settings->passPhrase, settings->iv);
    engine::HttpClient::Of(engine).SetCaFile(settings->caFile);
    engine::HttpClient::Of(engine).SetTimeouts(settings->timeouts);
    return true;
}

void MakeInstallKey(engine::Settings& store) {
    using State = engine::Settings::State;
    // A store kept in memory (busy, or not to be opened) forgets its key when the run ends.
    const bool lasting = store.state() == State::Ready || store.state() == State::ReadOnly;
    if (IsWellFormed(store.GetString(kInstallKeyKey))) {
        s_keyKept = lasting;
        return;
    }
    // None yet, or one edited out of shape: the service never bound a tag to that.
    const std::string key = FreshKey();
    if (key.empty()) {
        engine::Debug::LogWarning("No install key: the system gave no random bytes");
        s_keyKept = false;
        return;
    }
    // A store that cannot keep it has said so in the log already.
    s_keyKept = store.SetString(kInstallKeyKey, key) && store.state() == State::Ready;
}

std::string InstallKey() {
    if (!s_keyKept) return {};
    const std::string key = engine::Settings::Current().GetString(kInstallKeyKey);
    return IsWellFormed(key) ? key : std::string();
}

}  // namespace Velmora::Tsubaro
