#include "online/OnlineStartup.h"

#include "engine/core/Engine.h"
#include "engine/net/HttpClient.h"
#include "online/Encryptor.h"
#include "online/OnlineSettings.h"

namespace Velmora::Tsubaro {

bool StartOnline(engine::Engine& engine) {
    const auto& settings = OnlineSettings::Current();
    if (!settings) return false;
    Encryptor::Configure(settings->passPhrase, settings->iv);
    engine::HttpClient::Of(engine).SetCaFile(settings->caFile);
    engine::HttpClient::Of(engine).SetTimeouts(settings->timeouts);
    return true;
}

}  // namespace Velmora::Tsubaro
