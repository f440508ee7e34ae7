// Two service processes behind HAProxy on one PostgreSQL, as several machines would run them.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "LoopbackClient.h"
#include "ServiceProcess.h"
#include "TestDatabase.h"
#include "engine/net/Cipher.h"

namespace service_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Written to the secrets file that both processes load, and used by Enc and Ranking here, so a
// request or reply can be read whichever process handles it.
constexpr const char* kSharedPhrase = "Tb6RkJ2eQp3Lw8Ns";
// Thirty-two hex digits, which make the 16 bytes of an AES block.
constexpr const char* kSharedIv = "090807060504030201000b16212c3742";

// Returns the first executable match in this order, or an empty string, which SetUp takes as a
// reason to skip. The sbin directories are listed because a user's PATH often lacks them.
std::string Find(const std::string& program) {
    for (const char* dir : {"/usr/sbin", "/usr/bin", "/usr/local/sbin", "/usr/local/bin"}) {
        const fs::path p = fs::path(dir) / program;
        if (::access(p.c_str(), X_OK) == 0) return p.string();
    }
    return {};
}

// A port nobody listens on right now.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed sin_port asks the kernel to choose a free port at bind.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // getsockname writes the chosen port back into address, in network byte order, hence the ntohs
    // below.
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

class PostgresBalancerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto server = TestPostgresUrl();
        // A skip returns from SetUp, but GoogleTest still calls TearDown, which therefore has to
        // cope with a null m_haproxy, a null m_schema and an empty m_dir.
        if (!server) GTEST_SKIP() << kNoPostgres;
        const std::string haproxy = Find("haproxy");
        if (haproxy.empty()) {
            GTEST_SKIP() << "haproxy is not installed (package haproxy in scripts/packages.txt)";
        }
        m_schema = std::make_unique<PostgresSchema>(*server);
        m_dir = fs::temp_directory_path() / ("tsubaro-balancer-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        // Both processes get the same secrets and the same database through args, and differ only
        // in their data directory. Without that, a client dealt from one to the other would meet
        // another key or other players.
        const fs::path secrets = m_dir / "secrets.json";
        std::ofstream(secrets) << R"({"pass_phrase": ")" << kSharedPhrase << R"(", "cipher_iv": ")"
                               << kSharedIv << R"("})";
        // The balancer names each client in X-Forwarded-For; the vibration limits are small
        // enough to reach.
        // Scores without a recording count at once.
        std::vector<std::string> args = {"--plain-http", "--secrets",     secrets.string(),
                                         "--database",   m_schema->Url(), "--ranking",
                                         "all"};
        args.insert(args.end(), {"--trusted-proxy", "127.0.0.1", "--vibration-burst", "4",
                                 "--vibration-rate", "0.01", "--vibration-day-rows", "10"});
        // Both services start before the balancer's configuration is written, because it needs
        // their ports.
        m_first.Start(m_dir / "first", args);
        m_second.Start(m_dir / "second", args);

        const int port = FreePort();
        const fs::path config = m_dir / "haproxy.cfg";
        std::ofstream(config)
            << "global\n  maxconn 2000\n"
            << "defaults\n  mode http\n  balance roundrobin\n  option forwardfor\n"
            << "  timeout connect 5s\n  timeout client 60s\n  timeout server 60s\n"
            << "frontend game\n  bind 127.0.0.1:" << port << "\n  default_backend services\n"
            << "backend services\n"
            << "  server first 127.0.0.1:" << m_first.Port() << "\n"
            << "  server second 127.0.0.1:" << m_second.Port() << "\n";
        // The -db option keeps haproxy in the foreground, so the process held here is the one
        // TearDown kills.
        m_haproxy = std::make_unique<test_support::ChildProcess>(
            "haproxy", std::vector<std::string>{haproxy, "-db", "-f", config.string()},
            test_support::ChildOptions{test_support::Stream::ToNull(), {}, {}, {}});
        m_balanced = "http://127.0.0.1:" + std::to_string(port) + "/";
        const LoopbackClient client(m_balanced);
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        // HAProxy needs a moment before it listens. A 200 through it shows that it also reaches a
        // service, so the tests start with a working path.
        while (client.Get("get_current_season.php").status != 200 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_EQ(client.Get("get_current_season.php").body, "1")
            << "haproxy did not pass requests on within 20 s (" << m_balanced << ")";
    }

    // Stops the balancer before the services, and the services before the schema and directory
    // they use are removed.
    void TearDown() override {
        if (m_haproxy) m_haproxy->Stop(SIGKILL);
        m_first.Stop(SIGKILL);
        m_second.Stop(SIGKILL);
        m_schema.reset();
        if (!m_dir.empty()) fs::remove_all(m_dir);
    }

    static std::string Enc(const std::string& text) {
        return engine::Cipher::Encrypt(kSharedPhrase, *engine::Cipher::IvFromHex(kSharedIv), text);
    }
    // The phrase is the old tag, a comma and the new tag. The old tag is empty here, so
    // registering Crane sends ",Crane".
    static Answer SetTag(const LoopbackClient& client, const std::string& tag) {
        return client.Post(
            "set_player_tag.php",
            {{"oldPlayerTag", Enc("")}, {"playerTag", Enc(tag)}, {"phrase", Enc("," + tag)}});
    }
    // A reply that does not decrypt turns into a marker text, so a failed search prints it instead
    // of ending the test with an exception.
    static std::string Ranking(const LoopbackClient& client) {
        return engine::Cipher::Decrypt(kSharedPhrase, *engine::Cipher::IvFromHex(kSharedIv),
                                       client.Get("get_ranking.php").body)
            .value_or("<undecryptable>");
    }

    std::unique_ptr<PostgresSchema> m_schema;
    fs::path m_dir;
    ServeProcess m_first, m_second;
    std::unique_ptr<test_support::ChildProcess> m_haproxy;
    std::string m_balanced;
};

TEST_F(PostgresBalancerTest, FiftyRacingRegistrationsThroughBothHaveOneWinner) {
    constexpr int kRacers = 50;
    // Sized before the threads start, so the elements do not move and each racer writes its own
    // without a lock.
    std::vector<Answer> answers(kRacers);
    std::vector<std::thread> racers;
    const LoopbackClient balanced(m_balanced);
    // A new connection per request: the balancer deals them to both processes in turn.
    for (int i = 0; i < kRacers; ++i) {
        racers.emplace_back([&, i] { answers[i] = SetTag(balanced, "ShadowWolf"); });
    }
    for (auto& racer : racers) racer.join();
    int won = 0, taken = 0;
    for (const auto& a : answers) {
        EXPECT_EQ(a.status, 200) << a.body;
        // Each comparison adds 0 or 1. Any other reply would leave the two counts short of
        // kRacers.
        won += a.body == "success";
        taken += a.body == "player tag already exists";
    }
    EXPECT_EQ(won, 1);
    EXPECT_EQ(taken, kRacers - 1);
    // The replies alone would not show a second row stored by mistake, so the table is counted as
    // well.
    EXPECT_EQ(m_schema->Run("SELECT count(*) FROM players"), "1");
}

// Writes go to the first process and reads to the second, which has to pick up a score it did not
// handle itself. The scores rise, so each one changes the player's row.
TEST_F(PostgresBalancerTest, ScoreSentThroughOneShowsInTheOthersRankingWithinASecond) {
    const LoopbackClient first(m_first.Url()), second(m_second.Url());
    ASSERT_EQ(SetTag(first, "Crane").body, "success");
    for (int score : {100, 250, 900}) {
        const std::string s = std::to_string(score);
        ASSERT_EQ(first
                      .Post("set_score.php", {{"score", Enc(s)},
                                              {"playerTag", Enc("Crane")},
                                              {"phrase", Enc(s + ",Crane")}})
                      .body,
                  "success");
        // The second is counted from the reply to the submit, as that is when the player knows the
        // score is in.
        const auto acknowledged = std::chrono::steady_clock::now();
        const std::string expected = R"("SCORE":)" + s;
        std::string seen;
        while ((seen = Ranking(second)).find(expected) == std::string::npos &&
               std::chrono::steady_clock::now() - acknowledged < 1s) {
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_NE(seen.find(expected), std::string::npos) << "after a second: " << seen;
        EXPECT_NE(Ranking(LoopbackClient(m_balanced)).find(expected), std::string::npos);
    }
}

// Every client arrives from the balancer's address; the forwarded one tells them apart, and the
// day's cap holds over both processes.
TEST_F(PostgresBalancerTest, VibrationLimitsKnowEachClientAndHoldAcrossBoth) {
    auto send = [&](const char* from) {
        return LoopbackClient(m_balanced, {}, from)
            .Get("TBX_sendVibration.php?duration=0.2&isVibration=1&action=1&user=t&date=d")
            .status;
    };
    // Round robin: five to one process, four to the other, each with a burst of four.
    int refused = 0;
    // The first process to be dealt a request gets five and refuses the fifth, and the other takes
    // all four of its own. Eight rows are now stored.
    for (int i = 0; i < 9; ++i) refused += send("127.0.0.2") == 429;
    EXPECT_EQ(refused, 1);
    // A new client has its own burst, and its two rows fill the day's ten. The third request is
    // still within that burst, so its 429 comes from the shared daily count.
    EXPECT_EQ(send("127.0.0.3"), 200);
    EXPECT_EQ(send("127.0.0.3"), 200);
    EXPECT_EQ(send("127.0.0.3"), 429);  // the day's ten are stored
    EXPECT_EQ(m_schema->Run("SELECT count(*) FROM vibrations"), "10");
}

}  // namespace
}  // namespace service_test
