// The game binary playing headless against the real service under the verified ranking: each
// run asks for a ticket as it loads, the run that makes the best score goes up with its
// recording, and the service ranks that best once its own replay agrees.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "OnlineGame.h"

namespace {

std::string Read(const std::string& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

class VerifiedRankingGameTest : public OnlineGame {};

TEST_F(VerifiedRankingGameTest, EveryRunsBestIsRankedVerifiedAndEachReplayIsListed) {
    ServiceProcess service("verified", {"--ranking", "verified", "--replayer", TSUBARO_BINARY});
    ASSERT_TRUE(Connect(service));
    ASSERT_TRUE(RegisterTag("Kitsune7"));
    const std::string dir = ::testing::TempDir() + "tsubaro-verified-" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    engine::Settings::Open(dir + "/settings.db")->SetString("PlayerTag", "Kitsune7");

    const std::string args = "--headless --autoplay human --seed 5 --runs 8 --data-dir '" + dir +
                             "' --online '" + service.clientFile() + "' --log-file '" + dir +
                             "/log.txt'";
    const std::string out =
        test_support::RunToEnd(
            "tsubaro " + args,
            {"/bin/sh", "-c", "exec '" + std::string(TSUBARO_BINARY) + "' " + args},
            std::chrono::seconds(180),
            {test_support::Stream::Captured(), test_support::Stream::ToNull(), {}, {}})
            .output;
    std::vector<int> scores;
    const std::regex line("run \\d+: score (\\d+),");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator();
         ++it)
        scores.push_back(std::stoi((*it)[1]));
    ASSERT_EQ(scores.size(), 8u) << out;
    // The runs that set a new best, each uploaded with its recording.
    int records = 0, best = -1;
    for (int s : scores) {
        if (s > best) ++records;
        best = std::max(best, s);
    }

    const std::string log = Read(dir + "/log.txt");
    EXPECT_EQ(Count(log, "get_run_ticket.php: this run has its ticket"), 8) << log;
    EXPECT_EQ(Count(log, "the run's recording goes with the score"), records) << log;
    EXPECT_EQ(log.find(engine::Settings::Open(dir + "/settings.db")->GetString("InstallKey")),
              std::string::npos)
        << "the install key is in the debug log";

    // The replays are the service's own work, after the uploads were answered.
    std::string runs;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do {
        runs.clear();
        ASSERT_EQ(Admin(service, {"list-runs"}, &runs), 0);
        if (runs.find(" queued") == std::string::npos && runs.find(" running") == std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < deadline);
    // Each recorded run agreed; one replayed after a better one is not ranked over it.
    EXPECT_EQ(Count(runs, " ranked ") + Count(runs, " agreed "), records) << runs;
    EXPECT_EQ(Count(runs, "\n"), 8) << "one line for each upload:\n" << runs;
    EXPECT_EQ(Count(runs, " refused "), 0) << runs;

    std::string ranking;
    ASSERT_EQ(Admin(service, {"list-ranking"}, &ranking), 0);
    EXPECT_NE(ranking.find("   1. Kitsune7  -  " + std::to_string(best) + "  ("), std::string::npos)
        << ranking;
    EXPECT_NE(ranking.find("verified"), std::string::npos) << ranking;

    // The public page's search finds the same row, with its mark.
    std::string page;
    bool done = false;
    auto ask = [&]() -> engine::Routine {
        engine::HttpResult r = co_await engine::HttpGet(Velmora::Tsubaro::StaticData::URL_ROOT() +
                                                        "ranking?tag=kitsune");
        page = r.answered() ? r.text : "failed: " + r.error;
        done = true;
    };
    MakeHost("page")->StartRoutine(ask());
    ASSERT_TRUE(FramesUntil([&] { return done; }));
    const std::regex row(
        "<bdi>Kitsune7</bdi><span class=\"mark\" title=\"verified\">"
        "[^\\n]*<td class=\"score\">" +
        std::to_string(best) + "<");
    EXPECT_TRUE(std::regex_search(page, row)) << page;
    std::filesystem::remove_all(dir);
}
