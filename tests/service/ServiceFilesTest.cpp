// The real binary's files, secrets in its messages, its TLS versions and its log.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "ServiceProcess.h"
#include "support/ChildProcess.h"

namespace service_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ChildOptions;
using test_support::RunToEnd;
using test_support::Stream;

unsigned Mode(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

uint16_t PortOf(const std::string& url) {
    return static_cast<uint16_t>(std::stoi(url.substr(url.rfind(':') + 1)));
}

// Outside systemd's journal whatever the tests run under.
ChildOptions Captured() {
    return {Stream::Captured(), Stream::Captured(), {"JOURNAL_STREAM"}, {}};
}

class ServiceFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("tsubaro-files-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
    }
    void TearDown() override {
        m_serve.Stop(SIGKILL);
        fs::remove_all(m_dir);
    }
    test_support::Run Service(std::vector<std::string> args) {
        args.insert(args.begin(), TSUBARO_SERVICE_BINARY);
        return RunToEnd("tsubaro-service", std::move(args), 30s, Captured());
    }

    fs::path m_dir;
    ServeProcess m_serve;
};

TEST_F(ServiceFilesTest, DatabaseFilesAreTheOwnersAloneInAnOpenFolder) {
    fs::create_directories(m_dir);
    fs::permissions(m_dir, fs::perms(0755));
    EXPECT_EQ(
        Service({"admin", "--data-dir", m_dir.string(), "--create", "set-season", "3"}).exit.code,
        0);
    EXPECT_EQ(Mode(m_dir / "service.db"), 0600u) << "as created";
    // A database left readable by an earlier version is tightened too.
    fs::permissions(m_dir / "service.db", fs::perms(0644));
    m_serve.Start(m_dir, {"--plain-http"});
    EXPECT_EQ(Service({"admin", "--data-dir", m_dir.string(), "set-season", "4"}).exit.code, 0);
    for (const char* file : {"service.db", "service.db-wal", "service.db-shm"}) {
        ASSERT_TRUE(fs::exists(m_dir / file)) << file;
        EXPECT_EQ(Mode(m_dir / file), 0600u) << file;
    }
}

TEST_F(ServiceFilesTest, MalformedPostgresAddressShowsNoPassword) {
    struct Case {
        const char* address;
        const char* names;  // the part the message must name
    };
    const Case cases[] = {
        {"postgres://u:PASSWORD@[::1:5432/x", "IPv6 host"},
        {"postgresql://u:PASSWORD@host/x?sslmode=a=b", "separator"},
        {"postgres://u:PASS%zzWORD@host/x", "percent-encoded"},
        {"postgres://u@host/x?password=PASSWORD&port=1=2", "separator"},
    };
    for (const Case& c : cases) {
        const auto run = Service({"admin", "--data-dir", m_dir.string(), "--create", "--database",
                                  c.address, "list-ranking"});
        EXPECT_EQ(run.exit.code, 1) << c.address;
        EXPECT_EQ(run.output.find("PASS"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.names), std::string::npos) << run.output;
    }
}

struct Probe {
    std::string version;
    std::string cipher;  // the TLS 1.2 suites offered
    bool accepted;
};

// Whether `openssl s_client` completes a handshake at exactly one protocol version.
bool Handshakes(uint16_t port, const Probe& probe) {
    const auto run =
        RunToEnd("openssl s_client",
                 {"openssl", "s_client", "-" + probe.version, "-cipher",
                  probe.cipher + "@SECLEVEL=0", "-connect", "127.0.0.1:" + std::to_string(port)},
                 20s, {Stream::Captured(), Stream::Captured(), {}, {}});
    return std::regex_search(run.output, std::regex(R"(Cipher is [A-Z0-9_-]+)")) &&
           run.output.find("Cipher is (NONE)") == std::string::npos;
}

TEST_F(ServiceFilesTest, TlsOnlyFromVersionOneTwoUnlessConfigured) {
    struct Case {
        std::vector<std::string> extra;
        std::vector<Probe> probes;
    };
    // CBC with SHA-1, which a TLS 1.2 client may still offer alone.
    const std::string legacy = "ECDHE-ECDSA-AES256-SHA";
    const fs::path config = m_dir / "config.json";
    const Case cases[] = {
        {{},
         {{"tls1", "DEFAULT", false},
          {"tls1_1", "DEFAULT", false},
          {"tls1_2", "DEFAULT", true},
          {"tls1_2", legacy, false},
          {"tls1_3", "DEFAULT", true}}},
        // The probe itself tells an old version or suite from a refusal.
        {{"--config", config.string()}, {{"tls1", "DEFAULT", true}, {"tls1_2", legacy, true}}},
    };
    fs::create_directories(m_dir);
    std::ofstream(config) << R"({"tls_priorities": "NORMAL:+VERS-TLS1.0:%SERVER_PRECEDENCE"})";
    for (const Case& c : cases) {
        m_serve.Start(m_dir, c.extra);
        const uint16_t port = PortOf(m_serve.Client()["url_root"]);
        for (const Probe& probe : c.probes) {
            EXPECT_EQ(Handshakes(port, probe), probe.accepted)
                << probe.version << " " << probe.cipher;
        }
        EXPECT_EQ(m_serve.Stop(SIGTERM), 0);
    }
    const auto bad = Service(
        {"serve", "--data-dir", m_dir.string(), "--tls-priorities", "SECURE128:+VERS-TLS9"});
    EXPECT_EQ(bad.exit.code, 2);
    EXPECT_NE(bad.output.find("bad TLS priority string at \"+VERS-TLS9\""), std::string::npos)
        << bad.output;
}

// Connections that speak plain text to the TLS port, each of which the service logs.
void SendGarbage(uint16_t port, int connections) {
    for (int i = 0; i < connections; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        const char junk[] = "GET / HTTP/1.0\r\n\r\n";
        (void)!::write(fd, junk, sizeof junk - 1);
        char buffer[256];
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
        ::close(fd);
    }
}

TEST_F(ServiceFilesTest, LogFileKeepsAFloodToAFewLinesAndTheirCount) {
    const fs::path log = m_dir / "service.log";
    // Made as a script's redirection of the service's stderr would make it.
    fs::create_directories(m_dir);
    std::ofstream(log).close();
    fs::permissions(log, fs::perms(0644));
    m_serve.Start(m_dir, {"--log", log.string()});
    SendGarbage(PortOf(m_serve.Client()["url_root"]), 200);
    EXPECT_EQ(m_serve.Stop(SIGTERM), 0);
    EXPECT_EQ(Mode(log), 0600u);

    std::istringstream lines(Slurp(log));
    int kept = 0;
    long dropped = 0;
    bool listening = false, stopping = false;
    const std::regex droppedLine(R"(\((\d+) similar lines dropped; the last: .+\))");
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, droppedLine)) {
            dropped += std::stol(m[1]);
        } else if (line.find("listening on") != std::string::npos) {
            listening = true;
        } else if (line.find("client settings in") != std::string::npos ||
                   line.find("browser build") != std::string::npos) {
        } else if (line.find("stopping (SIGTERM)") != std::string::npos) {
            stopping = true;
        } else {
            ++kept;
        }
    }
    EXPECT_TRUE(listening && stopping);
    EXPECT_GE(kept, 1);
    EXPECT_LE(kept, 20);
    EXPECT_GE(kept + dropped, 200);
}

TEST_F(ServiceFilesTest, LogFileMovesAsideAtItsSize) {
    fs::create_directories(m_dir);
    const fs::path log = m_dir / "service.log";
    const std::string old(1u << 20, 'x');
    std::ofstream(log) << old;
    m_serve.Start(m_dir, {"--plain-http", "--log", log.string(), "--log-max-mib", "1"});
    EXPECT_EQ(m_serve.Stop(SIGTERM), 0);
    EXPECT_EQ(Slurp(m_dir / "service.log.1"), old);
    const std::string now = Slurp(log);
    EXPECT_NE(now.find("listening on"), std::string::npos) << now;
    EXPECT_EQ(Mode(log), 0600u);
}

TEST_F(ServiceFilesTest, JournalLinesCarryTheirPriority) {
    struct Case {
        std::vector<std::string> log;
        std::vector<std::pair<std::string, std::string>> env;
        std::string expected;
    };
    const std::string message = "tsubaro-service: bad TLS priority string";
    const Case cases[] = {
        {{"--log", "journal"}, {}, "<3>" + message},
        {{}, {}, "\n" + message},
        // A JOURNAL_STREAM that is not our standard error is some parent's.
        {{}, {{"JOURNAL_STREAM", "1:2"}}, "\n" + message},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {TSUBARO_SERVICE_BINARY, "serve",
                                         "--data-dir",           m_dir.string(),
                                         "--tls-priorities",     "BOGUS"};
        args.insert(args.end(), c.log.begin(), c.log.end());
        ChildOptions options = Captured();
        options.set = c.env;
        const auto run = RunToEnd("tsubaro-service", args, 30s, options);
        EXPECT_EQ(run.exit.code, 2);
        EXPECT_NE(("\n" + run.output).find(c.expected), std::string::npos) << run.output;
    }
}

}  // namespace
}  // namespace service_test
