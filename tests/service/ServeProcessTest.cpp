// The real binary: `serve` writes the client's settings once it listens and stops on SIGTERM.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "LoopbackClient.h"
#include "engine/net/Cipher.h"

extern char** environ;

namespace service_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ServeProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("tsubaro-serve-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
    }
    void TearDown() override {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        fs::remove_all(m_dir);
    }

    static int Run(std::vector<std::string> args, pid_t* pid = nullptr) {
        args.insert(args.begin(), TSUBARO_SERVICE_BINARY);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t child = 0;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        EXPECT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        if (pid) {
            *pid = child;
            return 0;
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void Start(std::vector<std::string> extra = {}) {
        fs::remove(m_dir / "client.json");
        std::vector<std::string> args = {"serve", "--data-dir", m_dir.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        Run(args, &m_pid);
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!fs::exists(m_dir / "client.json") && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_TRUE(fs::exists(m_dir / "client.json"));
        std::ifstream in(m_dir / "client.json");
        m_client = nlohmann::json::parse(in);
    }

    int Stop(int signal = SIGTERM) {
        ::kill(m_pid, signal);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static unsigned Mode(const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 0777;
    }

    fs::path m_dir;
    pid_t m_pid = 0;
    nlohmann::json m_client;
};

TEST_F(ServeProcessTest, WritesTheClientSettingsAndAnswersOverTls) {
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

    LoopbackClient client(url, m_client["ca_file"]);
    EXPECT_EQ(client.Get("get_current_season.php").body, "1");
    const std::string ranking = client.Get("get_ranking.php").body;
    EXPECT_EQ(engine::Cipher::Decrypt(phrase, *engine::Cipher::IvFromHex(iv), ranking),
              std::optional<std::string>(""));
    EXPECT_EQ(Stop(SIGTERM), 0);
}

TEST_F(ServeProcessTest, SecondStartKeepsSecretsAndCertificate) {
    Start({"--listen", "127.0.0.1:0"});
    const auto first = m_client;
    const std::string cert = [&] {
        std::ifstream in(m_dir / "tls" / "cert.pem");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    EXPECT_EQ(Stop(SIGINT), 0);
    Start();
    EXPECT_EQ(m_client["pass_phrase"], first["pass_phrase"]);
    EXPECT_EQ(m_client["cipher_iv"], first["cipher_iv"]);
    std::ifstream in(m_dir / "tls" / "cert.pem");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), cert);
    EXPECT_EQ(Stop(), 0);
}

TEST_F(ServeProcessTest, PlainHttpAndAdminCommands) {
    Start({"--plain-http"});
    const std::string url = m_client["url_root"];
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

TEST_F(ServeProcessTest, BusyPortIsAnErrorNotAHang) {
    Start({"--plain-http"});
    const std::string url = m_client["url_root"];
    const std::string port = url.substr(url.rfind(':') + 1, url.size() - url.rfind(':') - 2);
    const fs::path other = m_dir / "other";
    EXPECT_NE(Run({"serve", "--data-dir", other.string(), "--plain-http", "--listen",
                   "127.0.0.1:" + port}),
              0);
    EXPECT_FALSE(fs::exists(other / "client.json"));
    EXPECT_EQ(Stop(), 0);
}

}  // namespace
}  // namespace service_test
