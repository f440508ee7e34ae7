// Every screen that asks the web service, against a service that takes the connection and then
// never answers, or answers a byte at a time: each shows its failure once the request's time
// limit has passed, and the splash shows that it waits meanwhile.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <optional>

#include "devtools/VibrationMakerController.h"
#include "engine/net/LoopbackServer.h"
#include "engine/ui/Text.h"
#include "online/ranking/RankingManager.h"
#include "online/seasons/SeasonNumberWait.h"
#include "online/tags/RankingPlayerTagManager.h"
#include "scenes/devtools/DevScenes.h"
#include "seasons/OnlineGame.h"

using namespace std::chrono_literals;
using Velmora::Tsubaro::RankingManager;
using Velmora::Tsubaro::RankingPlayerTagManager;

namespace {
constexpr const char* kNoConnection = "Check your Internet connection!";

enum class Line { Silent, Trickling };

// Takes every connection; says nothing, or sends a good reply a byte every 1.5 s.
std::unique_ptr<LoopbackServer> Unanswering(Line line) {
    auto server =
        std::make_unique<LoopbackServer>([line](const std::string&) -> std::optional<std::string> {
            if (line == Line::Silent) return std::nullopt;
            return LoopbackServer::Response(200, "OK", "1");
        });
    if (line == Line::Trickling) server->Trickle(1, 1500ms);
    return server;
}
}  // namespace

class UnansweredService : public OnlineGame, public ::testing::WithParamInterface<Line> {
protected:
    void SetUp() override { server = Unanswering(GetParam()); }
    // The run's service is the server, with limits that end a request within a second and a half.
    bool ConnectQuickly() {
        engine::ClassState::ResetAll();
        const std::string path =
            ::testing::TempDir() + "tsubaro_unanswered-" + std::to_string(getpid()) + ".json";
        std::ofstream(path) << R"({"season": "1", "url_root": ")" << server->Url("")
                            << R"(", "pass_phrase": "Qp3Lw8NsTb6RkJ2e", )"
                            << R"("cipher_iv": "0102030405060708090a0b0c0d0e0f10", )"
                            << R"("http_connect_timeout_s": "0.5", "http_stall_timeout_s": "1", )"
                            << R"("http_timeout_s": "1.5"})";
        Velmora_Utils::GameConfig::UseFile(path);
        return Velmora::Tsubaro::StartOnline(*eng);
    }
    // Frames at about the pace of a window, so that the game's clock keeps up with the network's.
    template <class F>
    bool PacedUntil(F&& done, double seconds = 10) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            eng->StepFrames(1);
            std::this_thread::sleep_for(16ms);
        }
        return true;
    }
    std::string TextOf(const std::string& name) {
        engine::GameObject* o = eng->Find(name, true);
        return o ? o->GetComponent<engine::Text>()->text() : "(no " + name + ")";
    }
    bool Once(const std::string& line) { return Lines().find(line) != std::string::npos; }

    std::unique_ptr<LoopbackServer> server;
};

INSTANTIATE_TEST_SUITE_P(Lines, UnansweredService, ::testing::Values(Line::Silent, Line::Trickling),
                         [](const auto& info) {
                             return info.param == Line::Silent ? "Silent" : "Trickling";
                         });

TEST_P(UnansweredService, EveryMenuScreenSaysSoWithinTheLimit) {
    ASSERT_TRUE(ConnectQuickly());
    Velmora::Tsubaro::SeasonNumberWait::s_drawWhileWaiting = true;  // as a window does
    tsubaro::RegisterGameScenes(*eng);
    eng->LoadSceneImmediate(tsubaro::kBootScene);
    // The splash holds for the season with its dots on, and lets go when the request fails,
    // before its own 3 s are up.
    ASSERT_TRUE(PacedUntil([&] { return Shown("WaitingDots"); }));
    const std::string first = TextOf("WaitingDots");
    ASSERT_TRUE(PacedUntil([&] { return TextOf("WaitingDots") != first; })) << "the dots move";
    ASSERT_TRUE(PacedUntil([&] { return eng->activeScene().name == "MainMenu"; }));
    EXPECT_TRUE(Once("cannot be reached")) << Lines();
    EXPECT_TRUE(Once("Timeout")) << Lines();
    EXPECT_FALSE(Once("The season is not known yet")) << Lines();

    // The first start's suggestion and the credits.
    auto* tags = eng->FindObjectOfType<RankingPlayerTagManager>();
    ASSERT_NE(tags, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return tags->m_errorText->gameObject().activeSelf(); }, 5));
    EXPECT_EQ(tags->m_errorText->text(), kNoConnection);
    ASSERT_TRUE(FramesUntil([&] { return TextOf("CreditsText") == kNoConnection; }, 5))
        << TextOf("CreditsText");

    // The board.
    eng->StepSeconds(tags->m_numberOfBlinks * tags->m_blinkDuration + 0.2);
    ASSERT_TRUE(Tap("RankingButton"));
    auto* board = eng->FindObjectOfType<RankingManager>();
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return !board->fetching(); }, 5));
    Frames(1);
    EXPECT_EQ(board->m_errorText->text(), kNoConnection);
    EXPECT_TRUE(board->m_errorText->gameObject().activeSelf());
    EXPECT_FALSE(board->m_loadingText->activeSelf());
    ASSERT_TRUE(Tap("RankingClose"));
    Frames(1);

    // Suggest in the tag dialog.
    ASSERT_TRUE(Tap("PlayerTagButton"));
    Frames(1);
    ASSERT_FALSE(tags->m_errorText->gameObject().activeSelf());
    ASSERT_TRUE(Tap("SuggestButton"));
    ASSERT_TRUE(FramesUntil([&] { return tags->m_errorText->gameObject().activeSelf(); }, 5));
    EXPECT_EQ(tags->m_errorText->text(), kNoConnection);
    EXPECT_TRUE(FramesUntil([&] { return client().inFlight() == 0; }, 5));
}

// The vibration maker's Send: each row's request gives up in turn, and the confirmation shows.
TEST_P(UnansweredService, TheVibrationMakersSendConfirmsWithinTheLimits) {
    ASSERT_TRUE(ConnectQuickly());
    tsubaro::RegisterGameScenes(*eng);
    tsubaro::RegisterDevScenes(*eng);
    eng->settings().SetString("USER", "Tester");  // signed up already
    eng->LoadSceneImmediate(tsubaro::kVibrationMakerScene);
    Frames(1);
    auto* maker = eng->FindObjectOfType<Velmora::Tsubaro::VibrationMakerController>();
    ASSERT_NE(maker, nullptr);
    EXPECT_EQ(maker->m_urlRoot, server->Url(""));
    maker->AddNewClip();
    maker->AddNewClip();
    Frames(1);
    maker->SendData(1);
    ASSERT_TRUE(FramesUntil([&] { return maker->m_infoDone->activeSelf(); }, 8));
    EXPECT_FALSE(maker->sending());
    int sent = 0;
    for (const std::string& r : server->requests())
        sent += r.find("TBX_sendVibration.php") != std::string::npos;
    EXPECT_EQ(sent, 2);
    EXPECT_TRUE(Once("TBX_sendVibration.php: Timeout")) << Lines();
}
