/*
 * Checks how the web service's settings are taken from the game config: good values give a whole
 * settings object and a silent log, bad ones give no object and a log line for each bad key. Most
 * cases build JSON text with one helper, parse it, pass it to FromConfig and then read the
 * fixture's log. The last case goes through the run's config file instead, where the order of
 * resetting class state, choosing the file and first reading the URL matters.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "TestWorld.h"
#include "framework/config/GameConfig.h"
#include "online/OnlineSettings.h"
#include "online/StaticData.h"

using Velmora::Tsubaro::OnlineSettings;
using Velmora::Tsubaro::StaticData;
using Velmora_Utils::GameConfig;

namespace {
// Sixteen ASCII letters and digits, the form the phrase must have; the malformed phrases below are
// variations of it.
constexpr const char* kPhrase = "Qp3Lw8NsTb6RkJ2e";
// 32 hex digits for 16 bytes. The last two bytes are written FE and ff so that both letter cases
// are read.
constexpr const char* kIv = "000102030405060708090a0b0c0dFEff";

// An empty argument leaves its key out altogether, which is how the cases get "missing" rather
// than "malformed". Nothing is escaped, and `extra` goes in as it is before the closing brace, so
// it must begin with a comma. Config("", "p", "") gives {"season": "1", "pass_phrase": "p"}.
std::string Config(const std::string& url, const std::string& phrase, const std::string& iv,
                   const std::string& extra = "") {
    std::string s = "{\"season\": \"1\"";
    if (!url.empty()) s += ", \"url_root\": \"" + url + "\"";
    if (!phrase.empty()) s += ", \"pass_phrase\": \"" + phrase + "\"";
    if (!iv.empty()) s += ", \"cipher_iv\": \"" + iv + "\"";
    return s + extra + "}";
}
}  // namespace

class OnlineSettingsTest : public TestWorld {};

TEST_F(OnlineSettingsTest, GoodSettingsAreReadWhole) {
    auto s = OnlineSettings::FromConfig(
        GameConfig::Parse(Config("https://127.0.0.1:8443/tsubaro/", kPhrase, kIv)));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->urlRoot, "https://127.0.0.1:8443/tsubaro/");
    EXPECT_EQ(s->passPhrase, kPhrase);
    const std::array<std::uint8_t, 16> iv = {0, 1, 2,  3,  4,  5,  6,    7,
                                             8, 9, 10, 11, 12, 13, 0xFE, 0xFF};
    EXPECT_EQ(s->iv, iv);
    // Leaving "ca_file" out is no error and logs nothing, unlike the three keys the helper writes.
    EXPECT_EQ(s->caFile, "");
    EXPECT_TRUE(log.entries().empty());
}

// Each bad key: one line that names it, never a value; the online features stay off.
TEST_F(OnlineSettingsTest, EachMissingOrMalformedKeyGivesOneLineWithoutItsValue) {
    const std::string url = "https://svc.example/";
    struct Case {
        std::string config;
        // Holds the quoted key name and the verdict together, so a line that names the right key
        // for the wrong reason fails too.
        std::string key;
        // Where the key is missing there is no bad value to look for, so this is a piece of
        // another key's value, which must not show either.
        const char* secret;  // a part of the bad value that must not show
    };
    // The URLs fail for having no final slash, another scheme, no host, or a space. The phrases
    // are 15 and 17 characters long, or hold a character that is no ASCII letter or digit; the one
    // ending in é is still 16 bytes in UTF-8, so a length check alone would pass it. The IVs are
    // two digits short, or end in a "g". The time limits show that zero, a negative number, a unit
    // suffix and values as large as 3601 are refused.
    const std::vector<Case> cases = {
        {Config("", kPhrase, kIv), "\"url_root\" is missing", "Qp3L"},
        {Config("https://svc.example", kPhrase, kIv), "\"url_root\" is malformed", "svc.example"},
        {Config("ftp://svc.example/", kPhrase, kIv), "\"url_root\" is malformed", "svc.example"},
        {Config("https:///", kPhrase, kIv), "\"url_root\" is malformed", "Qp3L"},
        {Config("https://svc.example/a b/", kPhrase, kIv), "\"url_root\" is malformed", "a b"},
        {Config(url, "", kIv), "\"pass_phrase\" is missing", "0001"},
        {Config(url, "Qp3Lw8NsTb6RkJ2", kIv), "\"pass_phrase\" is malformed", "Qp3Lw8"},
        {Config(url, "Qp3Lw8NsTb6RkJ2eX", kIv), "\"pass_phrase\" is malformed", "Qp3Lw8"},
        {Config(url, "Qp3Lw8NsTb6RkJ2-", kIv), "\"pass_phrase\" is malformed", "Qp3Lw8"},
        {Config(url, "Qp3Lw8NsTb6RkJ\u00e9", kIv), "\"pass_phrase\" is malformed", "Qp3Lw8"},
        {Config(url, kPhrase, ""), "\"cipher_iv\" is missing", "Qp3L"},
        {Config(url, kPhrase, "000102030405060708090a0b0c0d0e"), "\"cipher_iv\" is malformed",
         "0001020304"},
        {Config(url, kPhrase, "000102030405060708090a0b0c0d0e0g"), "\"cipher_iv\" is malformed",
         "0001020304"},
        {Config(url, kPhrase, kIv, ", \"ca_file\": \"/nonexistent/ca.pem\""),
         "\"ca_file\" is malformed", "nonexistent"},
        {Config(url, kPhrase, kIv, ", \"http_connect_timeout_s\": \"0\""),
         "\"http_connect_timeout_s\" is malformed", "Qp3L"},
        {Config(url, kPhrase, kIv, ", \"http_stall_timeout_s\": \"-4\""),
         "\"http_stall_timeout_s\" is malformed", "-4"},
        {Config(url, kPhrase, kIv, ", \"http_timeout_s\": \"30s\""),
         "\"http_timeout_s\" is malformed", "30s"},
        {Config(url, kPhrase, kIv, ", \"http_timeout_s\": \"1e9\""),
         "\"http_timeout_s\" is malformed", "1e9"},
        {Config(url, kPhrase, kIv, ", \"http_timeout_s\": \"3601\""),
         "\"http_timeout_s\" is malformed", "3601"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        // The log is shared by the whole loop, so it is emptied for the count below to cover this
        // case alone.
        log.Clear();
        EXPECT_FALSE(OnlineSettings::FromConfig(GameConfig::Parse(c.config)));
        // An ASSERT, since the next line reads the first entry and must not run on an empty log.
        ASSERT_EQ(log.entries().size(), 1u);
        const std::string& line = log.entries()[0].text;
        EXPECT_NE(line.find(c.key), std::string::npos) << line;
        EXPECT_EQ(line.find(c.secret), std::string::npos) << line;
        // Checked whichever key is bad, because most of these configs carry the good phrase beside
        // the bad value.
        EXPECT_EQ(line.find(kPhrase), std::string::npos) << line;
    }
    log.Clear();
    // A missing URL, a short phrase and an IV that is not hex give three lines: the check goes on
    // after the first bad key, so one start shows all that needs mending.
    EXPECT_FALSE(OnlineSettings::FromConfig(GameConfig::Parse(Config("", "short", "zz"))));
    EXPECT_EQ(log.entries().size(), 3u);
}

// The request time limits: the engine's defaults unless the config gives seconds of its own.
TEST_F(OnlineSettingsTest, TimeLimitsComeFromTheConfigOrTheDefaults) {
    auto s =
        OnlineSettings::FromConfig(GameConfig::Parse(Config("https://svc.example/", kPhrase, kIv)));
    ASSERT_TRUE(s);
    // None of the three limits is in this config, so these are the defaults; the shipped config is
    // compared with the same numbers below.
    EXPECT_EQ(s->timeouts.connectSeconds, 5);
    EXPECT_EQ(s->timeouts.stallSeconds, 10);
    EXPECT_EQ(s->timeouts.totalSeconds, 30);
    s = OnlineSettings::FromConfig(GameConfig::Parse(
        Config("https://svc.example/", kPhrase, kIv,
               R"(, "http_connect_timeout_s": "0.25", "http_stall_timeout_s": "2",)"
               R"( "http_timeout_s": "45.5")")));
    ASSERT_TRUE(s);
    // 0.25 and 45.5 are exact in binary, so plain equality works. A value such as 0.1 could need a
    // tolerance.
    EXPECT_EQ(s->timeouts.connectSeconds, 0.25);
    EXPECT_EQ(s->timeouts.stallSeconds, 2);
    EXPECT_EQ(s->timeouts.totalSeconds, 45.5);
    EXPECT_TRUE(log.entries().empty());
    // The shipped config states the same defaults.
    const GameConfig shipped = GameConfig::Load(GameConfig::DefaultPath());
    // Get returns the text as written, so "5.0" would fail here though it is the same limit. A
    // change of default has to be made in the shipped config and in both sets of checks.
    EXPECT_EQ(shipped.Get("http_connect_timeout_s"), "5");
    EXPECT_EQ(shipped.Get("http_stall_timeout_s"), "10");
    EXPECT_EQ(shipped.Get("http_timeout_s"), "30");
}

TEST_F(OnlineSettingsTest, NoWebServiceInTheConfigIsOneQuietLine) {
    // With none of the service's keys present, the config counts as having no service: one line at
    // the ordinary Log level. Once some of them are there, as in the cases above, each absent one
    // is reported by name.
    EXPECT_FALSE(OnlineSettings::FromConfig(GameConfig::Parse(R"({"season": "1"})")));
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, engine::LogLevel::Log);
}

TEST_F(OnlineSettingsTest, ACaFileNamedMustExist) {
    const std::string ca = ::testing::TempDir() + "tsubaro_test_ca.pem";
    // One header line is enough for the settings to be accepted, so the certificate itself is not
    // parsed at this stage.
    std::ofstream(ca) << "-----BEGIN CERTIFICATE-----\n";
    auto s = OnlineSettings::FromConfig(GameConfig::Parse(
        Config("https://127.0.0.1:1/", kPhrase, kIv, ", \"ca_file\": \"" + ca + "\"")));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->caFile, ca);
    std::remove(ca.c_str());
    // An empty one, as a plain-HTTP service writes it, means the system's store.
    s = OnlineSettings::FromConfig(
        GameConfig::Parse(Config("https://127.0.0.1:1/", kPhrase, kIv, ", \"ca_file\": \"\"")));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->caFile, "");
}

// URL_ROOT follows the run's config, read once; empty while the online features are off.
TEST_F(OnlineSettingsTest, UrlRootComesFromTheRunsConfig) {
    // This first read already settles the value for the run, so the class state has to be reset
    // before another config file can take effect.
    EXPECT_EQ(StaticData::URL_ROOT(), "");  // the shipped config names no service
    engine::ClassState::ResetAll();
    const std::string path =
        ::testing::TempDir() + "tsubaro_online_config-" + std::to_string(getpid()) + ".json";
    std::ofstream(path) << Config("http://127.0.0.1:9/", kPhrase, kIv);
    GameConfig::UseFile(path);
    EXPECT_EQ(StaticData::URL_ROOT(), "http://127.0.0.1:9/");
    // The same file now names port 10 instead of 9. The answer stays at 9, which shows that the
    // file is not read again on later calls.
    std::ofstream(path) << Config("http://127.0.0.1:10/", kPhrase, kIv);
    EXPECT_EQ(StaticData::URL_ROOT(), "http://127.0.0.1:9/");  // set once
    std::remove(path.c_str());
}
