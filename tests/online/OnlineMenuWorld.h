#pragma once
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ServiceProcess.h"
#include "engine/core/GameObject.h"
#include "engine/net/NetFixture.h"
#include "engine/render/Camera.h"
#include "engine/storage/Settings.h"
#include "engine/ui/UI.h"
#include "framework/config/GameConfig.h"
#include "online/Encryptor.h"
#include "online/OnlineStartup.h"
#include "online/ranking/RankingManager.h"
#include "online/tags/RankingPlayerTagManager.h"
#include "scenes/GameScenes.h"
#include "service/LoopbackClient.h"

// The main menu of a run whose web service is the real tsubaro-service on loopback. Players
// and scores are put on the service through its own endpoints before the menu opens; what the
// tests press they press through the UI at the control's place on screen.
class OnlineMenuWorld : public NetWorld {
protected:
    void SetUp() override {
        m_service = std::make_unique<ServiceProcess>(
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(m_service->ready());
        engine::ClassState::ResetAll();
        Velmora_Utils::GameConfig::UseOnlineFile(m_service->clientFile());
        ASSERT_TRUE(Velmora::Tsubaro::StartOnline(*eng));
        const auto client = nlohmann::json::parse(std::ifstream(m_service->clientFile()));
        m_client = std::make_unique<service_test::LoopbackClient>(
            client["url_root"].get<std::string>(), client["ca_file"].get<std::string>());
        Prepare();
        tsubaro::RegisterGameScenes(*eng);
        eng->LoadSceneImmediate(tsubaro::kBootScene);
        eng->LoadSceneImmediate("MainMenu");
        Frames(2);
        // The start's own requests (the season, a first registration) are done.
        if (SettleAtStart()) {
            ASSERT_TRUE(Settled());
        }
    }
    void TearDown() override { Velmora_Utils::GameConfig::UseOnlineFile(""); }

    // Players, scores and settings in place before the menu starts.
    virtual void Prepare() {}
    virtual bool SettleAtStart() { return true; }

    static std::string Enc(const std::string& text) {
        return Velmora::Tsubaro::Encryptor::EncryptString(text);
    }
    service_test::Answer Register(const std::string& tag, const std::string& old = "") {
        return m_client->Post("set_player_tag.php", {{"oldPlayerTag", Enc(old)},
                                                     {"playerTag", Enc(tag)},
                                                     {"phrase", Enc(old + "," + tag)}});
    }
    void RegisterWithScore(const std::string& tag, int score) {
        ASSERT_EQ(Register(tag).body, "success") << tag;
        const std::string s = std::to_string(score);
        ASSERT_EQ(
            m_client
                ->Post("set_score.php",
                       {{"score", Enc(s)}, {"playerTag", Enc(tag)}, {"phrase", Enc(s + "," + tag)}})
                .body,
            "success")
            << tag;
    }

    engine::Settings& store() { return eng->settings(); }
    std::string StoredTag() { return store().GetString("PlayerTag"); }
    bool Click(const std::string& name) {
        engine::GameObject* o = eng->Find(name);
        if (!o) return false;
        engine::Vec3 s = engine::Camera::main()->WorldToScreenPoint(o->transform().position());
        return engine::UI::Of(*eng).Click({s.x, s.y});
    }
    bool Shown(const std::string& name) { return eng->Find(name) != nullptr; }

    Velmora::Tsubaro::RankingManager* board() {
        engine::GameObject* o = eng->Find("RankingScreen", true);
        return o ? o->GetComponent<Velmora::Tsubaro::RankingManager>() : nullptr;
    }
    Velmora::Tsubaro::RankingPlayerTagManager* tags() {
        engine::GameObject* o = eng->Find("PlayerTags", true);
        return o ? o->GetComponent<Velmora::Tsubaro::RankingPlayerTagManager>() : nullptr;
    }
    // Every request of the menu answered.
    bool Settled() {
        return FramesUntil([&] { return client().inFlight() == 0; });
    }

    std::unique_ptr<ServiceProcess> m_service;
    std::unique_ptr<service_test::LoopbackClient> m_client;
};
