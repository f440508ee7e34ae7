// The client against the game's own service, the real binary over HTTPS on loopback, trusting
// its self-signed certificate through the ca_file of its client.json.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ServiceProcess.h"
#include "engine/core/GameObject.h"
#include "engine/net/HttpAwait.h"
#include "engine/net/NetFixture.h"
#include "engine/render/Texture.h"
#include "framework/config/GameConfig.h"
#include "online/Encryptor.h"
#include "online/OnlineSettings.h"
#include "online/OnlineStartup.h"
#include "online/StaticData.h"
#include "online/seasons/SeasonNumberManager.h"

using namespace Velmora::Tsubaro;
using engine::HttpResult;

namespace {
// A tag whose registration and phrase both encrypt to text with a '+' in it.
std::string TagWithPlusInItsCiphertext() {
    // In a form body a bare '+' stands for a space, so such a tag shows that the client escapes
    // its fields: otherwise the ciphertext would arrive changed. Both texts are checked because
    // both are sent, the second being the phrase of a first registration, with nothing before the
    // comma. The encryption must be configured first, so call this only after Start.
    for (int i = 0;; ++i) {
        std::string tag = "Ronin" + std::to_string(i);
        if (Encryptor::EncryptString(tag).find('+') != std::string::npos &&
            Encryptor::EncryptString("," + tag).find('+') != std::string::npos)
            return tag;
    }
}
}  // namespace

class WebServiceTest : public NetWorld {
protected:
    bool Start(const ServiceProcess& service) {
        if (!std::filesystem::exists(service.clientFile())) return false;
        engine::ClassState::ResetAll();
        Velmora_Utils::GameConfig::UseOnlineFile(service.clientFile());
        if (!StartOnline(*eng)) return false;
        // The first scene's season request.
        m_season = Make("SeasonNumberManager")->AddComponent<SeasonNumberManager>();
        m_season->m_currentSeasonNumber = &m_current;
        return true;
    }
    SeasonNumberManager* m_season = nullptr;
    Velmora_Utils::Variables::StringVariable m_current;
};

// What a first run does: the season request proves the road, then a player registers, scores and
// finds itself in the ranking; the other endpoints answer as the game expects.
TEST_F(WebServiceTest, TheGameTalksToItsOwnServiceOverHttps) {
    ServiceProcess service("https");
    ASSERT_TRUE(service.ready());
    ASSERT_TRUE(Start(service));
    ASSERT_EQ(StaticData::URL_ROOT().rfind("https://127.0.0.1:", 0), 0u);
    EXPECT_FALSE(OnlineSettings::Current()->caFile.empty());
    ASSERT_TRUE(FramesUntil([&] { return m_season->finished(); }));
    Frames(1);
    EXPECT_TRUE(
        log.Contains("Online: get_current_season.php answered \"1\"", engine::LogLevel::Log));
    EXPECT_EQ(m_current.value, "1");

    struct Seen {
        std::string suggested, registered, scored, ranking, credits, appUrl, vibration;
        HttpResult image;
        bool done = false;
    } seen;
    const std::string tag = TagWithPlusInItsCiphertext();
    auto session = [&]() -> engine::Routine {
        const std::string root = StaticData::URL_ROOT();
        HttpResult r = co_await engine::HttpGet(root + "suggest_name.php");
        seen.suggested = Encryptor::DecryptString(r.text);
        // Named first: g++ 12 cannot build a braced list of literals inside a co_await.
        const engine::FormFields registration = {{"oldPlayerTag", Encryptor::EncryptString("")},
                                                 {"playerTag", Encryptor::EncryptString(tag)},
                                                 {"phrase", Encryptor::EncryptString("," + tag)}};
        r = co_await engine::HttpPostForm(root + "set_player_tag.php", registration);
        seen.registered = r.text;
        const engine::FormFields score = {{"score", Encryptor::EncryptString("4321")},
                                          {"playerTag", Encryptor::EncryptString(tag)},
                                          {"phrase", Encryptor::EncryptString("4321," + tag)}};
        r = co_await engine::HttpPostForm(root + "set_score.php", score);
        seen.scored = r.text;
        r = co_await engine::HttpGet(root + "get_ranking.php");
        seen.ranking = Encryptor::DecryptString(r.text);
        seen.image = co_await engine::HttpGetImage(root + "season_top_image.jpg");
        r = co_await engine::HttpGet(root + "get_credits.php");
        seen.credits = r.answered() ? r.text : "";
        r = co_await engine::HttpGet(root + "get_app_url.php?platform=");
        seen.appUrl = r.answered() ? r.text : "<failed: " + r.error + ">";
        const std::string vibration = root + "TBX_sendVibration.php?duration=0.25&isVibration=1" +
                                      "&action=3&user=" + engine::PercentEncode("Añil +1") +
                                      "&date=" + engine::PercentEncode("24/12/2026 13:05:00");
        r = co_await engine::HttpGetDiscard(vibration);
        seen.vibration = r.answered() ? "answered" : r.error;
        seen.done = true;
    };
    MakeHost()->StartRoutine(session());
    ASSERT_TRUE(FramesUntil([&] { return seen.done; })) << [&] {
        std::string all;
        for (auto& e : log.entries()) all += e.text + "\n";
        return all;
    }();
    EXPECT_FALSE(seen.suggested.empty());
    EXPECT_EQ(seen.registered, "success");
    EXPECT_EQ(seen.scored, "success");
    auto row = nlohmann::json::parse(seen.ranking);  // one row: no ";"
    EXPECT_EQ(row["PLAYER_TAG"], tag);
    EXPECT_EQ(row["SCORE"], 4321);
    EXPECT_TRUE(row["ID_RANKING"].is_number_integer());
    EXPECT_TRUE(row["DATE"].is_string());
    ASSERT_TRUE(seen.image.answered()) << seen.image.error;
    ASSERT_NE(seen.image.image, nullptr);
    EXPECT_GT(seen.image.image->width(), 0);
    EXPECT_FALSE(seen.credits.empty());
    EXPECT_EQ(seen.appUrl.find("<failed"), std::string::npos) << seen.appUrl;
    EXPECT_EQ(seen.appUrl.rfind("https://", 0), 0u) << "a fresh service names a store page";
    EXPECT_EQ(seen.vibration, "answered");
}

// HTTPS checks the certificate: the service's own is trusted only through its CA file.
TEST_F(WebServiceTest, WithoutItsCaFileTheSelfSignedCertificateIsRefused) {
    ServiceProcess service("untrusted");
    ASSERT_TRUE(Start(service));
    // Must come after Start, so that it replaces the CA file taken from the settings. The address
    // stays the same, and only the trust changes.
    client().SetCaFile("");  // the system's store
    HttpResult result;
    bool done = false;
    auto ask = [&]() -> engine::Routine {
        result = co_await engine::HttpGet(StaticData::URL_ROOT() + "get_current_season.php");
        done = true;
    };
    MakeHost()->StartRoutine(ask());
    ASSERT_TRUE(FramesUntil([&] { return done; }));
    EXPECT_TRUE(result.networkError);
    // The word in the error tells a refused certificate from a service that merely cannot be
    // reached, which would be a network error as well.
    EXPECT_NE(result.error.find("certificate"), std::string::npos) << result.error;
}

// The service stopped (or never started): the game says so once and plays on.
TEST_F(WebServiceTest, AStoppedServiceCannotBeReached) {
    ServiceProcess service("stopped");
    ASSERT_TRUE(service.ready());
    service.Stop();
    ASSERT_TRUE(Start(service));
    ASSERT_TRUE(FramesUntil([&] { return m_season->finished(); }));
    const auto before = eng->frameCount();
    Frames(30);
    EXPECT_EQ(eng->frameCount() - before, 30);
    int lines = 0;
    for (auto& e : log.entries())
        if (e.text.find("cannot be reached") != std::string::npos) {
            ++lines;
            EXPECT_EQ(e.level, engine::LogLevel::Warning);
            EXPECT_NE(e.text.find("playing on without it"), std::string::npos);
        }
    EXPECT_EQ(lines, 1);
}
