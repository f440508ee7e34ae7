// The best local score on its way to the real service after a run.
#include <gtest/gtest.h>

#include "OnlineGame.h"
#include "engine/net/HttpClient.h"
#include "fighters/ScoreController.h"
#include "online/OnlineSettings.h"
#include "online/seasons/ScoreUpload.h"
#include "online/seasons/SeasonNumberManager.h"
#include "online/tags/RankingPlayerTagManager.h"

using namespace Velmora::Tsubaro;
using Velmora_Utils::Variables::IntVariable;
using Velmora_Utils::Variables::StringVariable;

class ScoreUploadTest : public OnlineGame {
protected:
    // The level's score, wired as the level builder wires it.
    ScoreController* Score() {
        auto* score = Make("Score")->AddComponent<ScoreController>();
        score->m_currentScore = &m_run;
        score->m_thisSeasonNumber = &m_build;
        score->m_currentSeasonNumber = &m_current;
        score->m_uploadScore = ScoreUploadToService();
        Frames(1);
        return score;
    }
    // A run of `points` ends; the level goes at once, as Replay would take it.
    void EndRun(int points) {
        ScoreController* score = Score();
        m_run.value = points;
        score->RegisterScore();
        engine::Destroy(&score->gameObject());
        Frames(1);
    }
    bool Answered() {
        return FramesUntil(
            [&] { return Lines().find("set_score.php answered") != std::string::npos; });
    }
    std::string Ranking(const ServiceProcess& service) {
        std::string out;
        EXPECT_EQ(Admin(service, {"list-ranking"}, &out), 0);
        return out;
    }
    bool ProbeDone() {
        // The start-up probe's requests are not the upload's.
        return FramesUntil([&] { return client().inFlight() == 0; });
    }
    // Where an upload starts: the service in `season`, the game connected with the tag Wolf,
    // and the start-up probe done.
    testing::AssertionResult ReadyAsWolf(const ServiceProcess& service, const char* season) {
        if (Admin(service, {"set-season", season}) != 0)
            return testing::AssertionFailure() << "set-season " << season;
        if (!Connect(service)) return testing::AssertionFailure() << "no connection";
        if (!RegisterTag("Wolf")) return testing::AssertionFailure() << "tag refused";
        if (!ProbeDone()) return testing::AssertionFailure() << "probe still running";
        return testing::AssertionSuccess();
    }

    IntVariable m_run;
    StringVariable m_build, m_current;
};

// 1200 with the tag Wolf: the service decrypts score, tag and phrase and ranks Wolf.
TEST_F(ScoreUploadTest, TheBestScoreOfTheCurrentSeasonReachesTheRanking) {
    ServiceProcess service("upload");
    ASSERT_TRUE(ReadyAsWolf(service, "3"));
    m_build.value = m_current.value = "3";
    EndRun(1200);
    ASSERT_TRUE(Answered()) << Lines();
    EXPECT_TRUE(log.Contains("Score successfully uploaded to server", engine::LogLevel::Log));
    EXPECT_TRUE(log.Contains("set_score.php answered \"success\"", engine::LogLevel::Log));
    EXPECT_NE(Ranking(service).find("Wolf  -  1200"), std::string::npos) << Ranking(service);

    // A worse run still sends the best stored score, which the service already has.
    log.Clear();
    EndRun(300);
    ASSERT_TRUE(Answered()) << Lines();
    EXPECT_FALSE(log.Contains("Score successfully uploaded to server", engine::LogLevel::Log));
    EXPECT_NE(Lines().find("set_score.php answered \"not stored"), std::string::npos) << Lines();
    EXPECT_EQ(eng->settings().GetString("LocalScore_1"), "1200:3");
}

// Stored in another season than the service's: a warning and nothing sent, whichever is higher.
TEST_F(ScoreUploadTest, AScoreOfAnotherSeasonIsNotSent) {
    ServiceProcess service("refused");
    ASSERT_TRUE(ReadyAsWolf(service, "3"));
    for (const char* build : {"2", "4", "3\n"}) {
        SCOPED_TRACE(build);
        log.Clear();
        m_build.value = build;
        m_current.value = "3";
        EndRun(900);
        EXPECT_EQ(client().inFlight(), 0u) << "nothing sent";
        EXPECT_TRUE(log.Contains(
            "App is not updated to the latest version. Score won't be uploaded to the world "
            "ranking",
            engine::LogLevel::Warning));
        eng->settings().DeleteAll();
        eng->settings().SetString("PlayerTag", "Wolf");
    }
    FramesFor(0.2);
    EXPECT_EQ(Ranking(service), "");
}

// A run that ends while the season is still being asked (a short run, a slow service): the
// upload waits for the answer and compares with the season the service names.
TEST_F(ScoreUploadTest, AnUploadWaitsForTheSeasonStillBeingAsked) {
    ServiceProcess service("asking");
    ASSERT_TRUE(ReadyAsWolf(service, "2"));
    m_build.value = m_current.value = "1";  // the build's own season until the service names one
    service.Pause();
    auto* season = Make("Season")->AddComponent<SeasonNumberManager>();
    season->m_currentSeasonNumber = &m_current;
    Frames(2);
    EndRun(700);  // the season's request has gone, its answer not yet come
    // Rarely, on a loaded machine, the service answers before the hold reaches it.
    if (season->finished()) GTEST_SKIP() << "the season came before the run ended: " << Lines();
    service.Resume();
    ASSERT_TRUE(FramesUntil([&] { return season->finished(); }));
    FramesFor(0.2);
    EXPECT_EQ(m_current.value, "2");
    EXPECT_EQ(Lines().find("set_score.php"), std::string::npos) << Lines();
    EXPECT_TRUE(log.Contains(
        "App is not updated to the latest version. Score won't be uploaded to the world ranking",
        engine::LogLevel::Warning))
        << Lines();
    EXPECT_EQ(Ranking(service), "");
}

// A first start's registration is still on its way when the run ends: the score waits for the
// tag and goes with it.
TEST_F(ScoreUploadTest, AnUploadWaitsForATagRegistrationOnItsWay) {
    ServiceProcess service("registering");
    ASSERT_TRUE(Connect(service));
    m_build.value = m_current.value = "1";
    ASSERT_TRUE(ProbeDone());
    service.Pause();
    engine::HttpClient::Of(*eng).PersistentOwner().StartRoutine(
        RankingPlayerTagManager::DoGetSuggestedName(nullptr));
    Frames(2);
    EndRun(800);
    service.Resume();
    ASSERT_TRUE(Answered()) << Lines();
    const std::string tag = eng->settings().GetString("PlayerTag");
    ASSERT_FALSE(tag.empty());
    EXPECT_TRUE(log.Contains("set_score.php answered \"success\"", engine::LogLevel::Log))
        << Lines();
    EXPECT_NE(Ranking(service).find(tag), std::string::npos) << Ranking(service);
}

// No tag yet: the tag is the empty text and the phrase the score and a comma; the service
// decrypts both, finds the phrase right, and refuses the score for want of a tag.
TEST_F(ScoreUploadTest, WithoutATagTheFormCarriesEmptyTexts) {
    ServiceProcess service("notag");
    ASSERT_TRUE(Connect(service));
    m_build.value = m_current.value = "1";
    ASSERT_TRUE(ProbeDone());
    EndRun(1200);
    ASSERT_TRUE(Answered()) << Lines();
    EXPECT_TRUE(log.Contains("set_score.php answered \"bad request: no player tag\"",
                             engine::LogLevel::Log))
        << Lines();
    EXPECT_TRUE(log.Contains("set_score.php: HTTP/1.1 400 Bad Request", engine::LogLevel::Log))
        << Lines();
    EXPECT_EQ(Ranking(service), "");
}

// The service is down: the upload writes why to the log, the table is untouched.
TEST_F(ScoreUploadTest, AStoppedServiceCostsOnlyALogLine) {
    ServiceProcess service("down");
    ASSERT_TRUE(Connect(service));
    service.Stop();
    eng->settings().SetString("PlayerTag", "Wolf");
    m_build.value = m_current.value = "1";
    ASSERT_TRUE(ProbeDone());
    EndRun(50);
    ASSERT_TRUE(Answered()) << Lines();
    EXPECT_NE(Lines().find("set_score.php: Couldn't connect to server"), std::string::npos);
    EXPECT_TRUE(log.Contains("set_score.php answered \"\"", engine::LogLevel::Log));
    EXPECT_EQ(eng->settings().GetString("LocalScore_1"), "50:1");
}

// Without the online features the level's upload is left empty: nothing is asked.
TEST_F(ScoreUploadTest, OfflineNothingIsUploaded) {
    ASSERT_FALSE(OnlineSettings::Current());
    EXPECT_FALSE(ScoreUploadToService());
    m_build.value = m_current.value = "1";
    EndRun(40);
    EXPECT_EQ(client().inFlight(), 0u);
    EXPECT_EQ(eng->settings().GetString("LocalScore_1"), "40:1");
}
