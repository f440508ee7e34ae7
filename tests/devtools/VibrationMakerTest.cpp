/*
 * Drives the vibration editor scene in fixed frame steps, with a haptics device that records its
 * commands and a loopback server in the place of the web service. Rows added to the scene go one
 * of two ways: a test plays them frame by frame as vibrator commands, and a send turns each into
 * one HTTP request. Sending spans many frames, so the tests run frames until a request arrives or
 * the confirmation shows. A stored user name has to exist before the maker opens, or the scene
 * goes to sign-up first. The last two tests replace the loopback server with the real service
 * process and read the result through its admin command.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "devtools/RemoveOne.h"
#include "devtools/VibrationMakerController.h"
#include "engine/anim/Animator.h"
#include "engine/device/Haptics.h"
#include "engine/net/LoopbackServer.h"
#include "engine/net/NetFixture.h"
#include "engine/render/Camera.h"
#include "engine/storage/Settings.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIRect.h"
#include "online/ServiceProcess.h"
#include "scenes/GameScenes.h"
#include "scenes/devtools/DevScenes.h"

using engine::GameObject;
using engine::RecordingHaptics;
using Velmora::Tsubaro::RemoveOne;
using Velmora::Tsubaro::VibrationMakerController;

namespace {

// The web service on loopback: answers every request after a moment, or never a word; keeps
// the request targets in the order they arrived and how many were in flight at once.
struct Service {
    // Atomic, since the server's handler changes them while the test reads them. Declared before
    // the server, so they exist before the first request and outlive the server when the struct is
    // destroyed.
    std::atomic<int> inFlight{0}, mostInFlight{0};
    std::atomic<bool> silent{false};
    LoopbackServer server{[this](const std::string&) -> std::optional<std::string> {
        // No value means no reply: the request is still listed by Targets(), but its sender goes
        // on waiting.
        if (silent) return std::nullopt;
        const int now = ++inFlight;
        int most = mostInFlight;
        // Raises the maximum without a lock. When the exchange fails, most is reloaded with the
        // stored value and compared again, so the loop ends once this thread has stored its count
        // or another has stored one at least as high.
        while (now > most && !mostInFlight.compare_exchange_weak(most, now)) {
        }
        // Holding each request for a moment lets overlapping ones be counted together; with
        // instant replies, parallel sends could still look like one at a time.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        --inFlight;
        return LoopbackServer::Response(200, "OK", "");
    }};
    std::vector<std::string> Targets() const {
        std::vector<std::string> out;
        for (const std::string& r : server.requests()) {
            // The target stands between the first two spaces of the request: "GET /x HTTP/1.1"
            // gives "/x".
            const std::size_t from = r.find(' ') + 1;
            out.push_back(r.substr(from, r.find(' ', from) - from));
        }
        return out;
    }
};

// Turns "%2F" into "/" and copies the rest. A "+" stays a plus, so a space has to arrive as "%20"
// to read as a space; an escape cut short at the end of the text is copied as it is.
std::string Decode(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The query of an address as the service reads it: names to decoded values, in order.
std::vector<std::pair<std::string, std::string>> Query(const std::string& url) {
    std::vector<std::pair<std::string, std::string>> out;
    // Without a "?" find gives npos, npos + 1 wraps to 0 and the whole text is read as the query.
    std::string q = url.substr(url.find('?') + 1);
    std::size_t at = 0;
    // The limit is included so that a trailing "&" yields one more, empty pair. A stray separator
    // therefore shows up in the checks that count five parameters.
    while (at <= q.size()) {
        std::size_t end = q.find('&', at);
        if (end == std::string::npos) end = q.size();
        std::string pair = q.substr(at, end - at);
        std::size_t eq = pair.find('=');
        out.emplace_back(pair.substr(0, eq), Decode(pair.substr(eq + 1)));
        at = end + 1;
    }
    return out;
}
std::map<std::string, std::string> Params(const std::string& url) {
    // The map loses the order and folds repeated names into one, so tests that care about either
    // use Query instead.
    auto q = Query(url);
    return {q.begin(), q.end()};
}

class VibrationMaker : public NetWorld {
protected:
    // A power of two, so a float holds its multiples without rounding: 0.0625 s is exactly 4
    // frames.
    static constexpr float Dt = 1.0f / 64;  // row lengths add up exactly

    void SetUp() override {
        // Both sets are needed, because the tests walk between the maker, the sign-up form and the
        // options screen.
        tsubaro::RegisterGameScenes(*eng);
        tsubaro::RegisterDevScenes(*eng);
    }
    void OpenMaker() {
        // Stores a default name so that the scene does not turn to sign-up; a test that wants
        // another name sets it before calling this.
        if (!eng->settings().HasKey("USER")) eng->settings().SetString("USER", "Tester");
        eng->LoadSceneImmediate(tsubaro::kVibrationMakerScene);
        Step(1);
        maker = eng->FindObjectOfType<VibrationMakerController>();
        ASSERT_NE(maker, nullptr);
        // Set after the scene has started and before the first send, so requests go to the
        // loopback server.
        maker->m_urlRoot = service.server.Url("tsubaro/");
        // Each reading of the clock gives another date and is counted, which shows whether a send
        // takes one date for all its rows or one for each.
        maker->m_now = [this] {
            ++datesTaken;
            return "24/12/2026 13:05:" + std::to_string(datesTaken);
        };
    }
    void Step(int frames) { eng->StepFrames(frames, Dt); }
    RecordingHaptics& haptics() { return *eng->GetService<engine::Haptics>().recording(); }

    // Adds a row the way the scene does, then sets its parts by child index: 0 is the number, 1
    // the slider, 2 the vibration toggle and 3 the remove button.
    GameObject* AddRow(float seconds, bool vibrates) {
        maker->AddNewClip();
        GameObject* row = maker->m_clips.back();
        Step(1);  // the row's parts start
        // Set as it is, past the scene's 50 ms steps, so that rows fit whole frames.
        row->children()[1]->GetComponent<engine::Slider>()->SetValueWithoutNotify(seconds);
        row->children()[2]->GetComponent<engine::Toggle>()->SetIsOn(vibrates);
        return row;
    }
    static std::string Number(GameObject* row) {
        return row->children()[0]->GetComponent<engine::Text>()->text();
    }
    static int RemoveId(GameObject* row) {
        return row->children()[3]->GetComponent<RemoveOne>()->m_id;
    }
    // Presses through the UI at the object's place on screen instead of calling its handler, so
    // the press has to land on something that takes it.
    bool Click(GameObject* o) {
        engine::Vec3 s = engine::Camera::main()->WorldToScreenPoint(o->transform().position());
        return engine::UI::Of(*eng).Click({s.x, s.y});
    }
    bool Click(const std::string& name) { return Click(eng->Find(name)); }
    // Folds the recorded calls into plain numbers that a test can compare at a glance: the
    // milliseconds of a vibration, -1 for a cancel and -2 for any other kind.
    std::vector<std::int64_t> Commands() {
        std::vector<std::int64_t> out;
        for (const auto& c : haptics().calls())
            out.push_back(c.kind == RecordingHaptics::Kind::Vibrate  ? c.milliseconds
                          : c.kind == RecordingHaptics::Kind::Cancel ? -1
                                                                     : -2);
        return out;
    }
    std::string Confirmation() const {
        return maker->m_infoDone->children()[0]->GetComponent<engine::Text>()->text();
    }

    bool Confirmed() { return maker->m_infoDone->activeSelf(); }

    Service service;
    VibrationMakerController* maker = nullptr;
    int datesTaken = 0;
};

}  // namespace

TEST_F(VibrationMaker, ThreeRowsSentAsAnActionArriveInOrderOneAtATimeWithOneDate) {
    // Stored before OpenMaker, which then keeps it in place of its default name.
    eng->settings().SetString("USER", "Ana");
    OpenMaker();
    AddRow(0.2f, true);
    AddRow(0.1f, false);
    AddRow(0.4f, true);
    ASSERT_TRUE(Click("Send2"));
    // The service holds this first request for 30 ms with two more rows still to go, so a
    // confirmation showing now would have come too early.
    ASSERT_TRUE(FramesUntil([&] { return service.Targets().size() == 1; }));
    EXPECT_FALSE(Confirmed()) << "shown once the last request has completed";
    ASSERT_TRUE(FramesUntil([&] { return Confirmed(); }));

    const std::vector<std::string> targets = service.Targets();
    ASSERT_EQ(targets.size(), 3u);
    EXPECT_EQ(service.mostInFlight, 1) << "each request waits for the one before";
    const char* durations[] = {"0.2", "0.1", "0.4"};
    const char* vibrates[] = {"1", "0", "1"};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string& target = targets[i];
        EXPECT_EQ(target.rfind("/tsubaro/TBX_sendVibration.php?duration=", 0), 0u) << target;
        auto q = Query(target);
        ASSERT_EQ(q.size(), 5u) << target;
        // Pairs in a vector, so the order of the parameters is checked together with their values.
        const std::vector<std::pair<std::string, std::string>> expected{
            {"duration", durations[i]},
            {"isVibration", vibrates[i]},
            {"action", "2"},
            {"user", "Ana"},
            {"date", "24/12/2026 13:05:1"}};
        EXPECT_EQ(q, expected) << target;
    }
    // The clock is read once for the whole send: all three rows carry the date ending in 1, where
    // a reading per row would end in 1, 2 and 3.
    EXPECT_EQ(datesTaken, 1);
    // The undecoded target shows the escapes themselves: "/" is %2F, the space %20 and ":" %3A.
    EXPECT_NE(targets[0].find("date=24%2F12%2F2026%2013%3A05%3A1"), std::string::npos)
        << targets[0];
    EXPECT_TRUE(maker->m_infoDone->activeSelf());
    EXPECT_EQ(Confirmation(),
              "Has asignado la vibración configurada a:\n<color=cyan>SAMURAI_MUERE</color>");
    // Its OK button hides it.
    ASSERT_TRUE(Click(maker->m_infoDone->FindChild("OkButton")));
    EXPECT_FALSE(maker->m_infoDone->activeSelf());
}

TEST_F(VibrationMaker, EveryGameMomentHasItsLabelAndOthersSendNothing) {
    EXPECT_EQ(VibrationMakerController::ActionLabel(1), "SAMURAI_BLOQUEA");
    EXPECT_EQ(VibrationMakerController::ActionLabel(3), "NINJA_FALLA");
    EXPECT_EQ(VibrationMakerController::ActionLabel(4), "RAYO_100_ENEMIGOS");
    OpenMaker();
    AddRow(0.2f, true);
    // The labelled moments run from 1 to 4, so 5 and 0 are the nearest numbers outside on either
    // side.
    maker->SendData(5);
    maker->SendData(0);
    // Gives a request sent by mistake time to arrive before the list is checked.
    FramesFor(0.2);
    EXPECT_TRUE(service.Targets().empty());
    EXPECT_FALSE(maker->m_infoDone->activeSelf());
    EXPECT_TRUE(log.Contains("VibrationMakerController: there is no game moment 5; nothing sent",
                             engine::LogLevel::Warning));
}

TEST_F(VibrationMaker, AnEmptyListShowsTheNoticeAndSendsNothing) {
    OpenMaker();
    maker->SendData(1);
    FramesFor(0.2);
    EXPECT_TRUE(maker->m_advertisement->activeSelf());
    EXPECT_TRUE(service.Targets().empty());
    EXPECT_FALSE(maker->m_infoDone->activeSelf());
    // A test of nothing stops the vibrator at once and starts no timer.
    haptics().Clear();
    maker->TestVibration();
    Step(2);
    // A single cancel and no vibration. The recorder was cleared first because the scene itself
    // vibrates when it starts.
    EXPECT_EQ(Commands(), std::vector<std::int64_t>{-1});
    EXPECT_FALSE(maker->m_infoTrying->activeSelf());
}

TEST_F(VibrationMaker, ASendThatNeverAnswersLeavesTheFramesComing) {
    OpenMaker();
    // Set before the send, so that the very first request is left hanging.
    service.silent = true;
    AddRow(0.2f, true);
    AddRow(0.3f, true);
    maker->SendData(1);
    ASSERT_TRUE(FramesUntil([&] { return service.Targets().size() == 1; }));
    const std::int64_t before = eng->frameCount();
    FramesFor(0.5);
    // With the request still open, half a second must bring more than 20 new frames; a send that
    // blocked the main loop would bring none.
    EXPECT_GT(eng->frameCount(), before + 20);
    EXPECT_EQ(service.Targets().size(), 1u) << "the second row waits for the first";
    EXPECT_TRUE(maker->sending());
    EXPECT_FALSE(Confirmed());
    // The scene still answers: a test plays meanwhile.
    haptics().Clear();
    ASSERT_TRUE(Click("TestButton"));
    Step(2);
    // The 0.2 s row plays as 200 ms, although the same row is still waiting to be sent.
    EXPECT_EQ(Commands().front(), 200);
    // Leaving the scene ends the waiting send with it.
    eng->LoadScene(tsubaro::kDevOptionsScene);
    Step(2);
    EXPECT_EQ(eng->activeScene().name, tsubaro::kDevOptionsScene);
    // Frames after the scene has gone give a late step of the send the chance to run, so one that
    // touched the destroyed controller would show up here.
    FramesFor(0.1);
}

TEST_F(VibrationMaker, WithTheOnlineFeaturesOffNothingIsSentAndTheNoticeSaysSo) {
    OpenMaker();
    // An empty address is how the maker knows that the online features are off.
    maker->m_urlRoot.clear();
    AddRow(0.2f, true);
    AddRow(0.2f, false);
    maker->SendData(3);
    Step(2);
    // One log line for the whole send, not one for each of the two rows.
    EXPECT_EQ(log.Count("TBX_sendVibration.php: the online features are off; not sent"), 1);
    // The panel opens here too, but with the text that says nothing was sent.
    EXPECT_TRUE(Confirmed());
    EXPECT_EQ(Confirmation(),
              "No se ha enviado la vibración configurada a:\n<color=cyan>NINJA_FALLA</color>\n"
              "Las funciones en línea están desactivadas.");
    EXPECT_TRUE(service.Targets().empty());
}

TEST_F(VibrationMaker, PressesWhileASendIsOnItsWaySendNothingMore) {
    OpenMaker();
    AddRow(0.2f, true);
    AddRow(0.3f, false);
    ASSERT_TRUE(Click("Send1"));
    ASSERT_TRUE(FramesUntil([&] { return service.Targets().size() == 1; }));
    // Both presses are meant to land while the first request is being held, one for the same
    // moment and one for another.
    ASSERT_TRUE(Click("Send1"));
    ASSERT_TRUE(Click("Send3"));
    ASSERT_TRUE(FramesUntil([&] { return Confirmed(); }));
    // Presses that had merely been queued would start sending after the confirmation; this leaves
    // them time to be seen.
    FramesFor(0.2);
    std::vector<std::string> targets = service.Targets();
    // Two rows give two requests, both of the first press: later presses are dropped, not kept for
    // afterwards.
    ASSERT_EQ(targets.size(), 2u);
    for (const std::string& t : targets) EXPECT_EQ(Params(t)["action"], "1") << t;
    EXPECT_EQ(Confirmation(),
              "Has asignado la vibración configurada a:\n<color=cyan>SAMURAI_BLOQUEA</color>");
    // Once it is done, the next press sends again.
    ASSERT_TRUE(Click(maker->m_infoDone->FindChild("OkButton")));
    ASSERT_TRUE(Click("Send3"));
    ASSERT_TRUE(FramesUntil([&] { return Confirmed(); }));
    targets = service.Targets();
    // The two rows are sent again, which adds two to the first two; index 3 is the last request of
    // the second send.
    ASSERT_EQ(targets.size(), 4u);
    EXPECT_EQ(Params(targets[3])["action"], "3");
}

TEST_F(VibrationMaker, StartedWithNoNameStoredItAsksForTheNameFirst) {
    // Loaded without OpenMaker, which would have stored a name.
    eng->LoadSceneImmediate(tsubaro::kVibrationMakerScene);
    Step(2);
    ASSERT_EQ(eng->activeScene().name, tsubaro::kSignUpScene);
    ASSERT_TRUE(eng->Find("SignUpCanvas")->activeSelf());
    ASSERT_TRUE(Click("User"));
    // The text goes to the field that the click before it selected.
    engine::UI::Of(*eng).TypeText("Kai");
    ASSERT_TRUE(Click("SignUpButton"));
    Step(2);
    ASSERT_EQ(eng->activeScene().name, tsubaro::kVibrationMakerScene);
    // The maker scene has been loaded anew, so its controller is looked up again and needs the
    // address set again.
    maker = eng->FindObjectOfType<VibrationMakerController>();
    ASSERT_NE(maker, nullptr);
    maker->m_urlRoot = service.server.Url("");
    AddRow(0.2f, true);
    maker->SendData(2);
    ASSERT_TRUE(FramesUntil([&] { return Confirmed(); }));
    ASSERT_EQ(service.Targets().size(), 1u);
    EXPECT_EQ(Params(service.Targets()[0])["user"], "Kai");
}

TEST_F(VibrationMaker, AFailedRequestIsLoggedAndTheRestAreStillSent) {
    OpenMaker();
    // Nothing listens on this port, so connections are refused at once and the test need not wait
    // for a timeout.
    maker->m_urlRoot =
        "http://127.0.0.1:" + std::to_string(LoopbackServer::ClosedPort()) + "/tsubaro/";
    AddRow(0.2f, true);
    AddRow(0.3f, false);
    maker->SendData(4);
    ASSERT_TRUE(FramesUntil([&] { return Confirmed(); }));
    // Counts one warning per row: the second request has to be tried although the first failed.
    int failures = 0;
    for (const auto& e : log.entries())
        failures +=
            e.level == engine::LogLevel::Warning && e.text.rfind("TBX_sendVibration.php: ", 0) == 0;
    EXPECT_EQ(failures, 2);
    // The confirmation marks the end of the send, not its success; it shows even when every
    // request failed.
    EXPECT_NE(Confirmation().find("<color=cyan>RAYO_100_ENEMIGOS</color>"), std::string::npos);
}

TEST_F(VibrationMaker, RemovingRowTwoOfFourRenumbersTheRest) {
    OpenMaker();
    for (int i = 0; i < 4; ++i) AddRow(0.1f * (i + 1), true);
    // Rows stand directly under one another, so row i belongs at 82 - i * height.
    const float height = engine::UIRect::Of(*maker->m_clips[0])->size().y;
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(engine::UIRect::Of(*maker->m_clips[i])->anchoredPosition().y, 82 - i * height,
                    0.01f);
    // Kept to show that the same object moves up, and not a new row made in its place.
    GameObject* third = maker->m_clips[2];
    ASSERT_TRUE(Click(maker->m_clips[1]->children()[3]));  // row 2's remove button
    ASSERT_EQ(maker->m_clips.size(), 3u);
    EXPECT_EQ(maker->m_clips[1], third);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Number(maker->m_clips[i]), std::to_string(i + 1)) << i;
        // The number shown counts from 1, while the id its button passes on is the index in
        // m_clips. Both have to be renewed after a removal, or a button further down would remove
        // the wrong row.
        EXPECT_EQ(RemoveId(maker->m_clips[i]), i) << i;
        EXPECT_NEAR(engine::UIRect::Of(*maker->m_clips[i])->anchoredPosition().y, 82 - i * height,
                    0.01f)
            << i;
    }
    // The last row's button still removes the last row.
    maker->m_clips[2]->children()[3]->GetComponent<RemoveOne>()->Remove();
    ASSERT_EQ(maker->m_clips.size(), 2u);
    maker->RemoveOne(7);  // no such row
    EXPECT_EQ(maker->m_clips.size(), 2u);
    ASSERT_TRUE(Click("RemoveAllButton"));
    EXPECT_TRUE(maker->m_clips.empty());
    // m_clips is empty at once, but the row objects are counted under the viewport only after a
    // frame has run.
    Step(1);
    EXPECT_EQ(maker->m_viewportContent->children().size(), 0u);
}

TEST_F(VibrationMaker, ATestCommandsEachVibrationRowEveryFrameShowsProgressAndCancelsAtTheEnd) {
    OpenMaker();
    EXPECT_EQ(Commands(), std::vector<std::int64_t>{-2}) << "the scene starts with a vibration";
    AddRow(0.0625f, true);    // 4 frames
    AddRow(0.03125f, false);  // 2 frames
    AddRow(0.046875f, true);  // 3 frames
    haptics().Clear();
    maker->TestVibration();
    EXPECT_TRUE(maker->m_infoTrying->activeSelf());
    auto* progress = maker->m_timer->GetComponent<engine::Slider>();
    // 0.0625 + 0.03125 + 0.046875 = 0.140625 s, the pause included; in frames 4 + 2 + 3 = 9.
    EXPECT_FLOAT_EQ(progress->maxValue(), 0.140625f);
    EXPECT_EQ(maker->m_timer->children()[1]->GetComponent<engine::Text>()->text(), "0.14");
    Step(5);
    // Five frames make 0.078125 s, shown as 0.08: the first row is over and the pause has begun.
    EXPECT_FLOAT_EQ(progress->value(), 5 * Dt);
    EXPECT_EQ(maker->m_timer->children()[0]->GetComponent<engine::Text>()->text(), "0.08");
    Step(19);
    // One command per frame of a vibrating row: 62.5 ms is cut to 62 and sent 4 times, the pause
    // sends nothing, 46.875 ms is cut to 46 and sent 3 times, and one cancel ends the test. The 24
    // frames run in all are well past the 9 it needs.
    EXPECT_EQ(Commands(), (std::vector<std::int64_t>{62, 62, 62, 62, 46, 46, 46, -1}));
    EXPECT_FALSE(maker->m_infoTrying->activeSelf());
    // The log counts rows from 0, so 1 is the pause.
    EXPECT_TRUE(log.Contains("1 no vibra", engine::LogLevel::Log));
    EXPECT_TRUE(log.Contains("2: 0.046875", engine::LogLevel::Log));
}

TEST(VibrationMakerSeconds, ProgressReadsAsTimeWithTwoDecimals) {
    // Two decimals are kept even when they are zeros, and the rest is rounded: 0.099 reads 0.10.
    // The float nearest to 12.345 lies slightly above it, so it goes up to 12.35.
    const std::pair<float, const char*> cases[] = {
        {0.70000005f, "0.70"}, {0.09913771f, "0.10"}, {0, "0.00"}, {12.345f, "12.35"}};
    for (auto [seconds, text] : cases)
        EXPECT_EQ(VibrationMakerController::SecondsText(seconds), text) << seconds;
}

TEST_F(VibrationMaker, RemovingRowsDuringATestNeitherCrashesNorPlaysARemovedRow) {
    OpenMaker();
    AddRow(0.1f, true);   // commands 100 ms
    AddRow(0.2f, true);   // 200
    AddRow(0.3f, false);  // a pause
    AddRow(0.4f, true);   // 400
    AddRow(0.5f, true);   // 500
    haptics().Clear();
    maker->TestVibration();
    Step(2);
    // During the first row: the second (not yet played) and the first (playing) go.
    maker->RemoveOne(1);
    // Taking out index 1 first leaves the playing row at index 0; in the other order the second
    // call would hit the pause row.
    maker->RemoveOne(0);
    Step(1);
    // The pause row is next; it goes too, in the middle of its wait.
    Step(3);
    // With two rows gone, the pause row is now at index 0.
    maker->RemoveOne(0);
    // 200 frames are a little over 3 s, far more than the 0.9 s of the two rows left.
    Step(200);
    std::vector<std::int64_t> commands = Commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), -1);
    for (std::int64_t ms : commands) EXPECT_NE(ms, 200) << "a removed row never plays";
    // At the start and the next two frames, then cut when removed.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), 100), 3);
    // The last two rows must both still play, although each moved up three places while the test
    // was running.
    EXPECT_GT(std::count(commands.begin(), commands.end(), 400), 0);
    EXPECT_GT(std::count(commands.begin(), commands.end(), 500), 0);
    EXPECT_FALSE(maker->testing());

    // Every row removed mid-test: the vibrator stops and nothing is read again.
    haptics().Clear();
    // Starts again on the two rows left, so that RemoveAllClips hits a test in progress.
    maker->TestVibration();
    Step(3);
    maker->RemoveAllClips();
    Step(3);
    EXPECT_EQ(Commands().back(), -1);
    EXPECT_FALSE(maker->testing());
    EXPECT_FALSE(maker->m_infoTrying->activeSelf());
}

TEST_F(VibrationMaker, ANewTestStopsTheRunningOne) {
    OpenMaker();
    AddRow(0.25f, true);
    haptics().Clear();
    maker->TestVibration();
    Step(5);
    // Started while the first test still has 11 of its 16 frames to go.
    maker->TestVibration();
    Step(5);
    Step(30);
    // Six commands of the first test (at once and five frames), then the whole 16 frames of
    // the second, and one cancel: the stopped test never reaches its end.
    EXPECT_EQ(log.Count("0 vibra"), 6 + 16);
    const auto commands = Commands();
    // A first test left running would have sent a cancel of its own at the end, making two.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), -1), 1);
    EXPECT_EQ(commands.back(), -1);
}

TEST_F(VibrationMaker, SliderTextsFighterStatesAndTheSceneButton) {
    OpenMaker();
    GameObject* row = AddRow(0.2f, true);
    GameObject* value = row->children()[1]->FindChild("Value");
    // AddRow sets the slider without notifying anyone, so this text has not been touched by it
    // yet.
    EXPECT_EQ(value->GetComponent<engine::Text>()->text(), "0.2") << "the template's value";
    row->children()[1]->GetComponent<engine::Slider>()->SetValue(0.35f);
    EXPECT_EQ(value->GetComponent<engine::Text>()->text(), "0.35");
    // A drag lands in steps of 50 ms.
    row->children()[1]->GetComponent<engine::Slider>()->SetValue(0.77f);
    // 0.77 is 15.4 steps of 0.05 and goes to step 15, which is 0.75.
    EXPECT_EQ(value->GetComponent<engine::Text>()->text(), "0.75");

    auto* samurai = eng->Find("Samurai")->GetComponent<engine::Animator>();
    ASSERT_TRUE(Click("StateDie"));
    EXPECT_EQ(samurai->GetInteger("State"), 2);
    ASSERT_TRUE(Click("StateBlock"));
    EXPECT_EQ(samurai->GetInteger("State"), 6);

    ASSERT_TRUE(Click("EditorButton"));
    Step(2);
    EXPECT_EQ(eng->activeScene().name, tsubaro::kDevOptionsScene);
}

// The same world, service and helpers under a suite name of its own, so that a sign-up test can go
// on to the maker and send.
class SignUp : public VibrationMaker {};

TEST_F(SignUp, ANameWithASpaceAndAnAmpersandArrivesAsTyped) {
    eng->LoadSceneImmediate(tsubaro::kSignUpScene);
    Step(1);
    ASSERT_TRUE(eng->Find("SignUpCanvas")->activeSelf());
    // Signing up empty: the notice, and the form stays.
    ASSERT_TRUE(Click("SignUpButton"));
    Step(1);
    EXPECT_TRUE(eng->Find("Advertisement")->activeSelf());
    EXPECT_EQ(eng->activeScene().name, tsubaro::kSignUpScene);
    // The refused press must not store an empty name, which would count as a name the next time.
    EXPECT_FALSE(eng->settings().HasKey("USER"));

    ASSERT_TRUE(Click("User"));
    // Both characters matter in a query: a bare "&" would end the user value after "Ana ".
    engine::UI::Of(*eng).TypeText("Ana & Bo");
    ASSERT_TRUE(Click("SignUpButton"));
    Step(1);
    EXPECT_EQ(eng->settings().GetString("USER"), "Ana & Bo");
    ASSERT_EQ(eng->activeScene().name, tsubaro::kVibrationMakerScene);

    maker = eng->FindObjectOfType<VibrationMakerController>();
    // Again a fresh controller, as the maker scene was loaded by the sign-up form.
    maker->m_urlRoot = service.server.Url("");
    AddRow(0.2f, true);
    maker->SendData(1);
    ASSERT_TRUE(FramesUntil([&] { return Confirmed(); }));
    const std::vector<std::string> targets = service.Targets();
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_NE(targets[0].find("&user=Ana%20%26%20Bo&date="), std::string::npos) << targets[0];
    EXPECT_EQ(Params(targets[0])["user"], "Ana & Bo");
    // An "&" sent unescaped would have split the name and made six parameters.
    EXPECT_EQ(Query(targets[0]).size(), 5u);
}

TEST_F(SignUp, TheNameLabelStandsOverTheLeftEdgeOfItsField) {
    eng->LoadSceneImmediate(tsubaro::kSignUpScene);
    Step(1);
    auto left = [&](const char* name) {
        engine::UIRect* r = engine::UIRect::Of(*eng->Find(name));
        // The left edge lies the pivot's share of the width to the left of the anchored position:
        // with a pivot of 0.5 and a width of 100, 50 units. This compares edges even where label
        // and field differ in width or pivot.
        return r->anchoredPosition().x - r->size().x * r->pivot().x;
    };
    EXPECT_NEAR(left("UserLabel"), left("User"), 1.0f);
}

TEST_F(SignUp, AStoredNameGoesStraightToTheMaker) {
    eng->settings().SetString("USER", "Kai");
    eng->LoadSceneImmediate(tsubaro::kSignUpScene);
    // No button is pressed: the form passes on by itself when a name is stored.
    Step(2);
    EXPECT_EQ(eng->activeScene().name, tsubaro::kVibrationMakerScene);
    EXPECT_EQ(eng->Find("Tester")->GetComponent<engine::Text>()->text(), "Tester: Kai");
}

// The whole road: the maker's rows into the game's own web service, and out of its admin.
TEST_F(VibrationMaker, ThreeRowsArriveAtTheServiceInOrderAndItsAdminListsThem) {
    ServiceProcess web("maker", {"--plain-http"});
    ASSERT_TRUE(web.ready());
    std::ifstream clientFile(web.clientFile());
    // The running service leaves its address in a file for clients, and the test takes url_root
    // from there as it stands.
    const std::string root = nlohmann::json::parse(clientFile).at("url_root").get<std::string>();
    eng->settings().SetString("USER", "Ana & Bo");
    OpenMaker();
    maker->m_urlRoot = root;
    // A fixed date, in place of OpenMaker's counting one, so the same text can be expected in
    // every listed row.
    maker->m_now = [] { return std::string("Thu Dec 24 13:05:07 2026"); };
    AddRow(0.2f, true);
    AddRow(0.1f, false);
    AddRow(0.4f, true);
    maker->SendData(2);
    ASSERT_TRUE(FramesUntil([&] { return Confirmed(); }));
    EXPECT_EQ(Confirmation(),
              "Has asignado la vibración configurada a:\n<color=cyan>SAMURAI_MUERE</color>");
    // A failed row would be logged and still confirmed, so the confirmation alone does not show
    // that all three arrived.
    for (const auto& e : log.entries())
        EXPECT_EQ(e.text.find("TBX_sendVibration.php"), std::string::npos) << e.text;

    // The admin command is a separate process that reads the service's data folder, so it shows
    // what was really stored.
    const std::string listed =
        test_support::RunToEnd(
            "tsubaro-service admin list-vibrations",
            {TSUBARO_SERVICE_BINARY, "admin", "--data-dir", web.dir().string(), "list-vibrations"},
            std::chrono::seconds(60))
            .output;
    const char* rows[] = {"duration=0.2 isVibration=1", "duration=0.1 isVibration=0",
                          "duration=0.4 isVibration=1"};
    std::size_t at = 0;
    for (const char* row : rows) {
        // Each search starts where the previous row was found, so rows listed in another order
        // would not all be found.
        at = listed.find(
            std::string(row) + " action=2 user=Ana & Bo date=Thu Dec 24 13:05:07 2026\n", at);
        ASSERT_NE(at, std::string::npos) << row << "\n" << listed;
    }
    // One line for each row sent and none besides.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 3) << listed;
}

// Past the service's limit the maker logs each refused row and still confirms; the operator
// then clears what arrived.
TEST_F(VibrationMaker, RowsPastTheServicesRateAreLoggedAndTheAdminRemovesTheRest) {
    // A burst of two lets the first two rows through, and the rate is too slow to allow a third
    // before the test is done.
    ServiceProcess web("maker-limited",
                       {"--plain-http", "--vibration-burst", "2", "--vibration-rate", "0.01"});
    ASSERT_TRUE(web.ready());
    std::ifstream clientFile(web.clientFile());
    OpenMaker();
    maker->m_urlRoot = nlohmann::json::parse(clientFile).at("url_root").get<std::string>();
    for (float d : {0.2f, 0.1f, 0.4f}) AddRow(d, true);
    maker->SendData(1);
    ASSERT_TRUE(FramesUntil([&] { return Confirmed(); }));
    // Counts the warnings that carry HTTP status 429, Too Many Requests; with three rows and a
    // burst of two there must be exactly one.
    int refused = 0;
    for (const auto& e : log.entries())
        refused += e.level == engine::LogLevel::Warning &&
                   e.text.find("TBX_sendVibration.php: ") == 0 && e.text.find("429") != e.text.npos;
    EXPECT_EQ(refused, 1);

    auto admin = [&](std::vector<std::string> command) {
        std::vector<std::string> args = {TSUBARO_SERVICE_BINARY, "admin", "--data-dir",
                                         web.dir().string()};
        // The program, the admin word and the data folder come first, then the command with its
        // own options.
        args.insert(args.end(), command.begin(), command.end());
        return test_support::RunToEnd("tsubaro-service admin", args, std::chrono::seconds(60));
    };
    const std::string listed = admin({"list-vibrations"}).output;
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 2) << listed;
    // Without a choice of what to remove the command has to fail and leave the rows alone; the
    // count of 2 reported below shows that it did.
    EXPECT_NE(admin({"remove-vibrations"}).exit.code, 0);  // neither --all nor --before
    const auto removed = admin({"remove-vibrations", "--all"});
    EXPECT_EQ(removed.exit.code, 0);
    EXPECT_EQ(removed.output, "removed 2 vibration rows\n");
    // After the removal the list prints nothing at all, not even a heading.
    EXPECT_EQ(admin({"list-vibrations"}).output, "");
}
