#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "LoopbackClient.h"
#include "engine/net/Cipher.h"
#include "service/Endpoints.h"
#include "service/HttpServer.h"
#include "service/SqliteStorage.h"
#include "service/TagKey.h"

namespace service_test {

inline const engine::Cipher::Iv kIv = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 11, 22, 33, 44, 55, 66};
inline constexpr const char* kPhrase = "Tb6RkJ2eQp3Lw8Ns";

// A real service on a free loopback port (plain HTTP) over a SQLite file in a temporary folder.
class ServiceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() /
                ("tsubaro-service-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        m_storage = std::make_unique<tsubaro::service::SqliteStorage>(m_dir / "service.db");
        m_endpoints = std::make_unique<tsubaro::service::Endpoints>(*m_storage, kPhrase, kIv);
        tsubaro::service::ServerOptions options;
        options.tls = false;
        m_server = std::make_unique<tsubaro::service::HttpServer>(
            options, m_endpoints->GetLimits(),
            [this](const tsubaro::service::Request& r) { return m_endpoints->Handle(r); });
        m_client = std::make_unique<LoopbackClient>(m_server->UrlRoot());
    }

    void TearDown() override {
        m_server.reset();
        m_endpoints.reset();
        m_storage.reset();
        std::filesystem::remove_all(m_dir);
    }

    static std::string Enc(std::string_view text) {
        return engine::Cipher::Encrypt(kPhrase, kIv, text);
    }
    static std::string Dec(std::string_view text) {
        auto plain = engine::Cipher::Decrypt(kPhrase, kIv, text);
        EXPECT_TRUE(plain) << "not a ciphertext: " << text.substr(0, 80);
        return plain.value_or("<undecryptable>");
    }

    Answer SetTag(const std::string& oldTag, const std::string& newTag) const {
        return m_client->Post("set_player_tag.php", {{"oldPlayerTag", Enc(oldTag)},
                                                     {"playerTag", Enc(newTag)},
                                                     {"phrase", Enc(oldTag + "," + newTag)}});
    }
    // A tag written straight into the store, past the name filter, as one registered before the
    // filter was there: the replies must carry it intact all the same.
    void StoreTagPastTheFilter(const std::string& tag) const {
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
    std::unique_ptr<tsubaro::service::SqliteStorage> m_storage;
    std::unique_ptr<tsubaro::service::Endpoints> m_endpoints;
    std::unique_ptr<tsubaro::service::HttpServer> m_server;
    std::unique_ptr<LoopbackClient> m_client;
};

}  // namespace service_test
