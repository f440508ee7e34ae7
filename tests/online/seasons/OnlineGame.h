#pragma once
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../ServiceProcess.h"
#include "engine/core/GameObject.h"
#include "engine/net/HttpAwait.h"
#include "engine/net/NetFixture.h"
#include "engine/render/Camera.h"
#include "engine/storage/Settings.h"
#include "engine/ui/UI.h"
#include "framework/config/GameConfig.h"
#include "online/Encryptor.h"
#include "online/OnlineStartup.h"
#include "online/StaticData.h"
#include "scenes/GameScenes.h"
#include "scenes/level/LevelAssets.h"

// The game's online side against the real tsubaro-service on loopback (or, where a test needs
// to hold or break one reply, a loopback server of its own), with the service's admin commands
// at hand.
class OnlineGame : public NetWorld {
protected:
    // A fresh run of the game: new engine, class-wide state and data assets anew.
    void NewRun() {
        eng.reset();
        engine::ClassState::ResetAll();
        engine::Assets::Clear();
        engine::EngineConfig c;
        c.seed = 12345;
        eng = std::make_unique<engine::Engine>(c);
        log.Clear();
    }
    // The run's web service settings are the service's client.json.
    bool Connect(const ServiceProcess& service) {
        if (!service.ready()) return false;
        engine::ClassState::ResetAll();
        Velmora_Utils::GameConfig::UseOnlineFile(service.clientFile());
        return Velmora::Tsubaro::StartOnline(*eng);
    }
    // Plain HTTP at this root, with a cipher of the test's own.
    bool ConnectTo(const std::string& urlRoot) {
        engine::ClassState::ResetAll();
        const std::string path =
            ::testing::TempDir() + "tsubaro_season_config-" + std::to_string(getpid()) + ".json";
        std::ofstream(path) << R"({"season": "1", "url_root": ")" << urlRoot
                            << R"(", "pass_phrase": "Qp3Lw8NsTb6RkJ2e", )"
                            << R"("cipher_iv": "0102030405060708090a0b0c0d0e0f10"})";
        Velmora_Utils::GameConfig::UseFile(path);
        return Velmora::Tsubaro::StartOnline(*eng);
    }

    // `tsubaro-service admin --data-dir DIR args...`; its standard output in `out`.
    static int Admin(const ServiceProcess& service, std::vector<std::string> args,
                     std::string* out = nullptr) {
        const std::string outFile = service.dir().string() + "-admin.out";
        args.insert(args.begin(),
                    {TSUBARO_SERVICE_BINARY, "admin", "--data-dir", service.dir().string()});
        const test_support::Exit exit =
            test_support::ChildProcess(
                "tsubaro-service admin " + args[4], args,
                {test_support::Stream::ToFile(outFile), test_support::Stream::ToNull(), {}, {}})
                .Wait(std::chrono::seconds(60));
        if (out) {
            std::ifstream in(outFile);
            std::stringstream s;
            s << in.rdbuf();
            *out = s.str();
        }
        std::filesystem::remove(outFile);
        return exit.code;
    }

    // Registers a tag with the service as the game's tag dialog does, and stores it.
    bool RegisterTag(const std::string& tag) {
        using Velmora::Tsubaro::Encryptor;
        std::string reply;
        bool done = false;
        auto ask = [&]() -> engine::Routine {
            const engine::FormFields form = {{"oldPlayerTag", Encryptor::EncryptString("")},
                                             {"playerTag", Encryptor::EncryptString(tag)},
                                             {"phrase", Encryptor::EncryptString("," + tag)}};
            engine::HttpResult r = co_await engine::HttpPostForm(
                Velmora::Tsubaro::StaticData::URL_ROOT() + "set_player_tag.php", form);
            reply = r.answered() ? r.text : "failed: " + r.error;
            done = true;
        };
        MakeHost("tag")->StartRoutine(ask());
        if (!FramesUntil([&] { return done; }) || reply != "success") return false;
        eng->settings().SetString("PlayerTag", tag);
        return true;
    }

    // Boot, the splash, and the menu once it has come in.
    bool ToMenu() {
        tsubaro::RegisterGameScenes(*eng);
        eng->LoadSceneImmediate(tsubaro::kBootScene);
        return FramesUntil([&] { return eng->activeScene().name == "MainMenu"; });
    }
    bool Tap(const std::string& name) {
        engine::GameObject* o = eng->Find(name);
        if (!o) return false;
        engine::Vec3 s = engine::Camera::main()->WorldToScreenPoint(o->transform().position());
        return engine::UI::Of(*eng).Click({s.x, s.y});
    }
    bool Shown(const std::string& name) const { return eng->Find(name) != nullptr; }

    std::string Lines() const {
        std::string all;
        for (auto& e : log.entries()) all += e.text + "\n";
        return all;
    }
    tsubaro::LevelAssets& assets() { return tsubaro::LevelAssets::Get(); }
};
