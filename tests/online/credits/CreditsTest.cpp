// The hidden credits of the menu: every 25th tap, the text from the service, the endless scroll.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "../seasons/OnlineGame.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/net/LoopbackServer.h"
#include "online/credits/Credits.h"
#include "online/credits/CreditsBound.h"

using namespace Velmora::Tsubaro;

namespace {
constexpr const char* kCreditsMusic = "start event:/tbxost/tbxost_credits";
constexpr float kStartY = -500;                 // where the menu puts the credits text's top
constexpr float kRise = Credits::kScrollSpeed;  // per second
}  // namespace

class CreditsTest : public OnlineGame {
protected:
    engine::RecordingAudioBackend& rec() {
        return *eng->GetService<engine::AudioSystem>().recording();
    }
    engine::Text* CreditsText() {
        return eng->Find("CreditsText", true)->GetComponent<engine::Text>();
    }
    float TextY() { return eng->Find("CreditsText", true)->transform().localPosition().y; }
    void TapTimes(int n) {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(Tap("CreditsTapTarget"));
            Frames(1);
        }
    }
    bool TextIs(const std::string& text) {
        return FramesUntil([&] { return CreditsText()->text() == text; });
    }
};

TEST_F(CreditsTest, EveryTwentyFifthTapOpensTheCreditsAndRestartsTheScroll) {
    ServiceProcess service("credits");
    const std::string file = service.dir().string() + "-credits.txt";
    std::ofstream(file) << "TSUBARO\n\nMusic: the rain\nThank you!";
    ASSERT_EQ(Admin(service, {"set-credits", file}), 0);
    std::filesystem::remove(file);
    ASSERT_TRUE(Connect(service));
    ASSERT_TRUE(ToMenu());
    ASSERT_TRUE(TextIs("TSUBARO\n\nMusic: the rain\nThank you!")) << Lines();

    TapTimes(24);
    EXPECT_FALSE(Shown("CreditsDialog"));
    EXPECT_EQ(rec().Count(kCreditsMusic), 0);
    TapTimes(1);
    ASSERT_TRUE(Shown("CreditsDialog"));
    EXPECT_EQ(rec().Count(kCreditsMusic), 1);
    Frames(60);  // a second
    EXPECT_NEAR(TextY(), kStartY + kRise, kRise / 30);

    // The scroll goes on without end, each pass from the start again, the pass as long as
    // it takes the text's bottom to leave the dialog's top.
    const engine::GameObject* dialog = eng->Find("CreditsDialog");
    const engine::Rect frame = dialog->GetComponent<engine::UIRect>()->rect();
    const float top = frame.y + frame.height;
    const float height = CreditsText()->rect().size().y;
    EXPECT_GT(height, 3 * CreditsText()->fontSize) << "as tall as its four lines";
    const float pass = (top + height - kStartY) / kRise;
    const int passFrames = static_cast<int>(std::lround(pass * 60));
    Frames(passFrames - 61);
    EXPECT_NEAR(TextY() - height, top, kRise / 30) << "just out at the dialog's top";
    Frames(61);
    EXPECT_NEAR(TextY(), kStartY + kRise, kRise / 30);

    ASSERT_TRUE(Tap("CreditsClose"));
    Frames(1);
    EXPECT_FALSE(Shown("CreditsDialog"));
    const float closedAt = TextY();
    Frames(30);
    EXPECT_EQ(TextY(), closedAt) << "paused while closed";

    // The count goes on: the 50th tap opens them again, from the start of the scroll.
    TapTimes(24);
    EXPECT_FALSE(Shown("CreditsDialog"));
    TapTimes(1);
    ASSERT_TRUE(Shown("CreditsDialog"));
    EXPECT_EQ(rec().Count(kCreditsMusic), 2);
    EXPECT_NEAR(TextY(), kStartY, kRise / 30);
    Frames(30);
    EXPECT_NEAR(TextY(), kStartY + kRise / 2, kRise / 30);
    EXPECT_EQ(eng->FindObjectOfType<Credits>()->m_taps, 50);
}

// Opened before the reply: the text the scene gave the field, until the reply replaces it.
TEST_F(CreditsTest, TheSceneTextShowsUntilTheReplyArrives) {
    std::atomic<bool> answer{false};
    LoopbackServer server([&](const std::string& request) -> std::optional<std::string> {
        if (request.find("GET /get_credits.php") == std::string::npos) return std::nullopt;
        while (!answer) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return LoopbackServer::Response(200, "OK", "Late credits");
    });
    struct Release {
        std::atomic<bool>& flag;
        ~Release() { flag = true; }
    } release{answer};
    ASSERT_TRUE(ConnectTo(server.Url("")));
    ASSERT_TRUE(ToMenu());
    const std::string scene = CreditsText()->text();
    EXPECT_EQ(scene, "TSUBARO\n\nThe credits are on their way...");
    TapTimes(25);
    ASSERT_TRUE(Shown("CreditsDialog"));
    FramesFor(0.2);
    EXPECT_EQ(CreditsText()->text(), scene);
    answer = true;
    ASSERT_TRUE(TextIs("Late credits"));
    EXPECT_TRUE(Shown("CreditsDialog"));
    // A pass the length of the new lines, from the start, still playing.
    Frames(1);
    EXPECT_NEAR(TextY(), kStartY, kRise / 30);
    EXPECT_LT(CreditsText()->rect().size().y, 1.5f * CreditsText()->fontSize) << "one line";
    Frames(60);
    EXPECT_NEAR(TextY(), kStartY + kRise, kRise / 30);
}

// Credits of megabytes: only their head is fetched, and it lays out as the whole would.
TEST_F(CreditsTest, LongCreditsShowTheirBoundedStart) {
    std::string credits;
    for (int i = 0; credits.size() < (2u << 20); ++i)
        credits += "Lantern bearer of gate " + std::to_string(i) + "\n";
    LoopbackServer server([&](const std::string& request) -> std::optional<std::string> {
        if (request.find("GET /get_credits.php") == std::string::npos) return std::nullopt;
        return LoopbackServer::Response(200, "OK", credits);
    });
    ASSERT_TRUE(ConnectTo(server.Url("")));
    ASSERT_TRUE(ToMenu());
    const std::string shown = BoundCredits(credits);
    ASSERT_NE(shown, credits);
    EXPECT_TRUE(TextIs(shown)) << CreditsText()->text().size() << " bytes shown";
}

// The service is down: the credits say so, and open and scroll like the credits.
TEST_F(CreditsTest, WithoutTheServiceTheCreditsAskForAConnection) {
    ServiceProcess service("nocredits");
    ASSERT_TRUE(Connect(service));
    service.Stop();
    ASSERT_TRUE(ToMenu());
    ASSERT_TRUE(TextIs("Check your Internet connection!")) << Lines();
    EXPECT_NE(Lines().find("get_credits.php: Couldn't connect to server"), std::string::npos);
    TapTimes(25);
    ASSERT_TRUE(Shown("CreditsDialog"));
    Frames(60);
    EXPECT_NEAR(TextY(), kStartY + kRise, kRise / 30);
}

// With the online features off nothing is asked: the credits say at once what they lack.
TEST_F(CreditsTest, OfflineTheCreditsAskNothing) {
    ASSERT_TRUE(ToMenu());
    Frames(2);
    EXPECT_EQ(CreditsText()->text(), "Check your Internet connection!");
    EXPECT_EQ(client().inFlight(), 0u);
    TapTimes(25);
    EXPECT_TRUE(Shown("CreditsDialog"));
}
