#include "online/OnlineStartup.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/net/HttpClient.h"
#include "online/Encryptor.h"
#include "online/OnlineSettings.h"
#include "online/ServiceProbe.h"

namespace Velmora::Tsubaro {

bool StartOnline(engine::Engine& engine) {
    const auto& settings = OnlineSettings::Current();
    if (!settings) return false;
    Encryptor::Configure(settings->passPhrase, settings->iv);
    engine::HttpClient::Of(engine).SetCaFile(settings->caFile);
    engine::HttpClient::Of(engine).SetTimeouts(settings->timeouts);
    engine::GameObject* probe = engine.CreateObject("ServiceProbe");
    engine::DontDestroyOnLoad(probe);
    probe->AddComponent<ServiceProbe>();
    return true;
}

}  // namespace Velmora::Tsubaro
