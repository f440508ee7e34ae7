/*
 * Checks how the game's configuration is read from JSON text and files, and how a second file
 * overrides part of it. Parse and Load throw on bad input, while the game-wide configuration is
 * chosen with UseFile, overlaid with UseOnlineFile and read through Game. The file tests write
 * their own files to the temporary directory and delete them at the end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "TestWorld.h"
#include "framework/config/GameConfig.h"

using Velmora_Utils::GameConfig;

TEST(GameConfigTest, ReadsStringsByKey) {
    GameConfig c = GameConfig::Parse(R"({"season": "3", "url_root": "http://localhost/"})");
    EXPECT_EQ(c.season(), "3");
    EXPECT_EQ(c.Get("url_root"), "http://localhost/");
    EXPECT_EQ(c.Get("missing", "none"), "none");
    EXPECT_FALSE(c.Has("missing"));
    EXPECT_EQ(GameConfig::Parse("{}").season(), "");
}

TEST(GameConfigTest, RejectsWhatIsNotAnObjectOfStrings) {
    // In turn: no text, an array at the top, a value that is a number, and an object without its
    // closing brace.
    for (const char* text : {"", "[1]", "{\"season\": 3}", "{\"season\": \"3\""})
        EXPECT_THROW(GameConfig::Parse(text), std::runtime_error) << text;
    EXPECT_THROW(GameConfig::Load("/nonexistent/tsubaro.json"), std::runtime_error);
}

TEST_F(TestWorld, GameConfigOfTheRunComesFromTheChosenFile) {
    EXPECT_FALSE(GameConfig::Game().season().empty());  // the shipped default
    const std::string path = ::testing::TempDir() + "tsubaro_config_test.json";
    // The unnamed stream closes at the end of this statement, so the text is on disk before
    // UseFile is called.
    std::ofstream(path) << R"({"season": "7"})";
    GameConfig::UseFile(path);
    EXPECT_EQ(GameConfig::Game().season(), "7");
    std::remove(path.c_str());
}

TEST(GameConfigTest, AParseErrorNeverQuotesTheText) {
    try {
        GameConfig::Parse(R"({"pass_phrase": "Qp3Lw8NsTb6RkJ2e" oops})");
        FAIL() << "parsed";
    } catch (const std::runtime_error& e) {
        // Only the first characters are searched for, so a message that quotes just the beginning
        // of the value fails as well. The second check covers the stray word at which parsing
        // stops.
        EXPECT_EQ(std::string(e.what()).find("Qp3L"), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find("oops"), std::string::npos) << e.what();
    }
}

// --online FILE: the service's client.json replaces every web service key of the config and
// leaves the others alone; a file that cannot be read leaves the game with none.
TEST_F(TestWorld, OnlineFileReplacesTheWebServiceKeys) {
    const std::string dir = ::testing::TempDir();
    const std::string config = dir + "tsubaro_config_online.json";
    const std::string online = dir + "tsubaro_client.json";
    std::ofstream(config) << R"({"season": "4", "url_root": "https://old.example/",
        "pass_phrase": "AAAAAAAAAAAAAAAA", "cipher_iv": "00", "ca_file": "/old/ca.pem"})";
    std::ofstream(online) << R"({"url_root": "https://127.0.0.1:4431/",
        "pass_phrase": "Qp3Lw8NsTb6RkJ2e", "cipher_iv": "000102030405060708090a0b0c0d0e0f",
        "season": "99"})";
    GameConfig::UseFile(config);
    // Laid over the configuration chosen just before.
    GameConfig::UseOnlineFile(online);
    const GameConfig& c = GameConfig::Game();
    // The season is no web service key, so the 99 in the online file has no effect.
    EXPECT_EQ(c.season(), "4");
    EXPECT_EQ(c.Get("url_root"), "https://127.0.0.1:4431/");
    EXPECT_EQ(c.Get("pass_phrase"), "Qp3Lw8NsTb6RkJ2e");
    EXPECT_EQ(c.Get("cipher_iv"), "000102030405060708090a0b0c0d0e0f");
    // Replacing means dropping too: the key is in the old configuration but not in the online
    // file, and must not linger.
    EXPECT_FALSE(c.Has("ca_file"));

    // One numeric value spoils the whole file. Its valid address is not taken over, and the values
    // from the earlier online file are not kept either.
    std::ofstream(online) << R"({"url_root": "https://127.0.0.1:4431/", "pass_phrase": 7})";
    GameConfig::UseOnlineFile(online);
    const GameConfig& bad = GameConfig::Game();
    EXPECT_EQ(bad.season(), "4");
    for (const std::string& key : GameConfig::OnlineKeys()) EXPECT_FALSE(bad.Has(key)) << key;
    // A single entry over both calls, so the good file was taken without a message.
    EXPECT_EQ(log.entries().size(), 1u);
    EXPECT_NE(log.entries()[0].text.find("not used"), std::string::npos);
    std::remove(config.c_str());
    std::remove(online.c_str());
}
