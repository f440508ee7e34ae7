// --online FILE on the game's command line: the web service keys of the run come from a
// client.json; a service that is not there is said plainly and the game plays on.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "GameProcess.h"
#include "engine/net/LoopbackServer.h"

namespace {
using app_test::GameRun;

GameRun Game(const std::string& args) {
    return app_test::RunGame("--data-dir '" + ::testing::TempDir() + "' " + args);
}
}  // namespace

TEST(OnlineOption, AServiceThatIsNotThereIsSaidAndTheGamePlaysOn) {
    const std::string file = ::testing::TempDir() + "tsubaro_app_client.json";
    // A loopback address, so the attempt never leaves this machine.
    const std::string root =
        "https://127.0.0.1:" + std::to_string(LoopbackServer::ClosedPort()) + "/";
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // game starts.
    std::ofstream(file) << R"({"url_root": ")" << root
                        << R"(", "pass_phrase": "Qp3Lw8NsTb6RkJ2e", )"
                        << R"("cipher_iv": "0f0e0d0c0b0a09080706050403020100", "ca_file": ""})";
    GameRun run = Game("--headless --frames 3000 --online '" + file + "'");
    // An unreachable service is a warning, not a failure: the run still plays all its frames and
    // exits 0.
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("warning: Online: the web service at " + root + " cannot be reached"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("ran 3000 headless frames"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Qp3Lw8NsTb6RkJ2e"), std::string::npos);
    // Only the first characters are searched for, so printing part of the value is caught as well.
    EXPECT_EQ(run.output.find("0f0e0d0c"), std::string::npos);
    std::remove(file.c_str());
}

// The file has two faults, a "!" at the end of the pass phrase and no cipher_iv, and both must be
// reported in the same run.
TEST(OnlineOption, AMalformedFileLeavesTheOnlineFeaturesOffWithoutShowingIt) {
    const std::string file = ::testing::TempDir() + "tsubaro_app_bad_client.json";
    std::ofstream(file)
        << R"({"url_root": "https://127.0.0.1:1/", "pass_phrase": "Qp3Lw8NsTb6RkJ2e!"})";
    GameRun run = Game("--headless --frames 30 --online '" + file + "'");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Online features off: the config key \"pass_phrase\" is malformed"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Online features off: the config key \"cipher_iv\" is missing"),
              std::string::npos)
        << run.output;
    // Searched without the "!", so the message may name the key but not show the value, even in
    // part.
    EXPECT_EQ(run.output.find("Qp3Lw8NsTb6RkJ2e"), std::string::npos);
    // With the features off, the run must not get as far as reporting on the service.
    EXPECT_EQ(run.output.find("cannot be reached"), std::string::npos);
    std::remove(file.c_str());

    // Unlike a malformed file, a file that does not exist stops the program with an error naming
    // the option.
    GameRun missing = Game("--headless --frames 1 --online /nonexistent/client.json");
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_NE(missing.output.find("--online"), std::string::npos) << missing.output;
}
