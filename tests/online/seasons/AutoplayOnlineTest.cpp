// The game binary playing headless against the real service: the best score of several duels
// ends in the global ranking under the player's tag, and a service that is down changes
// nothing in the duels.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "OnlineGame.h"

namespace {
// The game's headless autoplay in its own data folder; its standard output.
std::string Autoplay(const std::string& dataDir, const std::string& extra) {
    const std::string args = "--headless --autoplay human --seed 3 --runs 3 --max-turns 8 " +
                             std::string("--data-dir '") + dataDir + "' " + extra;
    return test_support::RunToEnd(
               "tsubaro " + args,
               {"/bin/sh", "-c", "exec '" + std::string(TSUBARO_BINARY) + "' " + args},
               std::chrono::seconds(120),
               {test_support::Stream::Captured(), test_support::Stream::ToNull(), {}, {}})
        .output;
}
std::vector<int> Scores(const std::string& summaries) {
    std::vector<int> scores;
    const std::regex line("run \\d+: score (\\d+),");
    for (auto it = std::sregex_iterator(summaries.begin(), summaries.end(), line);
         it != std::sregex_iterator(); ++it)
        scores.push_back(std::stoi((*it)[1]));
    return scores;
}
std::string Folder(const std::string& name) {
    const std::string dir = ::testing::TempDir() + "tsubaro-autoplay-" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}
}  // namespace

class AutoplayOnlineTest : public OnlineGame {};

// The tag is registered here, straight with the service, and stored in the game's settings as
// an accepted tag is.
TEST_F(AutoplayOnlineTest, TheBestOfSeveralDuelsIsRankedUnderTheTag) {
    ServiceProcess service("autoplay");
    ASSERT_TRUE(Connect(service));
    ASSERT_TRUE(RegisterTag("Kitsune7"));
    const std::string dir = Folder("up");
    engine::Settings::Open(dir + "/settings.db")->SetString("PlayerTag", "Kitsune7");

    const std::string out =
        Autoplay(dir, "--online '" + service.clientFile() + "' --log-file '" + dir + "/log.txt'");
    const std::vector<int> scores = Scores(out);
    ASSERT_EQ(scores.size(), 3u) << out;
    const int best = *std::max_element(scores.begin(), scores.end());
    ASSERT_GT(best, 0);
    EXPECT_EQ(engine::Settings::Open(dir + "/settings.db")->GetString("LocalScore_1"),
              std::to_string(best) + ":1");
    std::string ranking;
    ASSERT_EQ(Admin(service, {"list-ranking"}, &ranking), 0);
    EXPECT_NE(ranking.find("   1. Kitsune7  -  " + std::to_string(best) + "  ("), std::string::npos)
        << ranking;
    // Every run's upload was answered, the last one's too, before the game ended.
    std::ifstream in(dir + "/log.txt");
    std::stringstream log;
    log << in.rdbuf();
    const std::string lines = log.str();
    int answered = 0;
    for (auto at = lines.find("set_score.php answered"); at != std::string::npos;
         at = lines.find("set_score.php answered", at + 1))
        ++answered;
    EXPECT_EQ(answered, 3) << lines;
    std::filesystem::remove_all(dir);
}

// The same seed plays the same duels with no service configured, with one that is down, and
// with one that answers.
TEST_F(AutoplayOnlineTest, TheDuelsAreTheSameWhateverTheService) {
    ServiceProcess up("same-up"), down("same-down");
    ASSERT_TRUE(up.ready());
    ASSERT_TRUE(down.ready());
    down.Stop();
    const std::string offline = Autoplay(Folder("offline"), "");
    ASSERT_EQ(Scores(offline).size(), 3u) << offline;
    EXPECT_EQ(Autoplay(Folder("down"), "--online '" + down.clientFile() + "'"), offline);
    EXPECT_EQ(Autoplay(Folder("answering"), "--online '" + up.clientFile() + "'"), offline);
    for (const char* name : {"offline", "down", "answering"})
        std::filesystem::remove_all(::testing::TempDir() + "tsubaro-autoplay-" + name);
}

// A newer season on the service: the player puts the season dialog away and duels, and the
// scores of this build's season stay off the ranking.
TEST_F(AutoplayOnlineTest, AnOlderBuildDuelsButUploadsNothing) {
    ServiceProcess service("newer");
    ASSERT_EQ(Admin(service, {"set-season", "2"}), 0);
    const std::string dir = Folder("newer");
    const std::string out =
        Autoplay(dir, "--online '" + service.clientFile() + "' --log-file '" + dir + "/log.txt'");
    EXPECT_EQ(Scores(out).size(), 3u) << out;
    std::ifstream in(dir + "/log.txt");
    std::stringstream log;
    log << in.rdbuf();
    const std::string lines = log.str();
    EXPECT_EQ(lines.find("set_score.php"), std::string::npos) << lines;
    // A headless run steps the splash's 3 s hold faster than the wall clock: on a loaded machine
    // the menu can open before the season reply, and only then is the menu's notice skipped.
    if (lines.find("The season is not known yet") == std::string::npos) {
        EXPECT_NE(lines.find("App is not updated to the latest version."), std::string::npos);
    }
    std::string ranking;
    ASSERT_EQ(Admin(service, {"list-ranking"}, &ranking), 0);
    EXPECT_EQ(ranking, "");
    std::filesystem::remove_all(dir);
}
