// The real binary: `serve` writes the client's settings once it listens and stops on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "LoopbackClient.h"
#include "ServiceFixture.h"
#include "ServiceProcess.h"
#include "engine/net/Cipher.h"

namespace service_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each test on SQLite in the data directory and on a PostgreSQL schema of its own.
class ServeProcessTest : public ::testing::TestWithParam<Backend> {
protected:
    // The directory is named before the Postgres check, so when the skip returns early TearDown
    // still has this test's own path to remove.
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // GoogleTest puts a slash before the parameter in a parameterized test's name; left in, it
        // would split the name into nested directories.
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        // Process id, backend and test name together keep runs at the same time out of each
        // other's files.
        m_dir = fs::temp_directory_path() / ("tsubaro-serve-" + std::to_string(::getpid()) + "-" +
                                             BackendName({GetParam(), 0}) + "-" + name);
        fs::remove_all(m_dir);
        if (GetParam() == Backend::Postgres) {
            const auto server = TestPostgresUrl();
            if (!server) GTEST_SKIP() << kNoPostgres;
            m_schema = std::make_unique<PostgresSchema>(*server);
            m_database = {"--database", m_schema->Url()};
        }
    }
    void TearDown() override {
        // Runs first, so that a server left up by a failed ASSERT is gone before its schema and
        // its directory are removed.
        m_serve.Stop(SIGKILL);
        m_schema.reset();
        fs::remove_all(m_dir);
    }

    // Admin and serve commands with the test's database.
    int Run(std::vector<std::string> args) {
        // The options go in after the command word: {"admin", "--data-dir", ...} becomes {"admin",
        // "--database", url, "--data-dir", ...}. `args` must hold at least that word, since
        // begin() + 1 is invalid on an empty vector.
        args.insert(args.begin() + 1, m_database.begin(), m_database.end());
        return RunService(std::move(args));
    }

    void Start(std::vector<std::string> extra = {}) {
        extra.insert(extra.end(), m_database.begin(), m_database.end());
        // The server gets m_dir as its data directory, and m_client is replaced by the settings of
        // this start; a test that compares two starts has to copy the first ones.
        m_serve.Start(m_dir, extra);
        m_client = m_serve.Client();
    }

    int Stop(int signal = SIGTERM) { return m_serve.Stop(signal); }

    // Permission bits alone, without the file type. The struct starts zeroed, so a file that isn't
    // there gives 0 and fails a comparison with 0600.
    static unsigned Mode(const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 0777;
    }

    fs::path m_dir;
    std::unique_ptr<PostgresSchema> m_schema;
    // Empty on SQLite, where the data directory is enough to find the database; tests also use
    // that to tell the backends apart.
    std::vector<std::string> m_database;
    ServeProcess m_serve;
    nlohmann::json m_client;
};

TEST_P(ServeProcessTest, WritesTheClientSettingsAndAnswersOverTls) {
    Start();
    EXPECT_EQ(Mode(m_dir / "client.json"), 0600u);
    EXPECT_EQ(Mode(m_dir / "secrets.json"), 0600u);
    EXPECT_EQ(Mode(m_dir / "tls" / "key.pem"), 0600u);
    const std::string url = m_client["url_root"];
    EXPECT_TRUE(std::regex_match(url, std::regex(R"(https://127\.0\.0\.1:[0-9]+/)"))) << url;
    const std::string phrase = m_client["pass_phrase"];
    EXPECT_TRUE(std::regex_match(phrase, std::regex("[A-Za-z0-9]{16}")));
    const std::string iv = m_client["cipher_iv"];
    EXPECT_TRUE(std::regex_match(iv, std::regex("[0-9a-f]{32}")));
    EXPECT_EQ(m_client["ca_file"], (m_dir / "tls" / "cert.pem").string());

    // The certificate the service wrote is handed over as the CA file, so the requests below
    // depend on that path being usable.
    LoopbackClient client(url, m_client["ca_file"]);
    EXPECT_EQ(client.Get("get_current_season.php").body, "1");
    // An empty ranking still comes encrypted. Decrypt gives an optional, so a wrong phrase or IV
    // that yields nullopt is told apart from the expected empty text.
    const std::string ranking = client.Get("get_ranking.php").body;
    EXPECT_EQ(engine::Cipher::Decrypt(phrase, *engine::Cipher::IvFromHex(iv), ranking),
              std::optional<std::string>(""));
    EXPECT_EQ(Stop(SIGTERM), 0);
}

TEST_P(ServeProcessTest, SecondStartKeepsSecretsAndCertificate) {
    // Port 0 lets the system pick a free port.
    Start({"--listen", "127.0.0.1:0"});
    // A copy, because the second Start overwrites m_client.
    const auto first = m_client;
    const std::string cert = [&] {
        std::ifstream in(m_dir / "tls" / "cert.pem");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // SIGINT has to end the service with exit code 0, just as SIGTERM does.
    EXPECT_EQ(Stop(SIGINT), 0);
    Start();
    EXPECT_EQ(m_client["pass_phrase"], first["pass_phrase"]);
    EXPECT_EQ(m_client["cipher_iv"], first["cipher_iv"]);
    std::ifstream in(m_dir / "tls" / "cert.pem");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), cert);
    EXPECT_EQ(Stop(), 0);
}

TEST_P(ServeProcessTest, PlainHttpAndAdminCommands) {
    Start({"--plain-http"});
    const std::string url = m_client["url_root"];
    // rfind from position 0 matches at the start alone, which makes this a prefix test.
    ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u);
    EXPECT_EQ(m_client["ca_file"], "");
    LoopbackClient client(url);
    // The admin works on the same database while the service runs.
    EXPECT_EQ(Run({"admin", "--data-dir", m_dir.string(), "set-season", "7"}), 0);
    EXPECT_EQ(client.Get("get_current_season.php").body, "7");
    EXPECT_EQ(Run({"admin", "--data-dir", m_dir.string(), "set-season", "none"}), 0);
    EXPECT_EQ(client.Get("get_current_season.php").body, "none");
    EXPECT_EQ(Run({"admin", "--data-dir", m_dir.string(), "set-app-url", "android",
                   "https://play.example/t"}),
              0);
    EXPECT_EQ(client.Get("get_app_url.php?platform=android").body, "https://play.example/t");
    // Refusals exit non-zero and change nothing.
    EXPECT_NE(Run({"admin", "--data-dir", m_dir.string(), "set-app-url", "windows", "x"}), 0);
    EXPECT_NE(Run({"admin", "--data-dir", m_dir.string(), "rename-tag", "Nobody", "Wolf"}), 0);
    EXPECT_EQ(Stop(), 0);
}

TEST_P(ServeProcessTest, BusyPortIsAnErrorNotAHang) {
    Start({"--plain-http"});
    const std::string url = m_client["url_root"];
    const std::string port = url.substr(url.rfind(':') + 1, url.size() - url.rfind(':') - 2);
    const fs::path other = m_dir / "other";
    // The first server still holds the port. Run gives back an exit code, so a second one that
    // kept running would block the test here.
    EXPECT_NE(Run({"serve", "--data-dir", other.string(), "--plain-http", "--listen",
                   "127.0.0.1:" + port}),
              0);
    // The settings are written once the service listens, so a start that never got the port must
    // leave none.
    EXPECT_FALSE(fs::exists(other / "client.json"));
    EXPECT_EQ(Stop(), 0);
}

TEST_P(ServeProcessTest, ProcessesGivenOneSecretsFileShareTheCipherAndTheData) {
    // No server has started yet to create the directory, and the secrets file has to exist before
    // either one does.
    fs::create_directories(m_dir);
    const fs::path secrets = m_dir / "shared-secrets.json";
    {
        std::ofstream out(secrets);
        out << R"({"pass_phrase": "Tb6RkJ2eQp3Lw8Ns", "cipher_iv": "090807060504030201000b16212c3742"})";
    }
    // Scores without a recording, counted at once.
    std::vector<std::string> args = {"--plain-http", "--secrets", secrets.string(), "--ranking",
                                     "all"};
    // Each process has its own data directory, so on SQLite both must be pointed at one file; the
    // Postgres options already name a common schema.
    if (m_database.empty()) {
        args.insert(args.end(), {"--database", (m_dir / "shared.db").string()});
    } else {
        args.insert(args.end(), m_database.begin(), m_database.end());
    }
    ServeProcess first, second;
    first.Start(m_dir / "first", args);
    second.Start(m_dir / "second", args);
    for (const ServeProcess* p : {&first, &second}) {
        EXPECT_EQ(p->Client()["pass_phrase"], "Tb6RkJ2eQp3Lw8Ns");
        EXPECT_EQ(p->Client()["cipher_iv"], "090807060504030201000b16212c3742");
    }
    // Given secrets are used, not made.
    EXPECT_FALSE(fs::exists(m_dir / "first" / "secrets.json"));

    // One helper serves requests to both processes, which works because they share phrase and IV.
    auto enc = [](const std::string& text) {
        return engine::Cipher::Encrypt(
            "Tb6RkJ2eQp3Lw8Ns", *engine::Cipher::IvFromHex("090807060504030201000b16212c3742"),
            text);
    };
    // The tag is registered through one process, scored through the other and read back through
    // the first. The order matters: a score for an unknown tag is refused.
    LoopbackClient one(first.Url()), two(second.Url());
    // The phrase field repeats the other fields joined by a comma: an empty old tag and "Wolf"
    // give ",Wolf", and the score below gives "42,Wolf".
    EXPECT_EQ(
        one.Post("set_player_tag.php",
                 {{"oldPlayerTag", enc("")}, {"playerTag", enc("Wolf")}, {"phrase", enc(",Wolf")}})
            .body,
        "success");
    EXPECT_EQ(
        two.Post("set_score.php",
                 {{"score", enc("42")}, {"playerTag", enc("Wolf")}, {"phrase", enc("42,Wolf")}})
            .body,
        "success");
    const auto ranking = engine::Cipher::Decrypt(
        "Tb6RkJ2eQp3Lw8Ns", *engine::Cipher::IvFromHex("090807060504030201000b16212c3742"),
        one.Get("get_ranking.php").body);
    // Stops here on a failed decrypt, as the checks below dereference the optional.
    ASSERT_TRUE(ranking);
    EXPECT_NE(ranking->find(R"("PLAYER_TAG":"Wolf")"), std::string::npos) << *ranking;
    EXPECT_NE(ranking->find(R"("SCORE":42)"), std::string::npos) << *ranking;
}

TSUBARO_ON_EVERY_STORAGE(ServeProcessTest);

}  // namespace
}  // namespace service_test
