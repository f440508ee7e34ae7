// The season named by the service, from the first scene to the menu's season dialog, and the
// splash that waits for it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "OnlineGame.h"
#include "engine/net/LoopbackServer.h"
#include "frontend/SplashTitle.h"
#include "online/seasons/SeasonDialogSetter.h"
#include "online/seasons/SeasonNumberManager.h"
#include "scenes/menu/Splash.h"

using namespace Velmora::Tsubaro;

namespace {
std::string Ok(const std::string& body) {
    return LoopbackServer::Response(200, "OK", body);
}
}  // namespace

class SeasonsTest : public OnlineGame {
protected:
    // This build's season, as the editor sets it; the current season starts as the build's.
    void BuildSeason(const std::string& season) {
        assets().thisSeasonNumber.value = season;
        assets().currentSeasonNumber.value = season;
    }
    engine::Text* InfoText() {
        engine::GameObject* o = eng->Find("InfoText", true);
        return o ? o->GetComponent<engine::Text>() : nullptr;
    }
    SplashTitle* Splash() { return eng->FindObjectOfType<SplashTitle>(); }
    // From Boot to the menu: the seconds the splash was up.
    double SplashSeconds() {
        tsubaro::RegisterGameScenes(*eng);
        eng->LoadSceneImmediate(tsubaro::kBootScene);
        if (!FramesUntil([&] { return eng->activeScene().name == tsubaro::kSplashScene; }))
            return -1;
        const double shown = eng->time();
        if (!FramesUntil([&] { return eng->activeScene().name == "MainMenu"; })) return -1;
        return eng->time() - shown;
    }
    static constexpr double kAnimation = 1.4;  // the splash title's
};

// Seasons are compared verbatim: any difference announces the service's season, "none" and
// equality announce nothing. The season is known before the menu starts.
TEST_F(SeasonsTest, TheDialogAnnouncesEveryOtherSeasonOfTheService) {
    ServiceProcess service("seasons");
    ASSERT_TRUE(service.ready());
    struct Case {
        std::string build, service;
        bool announced;
    };
    const std::vector<Case> cases = {
        {"3", "3", false},    {"3", "4", true},   {"4", "3", true},
        {"3", "none", false}, {"3", "3\n", true}, {"none", "3", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("build " + c.build + ", service " + c.service);
        NewRun();
        ASSERT_EQ(Admin(service, {"set-season", c.service}), 0);
        ASSERT_TRUE(Connect(service));
        BuildSeason(c.build);
        ASSERT_TRUE(ToMenu());
        EXPECT_EQ(assets().currentSeasonNumber.value, c.service) << "known before the menu";
        EXPECT_EQ(assets().thisSeasonNumber.value, c.build) << "never written";
        if (c.announced) {
            ASSERT_TRUE(FramesUntil([&] { return Shown("SeasonDialog"); })) << Lines();
            EXPECT_EQ(InfoText()->text(),
                      "Season " + c.service + " is out now! Select UPDATE to get it.");
            engine::Image* top = eng->Find("TopImage")->GetComponent<engine::Image>();
            ASSERT_NE(top->texture, nullptr);
            EXPECT_EQ(top->texture->width(), 1024);
            EXPECT_EQ(top->texture->height(), 512);
            // "Later" puts it away; nothing brings it back in this menu.
            EXPECT_TRUE(Tap("SeasonDialogClose"));
            FramesFor(0.2);
            EXPECT_FALSE(Shown("SeasonDialog"));
        } else {
            FramesFor(0.5);
            EXPECT_FALSE(Shown("SeasonDialog"));
            EXPECT_EQ(InfoText()->text(), "") << "the setter stopped at the comparison";
        }
    }
}

// Markup is no season's name: the admin refuses to set it, and a reply of it (a proxy's
// page) leaves the season and the menu as they were.
TEST_F(SeasonsTest, MarkupIsNoSeason) {
    ServiceProcess service("markup");
    EXPECT_NE(Admin(service, {"set-season", "<size=900>5"}), 0);
    LoopbackServer server([](const std::string& request) -> std::optional<std::string> {
        if (request.find("get_current_season.php") == std::string::npos) return std::nullopt;
        return LoopbackServer::Response(200, "OK", "<size=900>5", "text/html");
    });
    ASSERT_TRUE(ConnectTo(server.Url("")));
    BuildSeason("4");
    ASSERT_TRUE(ToMenu());
    EXPECT_EQ(assets().currentSeasonNumber.value, "4");
    FramesFor(0.3);
    EXPECT_FALSE(Shown("SeasonDialog"));
    EXPECT_FALSE(InfoText()->richText) << "were one to pass, it would style nothing";
}

// The season manager asks once per run, from the first scene, and keeps asking nothing.
TEST_F(SeasonsTest, TheSeasonIsAskedOncePerRun) {
    std::atomic<int> asked{0};
    LoopbackServer server([&](const std::string& request) -> std::optional<std::string> {
        if (request.find("get_current_season.php") == std::string::npos) return std::nullopt;
        ++asked;
        return Ok("9");
    });
    ASSERT_TRUE(ConnectTo(server.Url("")));
    BuildSeason("9");
    ASSERT_TRUE(ToMenu());
    auto* manager = eng->FindObjectOfType<SeasonNumberManager>();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->finished());
    // Into the duel and back to the menu: the manager is the same one, and asks no more.
    eng->LoadSceneImmediate("GameLevel");
    Frames(5);
    eng->LoadSceneImmediate("MainMenu");
    FramesFor(0.3);
    EXPECT_EQ(eng->FindObjectOfType<SeasonNumberManager>(), manager);
    EXPECT_EQ(asked.load(), 1);
}

// The service does not answer or cannot be reached: the current season stays the build's.
TEST_F(SeasonsTest, WithoutAReplyTheSeasonStaysAsItWas) {
    const std::string closed =
        "http://127.0.0.1:" + std::to_string(LoopbackServer::ClosedPort()) + "/";
    ASSERT_TRUE(ConnectTo(closed));
    BuildSeason("3");
    ASSERT_TRUE(ToMenu());
    EXPECT_EQ(assets().currentSeasonNumber.value, "3");
    FramesFor(0.3);
    EXPECT_FALSE(Shown("SeasonDialog"));
    EXPECT_NE(Lines().find("cannot be reached (Couldn't connect to server"), std::string::npos)
        << Lines();
}

// The splash holds the menu until the season reply, however long it takes up to 3 s of real
// time after its animation, and lets it in two frames after the hold began either way: a
// headless run, whose frames come far faster than any reply, learns the season and keeps the
// same trace.
TEST_F(SeasonsTest, TheSplashWaitsForTheSeasonInRealTimeButAtMostThreeSeconds) {
    using Clock = std::chrono::steady_clock;
    struct Case {
        const char* what;
        std::optional<double> replyAfter;  // seconds; none: never
        std::string season;
        double heldAtLeast, heldAtMost;
    };
    const Case cases[] = {
        {"a quick service", 0.0, "7", 0.0, 0.5},
        {"a slow service", 0.8, "7", 0.5, 2.5},
        {"a silent service", std::nullopt, "6", 2.9, 3.5},
    };
    std::vector<long long> framesHeld;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewRun();
        LoopbackServer server([&](const std::string& request) -> std::optional<std::string> {
            if (request.find("get_current_season.php") == std::string::npos || !c.replyAfter)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::duration<double>(*c.replyAfter));
            return Ok("7");
        });
        ASSERT_TRUE(ConnectTo(server.Url("")));
        BuildSeason("6");
        tsubaro::RegisterGameScenes(*eng);
        eng->LoadSceneImmediate(tsubaro::kBootScene);
        ASSERT_TRUE(FramesUntil([&] { return Splash() != nullptr; }));
        const auto finished = Clock::now();  // the animation takes next to no real time
        ASSERT_TRUE(FramesUntil([&] { return Splash()->finished(); }));
        const auto frame = eng->frameCount();
        ASSERT_TRUE(FramesUntil([&] { return eng->activeScene().name == "MainMenu"; }));
        const double held = std::chrono::duration<double>(Clock::now() - finished).count();
        EXPECT_GE(held, c.heldAtLeast);
        EXPECT_LE(held, c.heldAtMost);
        framesHeld.push_back(eng->frameCount() - frame);
        EXPECT_EQ(assets().currentSeasonNumber.value, c.season);
        EXPECT_EQ(log.Contains("The season is not known yet; the menu opens without waiting longer",
                               engine::LogLevel::Log),
                  !c.replyAfter);
    }
    EXPECT_EQ(framesHeld, std::vector<long long>(framesHeld.size(), framesHeld.front()))
        << "as many frames however long the reply took";
    EXPECT_LE(framesHeld.front(), 4) << "the wait is in one frame, not in many";
}

// A refused connection lets the menu in as soon as the animation is over, as without the
// online features, where there is no season manager at all.
TEST_F(SeasonsTest, AFailureOrNoServiceDoesNotHoldTheSplash) {
    EXPECT_NEAR(SplashSeconds(), kAnimation, 0.05);
    EXPECT_EQ(eng->FindObjectOfType<SeasonNumberManager>(), nullptr);

    NewRun();
    const std::string closed =
        "http://127.0.0.1:" + std::to_string(LoopbackServer::ClosedPort()) + "/";
    ASSERT_TRUE(ConnectTo(closed));
    EXPECT_NEAR(SplashSeconds(), kAnimation, 0.05);
    EXPECT_NE(eng->FindObjectOfType<SeasonNumberManager>(), nullptr);
}

// In the browser the page's own picture of the splash is up from the moment the page opens:
// the hold counts from then, whatever of it is left, and the splash comes in standing as the
// picture has it instead of growing in again.
TEST_F(SeasonsTest, ThePageShownSplashHoldsOnlyWhatIsLeftOfItsTime) {
    const double window = SplashSeconds();  // the hold and the menu's frames after it
    ASSERT_NEAR(window, kAnimation, 0.05);
    static float shown;
    for (const float before : {0.3f, 1.0f, 2.5f}) {
        SCOPED_TRACE("shown for " + std::to_string(before) + " s before");
        NewRun();
        shown = before;
        SplashTitle::s_shownBefore = [] { return shown; };
        EXPECT_NEAR(SplashSeconds(), window - std::min<double>(before, kAnimation), 0.02);
    }

    NewRun();
    shown = 0.5f;
    SplashTitle::s_shownBefore = [] { return shown; };
    tsubaro::RegisterGameScenes(*eng);
    eng->LoadSceneImmediate(tsubaro::kBootScene);
    ASSERT_TRUE(FramesUntil([&] { return Splash() != nullptr; }));
    eng->Step(1 / 60.0f);
    EXPECT_FLOAT_EQ(Splash()->m_emblem->transform().localScale().x, 1);
    EXPECT_FLOAT_EQ(Splash()->m_title->color.a, 1);
}

// A window's splash, with no picture before it, grows in and holds its whole time.
TEST_F(SeasonsTest, AWindowSplashPlaysItsWholeEntrance) {
    tsubaro::RegisterGameScenes(*eng);
    eng->LoadSceneImmediate(tsubaro::kBootScene);
    ASSERT_TRUE(FramesUntil([&] { return Splash() != nullptr; }));
    eng->Step(1 / 60.0f);
    EXPECT_LT(Splash()->m_emblem->transform().localScale().x, 0.9f);
    EXPECT_LT(Splash()->m_title->color.a, 0.1f);
}
