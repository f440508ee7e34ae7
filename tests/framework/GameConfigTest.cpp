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
    for (const char* text : {"", "[1]", "{\"season\": 3}", "{\"season\": \"3\""})
        EXPECT_THROW(GameConfig::Parse(text), std::runtime_error) << text;
    EXPECT_THROW(GameConfig::Load("/nonexistent/tsubaro.json"), std::runtime_error);
}

TEST_F(TestWorld, GameConfigOfTheRunComesFromTheChosenFile) {
    EXPECT_FALSE(GameConfig::Game().season().empty());  // the shipped default
    const std::string path = ::testing::TempDir() + "tsubaro_config_test.json";
    std::ofstream(path) << R"({"season": "7"})";
    GameConfig::UseFile(path);
    EXPECT_EQ(GameConfig::Game().season(), "7");
    std::remove(path.c_str());
}
