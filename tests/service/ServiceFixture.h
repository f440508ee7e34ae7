#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "LoopbackClient.h"
#include "TestDatabase.h"
#include "engine/net/Cipher.h"
#include "service/Endpoints.h"
#include "service/HttpServer.h"
#include "service/PostgresStorage.h"
#include "service/SqliteStorage.h"
#include "service/TagKey.h"

namespace service_test {

inline const engine::Cipher::Iv kIv = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 11, 22, 33, 44, 55, 66};
inline constexpr const char* kPhrase = "Tb6RkJ2eQp3Lw8Ns";

// A real service on a free loopback port (plain HTTP) over the storage of the parameter: a
// SQLite file in a temporary folder, or a schema of its own in the test PostgreSQL.
class ServiceFixture : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        m_dir = std::filesystem::temp_directory_path() /
                ("tsubaro-service-" + std::to_string(::getpid()) + "-" +
                 BackendName({GetParam(), 0}) + "-" + name);
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        if (GetParam() == Backend::Postgres) {
            const auto server = TestPostgresUrl();
            if (!server) GTEST_SKIP() << kNoPostgres;
            m_schema = std::make_unique<PostgresSchema>(*server);
        }
        m_storage = OpenStorage();
        m_endpoints = std::make_unique<tsubaro::service::Endpoints>(*m_storage, kPhrase, kIv);
        tsubaro::service::ServerOptions options;
        options.tls = false;
        options.writers = 8;  // writes off the loops, as the service runs them
        m_server = std::make_unique<tsubaro::service::HttpServer>(
            options, m_endpoints->GetLimits(),
            [this](const tsubaro::service::Request& r) { return m_endpoints->Handle(r); },
            &tsubaro::service::Endpoints::Writes);
        m_client = std::make_unique<LoopbackClient>(m_server->UrlRoot());
    }

    void TearDown() override {
        // The server goes first because its handler uses the endpoints, which in turn use the
        // storage. The schema and the folder go last, once the storage on them is closed.
        m_server.reset();
        m_endpoints.reset();
        m_storage.reset();
        m_schema.reset();
        std::filesystem::remove_all(m_dir);
    }

    // Another handle on the test's database, as a second process would open it.
    std::unique_ptr<tsubaro::service::Storage> OpenStorage() const {
        if (GetParam() == Backend::Postgres) {
            return std::make_unique<tsubaro::service::PostgresStorage>(m_schema->Url());
        }
        return std::make_unique<tsubaro::service::SqliteStorage>(m_dir / "service.db");
    }

    static std::string Enc(std::string_view text) {
        return engine::Cipher::Encrypt(kPhrase, kIv, text);
    }
    static std::string Dec(std::string_view text) {
        // EXPECT_TRUE records the failure without stopping the test, so a marker string stands in
        // for the missing plain text.
        auto plain = engine::Cipher::Decrypt(kPhrase, kIv, text);
        EXPECT_TRUE(plain) << "not a ciphertext: " << text.substr(0, 80);
        return plain.value_or("<undecryptable>");
    }

    // An empty oldTag registers newTag; otherwise oldTag is renamed. The phrase field encrypts
    // both joined by a comma, so registering Wolf sends ",Wolf".
    Answer SetTag(const std::string& oldTag, const std::string& newTag) const {
        return m_client->Post("set_player_tag.php", {{"oldPlayerTag", Enc(oldTag)},
                                                     {"playerTag", Enc(newTag)},
                                                     {"phrase", Enc(oldTag + "," + newTag)}});
    }
    // A tag written straight into the store, past the name filter, as one registered before the
    // filter was there: the replies must carry it intact all the same.
    void StoreTagPastTheFilter(const std::string& tag) const {
        // ASSERT_EQ leaves only this helper when it fails; the calling test carries on. The tag
        // must have a key, since the result of TagKey is dereferenced unchecked.
        ASSERT_EQ(m_storage->AddPlayer(tag, *tsubaro::service::TagKey(tag)),
                  tsubaro::service::TagWrite::Done);
    }
    Answer SetScore(const std::string& score, const std::string& tag) const {
        return m_client->Post(
            "set_score.php",
            {{"score", Enc(score)}, {"playerTag", Enc(tag)}, {"phrase", Enc(score + "," + tag)}});
    }

    // The ranking as "tag=score" pieces, in the order served.
    std::vector<std::string> RankingTags() const {
        const Answer a = m_client->Get("get_ranking.php");
        EXPECT_EQ(a.status, 200);
        std::vector<std::string> rows;
        const std::string text = Dec(a.body);
        size_t at = 0;
        // Pieces are split at ';'. The last one ends at text.size(), which puts `at` one past it
        // and ends the loop. An empty ranking gives no rows.
        while (!text.empty() && at <= text.size()) {
            size_t end = text.find(';', at);
            if (end == std::string::npos) end = text.size();
            const auto json = nlohmann::json::parse(text.substr(at, end - at));
            rows.push_back(json["PLAYER_TAG"].get<std::string>() + "=" +
                           std::to_string(json["SCORE"].get<int>()));
            at = end + 1;
        }
        return rows;
    }

    std::filesystem::path m_dir;
    std::unique_ptr<PostgresSchema> m_schema;
    std::unique_ptr<tsubaro::service::Storage> m_storage;
    std::unique_ptr<tsubaro::service::Endpoints> m_endpoints;
    std::unique_ptr<tsubaro::service::HttpServer> m_server;
    std::unique_ptr<LoopbackClient> m_client;
};

}  // namespace service_test

// Runs every test of a ServiceFixture suite on SQLite and on PostgreSQL.
#define TSUBARO_ON_EVERY_STORAGE(Suite)                                                         \
    INSTANTIATE_TEST_SUITE_P(Sqlite, Suite, ::testing::Values(::service_test::Backend::Sqlite), \
                             ::service_test::BackendName);                                      \
    INSTANTIATE_TEST_SUITE_P(Postgres, Suite,                                                   \
                             ::testing::Values(::service_test::Backend::Postgres),              \
                             ::service_test::BackendName)
