// The install key of the game: made at the first start, kept in the settings store, sent with
// every registration, rename and score to the real tsubaro-service on loopback, on SQLite and
// on PostgreSQL.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "../service/TestDatabase.h"
#include "online/OnlineStartup.h"
#include "online/seasons/OnlineGame.h"
#include "online/seasons/ScoreUpload.h"
#include "online/tags/Ranking.h"

using Velmora::Tsubaro::Encryptor;

namespace {

class InstallKeyGameTest : public OnlineGame,
                           public ::testing::WithParamInterface<service_test::Backend> {
protected:
    void SetUp() override {
        OnlineGame::SetUp();
        if (GetParam() == service_test::Backend::Postgres) {
            const auto server = service_test::TestPostgresUrl();
            if (!server) GTEST_SKIP() << service_test::kNoPostgres;
            m_schema = std::make_unique<service_test::PostgresSchema>(*server);
            m_database = {"--database", m_schema->Url()};
        }
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        m_name = name;
        m_service = std::make_unique<ServiceProcess>("installkey-" + name, m_database);
        ASSERT_TRUE(m_service->ready());
    }
    void TearDown() override {
        eng.reset();  // closes the settings store before its folder goes
        m_service.reset();
        m_schema.reset();
        for (const auto& file : m_stores) std::filesystem::remove(file);
        Velmora_Utils::GameConfig::UseOnlineFile("");
        OnlineGame::TearDown();
    }

    // A start of the game on the install named `install`: a new run on that install's settings
    // store (a file, which outlives the run), or on one that keeps nothing across runs.
    void Start(const std::optional<std::string>& install) {
        NewRun();
        if (install) {
            const std::string file =
                ::testing::TempDir() + "tsubaro-installkey-" + m_name + "-" + *install + ".db";
            m_stores.push_back(file);
            eng->SetSettings(engine::Settings::Open(file));
        }
        ASSERT_TRUE(Connect(*m_service));
        ASSERT_TRUE(FramesUntil([&] { return client().inFlight() == 0; }));
    }
    std::string StoredKey() { return eng->settings().GetString("InstallKey"); }

    // The tag flow's registration or rename; the tag stored afterwards.
    std::string SetTag(const std::string& tag) {
        bool done = false;
        auto run = [&]() -> engine::Routine {
            co_await Velmora::Tsubaro::Ranking::DoSetName(tag);
            done = true;
        };
        MakeHost("tags")->StartRoutine(run());
        EXPECT_TRUE(FramesUntil([&] { return done; }));
        return eng->settings().GetString("PlayerTag");
    }
    // The upload after a run whose best is `score`; whether the service stored it.
    bool Upload(int score) {
        log.Clear();
        m_season.value = "1";
        eng->settings().SetString("LocalScore_1", std::to_string(score) + ":1");
        MakeHost("upload")->StartRoutine(Velmora::Tsubaro::UploadBestScore(&m_season, {}));
        EXPECT_TRUE(FramesUntil([&] {
            return Lines().find("set_score.php answered") != std::string::npos;
        })) << Lines();
        ExpectKeyNeverLogged();
        return log.Contains("Score successfully uploaded to server", engine::LogLevel::Log);
    }
    int AdminCommand(std::vector<std::string> args, std::string* out = nullptr) {
        args.insert(args.begin(), m_database.begin(), m_database.end());
        return Admin(*m_service, args, out);
    }
    std::string Ranking() {
        std::string out;
        EXPECT_EQ(AdminCommand({"list-ranking"}, &out), 0);
        return out;
    }
    // Neither the key nor its ciphertext (which anyone with the game's settings reads).
    void ExpectKeyNeverLogged() {
        const std::string key = StoredKey();
        if (key.empty()) return;
        EXPECT_EQ(Lines().find(key), std::string::npos);
        EXPECT_EQ(Lines().find(Encryptor::EncryptString(key)), std::string::npos);
    }

    std::string m_name;
    std::vector<std::string> m_database;
    std::unique_ptr<service_test::PostgresSchema> m_schema;
    std::unique_ptr<ServiceProcess> m_service;
    std::vector<std::string> m_stores;
    Velmora_Utils::Variables::StringVariable m_season;
};

TEST_P(InstallKeyGameTest, MyInstallKeepsItsTagAfterARestart) {
    Start("mine");
    const std::string key = StoredKey();
    ASSERT_EQ(key.size(), 64u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
    EXPECT_EQ(Velmora::Tsubaro::InstallKey(), key);
    ASSERT_EQ(SetTag("Wolf"), "Wolf");
    EXPECT_TRUE(Upload(300)) << Lines();
    ExpectKeyNeverLogged();

    Start("mine");
    EXPECT_EQ(StoredKey(), key) << "made once, at the first start";
    EXPECT_EQ(SetTag("SilentWolf"), "SilentWolf") << Lines();
    EXPECT_TRUE(Upload(400)) << Lines();
    ExpectKeyNeverLogged();
    EXPECT_NE(Ranking().find("SilentWolf  -  400"), std::string::npos) << Ranking();

    // Another install's key is another key, and the tag is not its.
    Start("other");
    EXPECT_EQ(StoredKey().size(), 64u);
    EXPECT_NE(StoredKey(), key);
    eng->settings().SetString("PlayerTag", "SilentWolf");
    EXPECT_FALSE(Upload(900)) << Lines();
}

TEST_P(InstallKeyGameTest, AnotherInstallCannotRenameMyTagOrScoreUnderIt) {
    Start("mine");
    ASSERT_EQ(SetTag("Wolf"), "Wolf");
    ASSERT_TRUE(Upload(300)) << Lines();

    // The same tag in another install's store, as if typed or copied there.
    Start("theirs");
    eng->settings().SetString("PlayerTag", "Wolf");
    EXPECT_EQ(SetTag("Fox"), "Wolf") << "refused as a taken tag";
    EXPECT_FALSE(Upload(900)) << Lines();
    // A game that sends no key is refused the same.
    Start(std::nullopt);
    eng->settings().SetString("PlayerTag", "Wolf");
    EXPECT_TRUE(Velmora::Tsubaro::InstallKey().empty());
    EXPECT_EQ(SetTag("Fox"), "Wolf");
    EXPECT_FALSE(Upload(900)) << Lines();

    const std::string ranking = Ranking();
    EXPECT_NE(ranking.find("Wolf  -  300"), std::string::npos) << ranking;
    EXPECT_EQ(ranking.find("Fox"), std::string::npos) << ranking;
    EXPECT_EQ(ranking.find("900"), std::string::npos) << ranking;
}

// A store that cannot keep a key sends none, as a game from before the keys: its tag stays
// unbound and works as before, until a game with a key sends one for it.
TEST_P(InstallKeyGameTest, AGameWithoutAKeyStillPlaysUnderAnUnboundTag) {
    Start(std::nullopt);
    EXPECT_TRUE(Velmora::Tsubaro::InstallKey().empty());
    ASSERT_EQ(SetTag("Wolf"), "Wolf");
    EXPECT_TRUE(Upload(300)) << Lines();
    EXPECT_EQ(SetTag("Raven"), "Raven");
    EXPECT_TRUE(Upload(350)) << Lines();

    Start("upgraded");
    eng->settings().SetString("PlayerTag", "Raven");
    EXPECT_TRUE(Upload(400)) << "the first key binds it: " << Lines();
    Start(std::nullopt);
    eng->settings().SetString("PlayerTag", "Raven");
    EXPECT_FALSE(Upload(999)) << Lines();
    EXPECT_EQ(SetTag("Crow"), "Raven");
    EXPECT_NE(Ranking().find("Raven  -  400"), std::string::npos) << Ranking();
}

TEST_P(InstallKeyGameTest, ReleasingTheKeyLetsANewInstallBindTheTag) {
    Start("lost");
    ASSERT_EQ(SetTag("Wolf"), "Wolf");
    ASSERT_TRUE(Upload(300)) << Lines();

    Start("new");
    eng->settings().SetString("PlayerTag", "Wolf");
    EXPECT_FALSE(Upload(500)) << Lines();
    EXPECT_NE(AdminCommand({"release-key", "Nobody"}), 0) << "no such tag";
    ASSERT_EQ(AdminCommand({"release-key", "Wolf"}), 0);
    EXPECT_NE(AdminCommand({"release-key", "Wolf"}), 0) << "bound to none any more";
    EXPECT_TRUE(Upload(500)) << Lines();
    EXPECT_EQ(SetTag("Fox"), "Fox");

    Start("lost");
    eng->settings().SetString("PlayerTag", "Fox");
    EXPECT_FALSE(Upload(600)) << Lines();
    EXPECT_NE(Ranking().find("Fox  -  500"), std::string::npos) << Ranking();
}

INSTANTIATE_TEST_SUITE_P(Sqlite, InstallKeyGameTest,
                         ::testing::Values(service_test::Backend::Sqlite),
                         service_test::BackendName);
INSTANTIATE_TEST_SUITE_P(Postgres, InstallKeyGameTest,
                         ::testing::Values(service_test::Backend::Postgres),
                         service_test::BackendName);

}  // namespace
