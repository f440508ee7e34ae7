// The game's first request of a run, against a loopback server that misbehaves on purpose:
// each broken reply ends in the outcome the game promises, and the game plays on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "engine/core/GameObject.h"
#include "engine/net/Cipher.h"
#include "engine/net/LoopbackServer.h"
#include "engine/net/NetFixture.h"
#include "framework/config/GameConfig.h"
#include "online/OnlineStartup.h"
#include "online/ServiceProbe.h"

using namespace Velmora::Tsubaro;

namespace {
constexpr const char* kPhrase = "Qp3Lw8NsTb6RkJ2e";
// The same sixteen bytes as kIvHex. Enc encrypts the server's replies with this form and the game
// reads the other from its config, so change both together or no reply will decrypt.
const engine::Cipher::Iv kIv = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr const char* kIvHex = "0102030405060708090a0b0c0d0e0f10";

std::string Enc(const std::string& text) {
    return engine::Cipher::Encrypt(kPhrase, kIv, text);
}
std::string Ok(const std::string& body) {
    return LoopbackServer::Response(200, "OK", body);
}
// One ranking row as the service sends it; a reply of several rows joins them with ';'.
const std::string kRow = R"({"ID_RANKING":1,"SCORE":120,"PLAYER_TAG":"Wolf7","DATE":"2026-12-24"})";
}  // namespace

class ServiceProbeTest : public NetWorld {
protected:
    // The run's config names this root; the settings are read anew.
    void UseService(const std::string& urlRoot) {
        // Settings are kept once read, so without the reset a second case would still talk to the
        // first case's server and port.
        engine::ClassState::ResetAll();
        const std::string path =
            ::testing::TempDir() + "tsubaro_probe_config-" + std::to_string(getpid()) + ".json";
        std::ofstream(path) << R"({"season": "1", "url_root": ")" << urlRoot
                            << R"(", "pass_phrase": ")" << kPhrase << R"(", "cipher_iv": ")"
                            << kIvHex << R"("})";
        Velmora_Utils::GameConfig::UseFile(path);
    }
    // Null when no probe is in the scene, which WithoutSettingsNothingIsAsked relies on. The other
    // tests dereference it only after StartOnline returned true.
    ServiceProbe* probe() {
        engine::GameObject* o = eng->Find("ServiceProbe");
        return o ? o->GetComponent<ServiceProbe>() : nullptr;
    }
    // Every entry ends in a line break, so an expected text that ends in "\n" matches only at the
    // end of an entry. The case of the season "1\n" uses this to rule out a line ending in
    // answered "1".
    std::string Lines() const {
        std::string all;
        for (auto& e : log.entries()) all += e.text + "\n";
        return all;
    }
};

TEST_F(ServiceProbeTest, EachBrokenReplyEndsAsPromised) {
    struct Case {
        const char* what;
        std::string season, ranking;     // the raw replies
        std::vector<std::string> lines;  // written to the log
        std::vector<std::string> never;  // not written
    };
    const std::string html = "<html><body><h1>It works!</h1></body></html>";
    // Padded base64 has a length divisible by 4, so dropping 6 characters leaves a remainder of 2
    // and the last group is incomplete.
    const std::string cut = Enc(kRow).substr(0, Enc(kRow).size() - 6);
    // A reply that arrives but does not decrypt ends the routine with an exception, while a
    // refused or oversized one gives a "playing on without it" line. In the last two cases the
    // season request already fails, so no line may say "answered". The large body is 20 MiB
    // against a limit of 8 MiB.
    const std::vector<Case> cases = {
        {"a good service",
         Ok("1"),
         Ok(Enc(kRow + ";" + kRow)),
         {"Online: get_current_season.php answered \"1\"",
          "Online: get_ranking.php answered 2 rows"},
         {"exception"}},
        {"an empty ranking", Ok("1"), Ok(Enc("")), {"Online: get_ranking.php answered 0 rows"}, {}},
        {"a ranking with a trailing line break still decrypts",
         Ok("1"),
         Ok(Enc(kRow) + "\r\n"),
         {"Online: get_ranking.php answered 1 row"},
         {"exception"}},
        {"HTML page with 200",
         Ok("1"),
         LoopbackServer::Response(200, "OK", html, "text/html"),
         {"Routine ended by an exception: DecryptString: not a valid ciphertext"},
         {"get_ranking.php answered"}},
        {"truncated ciphertext",
         Ok("1"),
         Ok(cut),
         {"Routine ended by an exception: DecryptString: not a valid ciphertext"},
         {"get_ranking.php answered"}},
        {"empty body",
         Ok("1"),
         Ok(""),
         {"Routine ended by an exception: DecryptString: not a valid ciphertext"},
         {"get_ranking.php answered"}},
        // Compared verbatim: the line break stays part of the season's name.
        {"trailing line break after a season",
         Ok("1\n"),
         Ok(Enc("")),
         {"Online: get_current_season.php answered \"1\\n\""},
         {"answered \"1\"\n"}},
        {"404 with a body",
         LoopbackServer::Response(404, "Not Found", "<h1>404</h1>"),
         Ok(""),
         {"Online: the web service refused get_current_season.php (HTTP/1.1 404 Not Found); "
          "playing on without it"},
         {"answered"}},
        {"20 MB body",
         Ok(std::string(20u << 20, 'A')),
         Ok(""),
         {"cannot be reached (the reply is larger than 8 MiB); playing on without it"},
         {"answered"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the ranking request is told apart; whatever else is asked gets the season's reply.
        // The handler holds c by reference, which is sound because the server lives no longer than
        // this pass of the loop.
        LoopbackServer server([&](const std::string& request) {
            return request.find("get_ranking.php") != std::string::npos ? c.ranking : c.season;
        });
        UseService(server.Url(""));
        log.Clear();
        ASSERT_TRUE(StartOnline(*eng));
        ASSERT_TRUE(FramesUntil([&] { return probe()->finished(); }));
        Frames(2);
        const std::string lines = Lines();
        for (const std::string& l : c.lines) EXPECT_NE(lines.find(l), std::string::npos) << lines;
        for (const std::string& l : c.never) EXPECT_EQ(lines.find(l), std::string::npos) << lines;
        EXPECT_EQ(lines.find(kPhrase), std::string::npos);
        // The next case looks the probe up by name and would find this finished one, ending its
        // wait at once. The frame after it runs before the next start.
        engine::Destroy(&probe()->gameObject());
        Frames(1);
    }
}

TEST_F(ServiceProbeTest, ARefusedConnectionIsSaidPlainly) {
    const std::string root =
        "http://127.0.0.1:" + std::to_string(LoopbackServer::ClosedPort()) + "/";
    UseService(root);
    ASSERT_TRUE(StartOnline(*eng));
    ASSERT_TRUE(FramesUntil([&] { return probe()->finished(); }));
    ASSERT_EQ(log.entries().size(), 1u) << Lines();
    EXPECT_EQ(log.entries()[0].level, engine::LogLevel::Warning);
    // rfind with position 0 can match only at the very start, so this tests a prefix and leaves
    // open how the message goes on after the reason.
    EXPECT_EQ(log.entries()[0].text.rfind("Online: the web service at " + root +
                                              " cannot be reached (Couldn't connect to server",
                                          0),
              0u)
        << Lines();
}

// A service that accepts and never answers: no completion, the frames keep coming, and the
// quit returns at once, saying that the answer never came.
TEST_F(ServiceProbeTest, ASilentServiceLeavesTheGameRunning) {
    // The server takes the request and sends nothing back, so the game's request stays open until
    // the quit.
    LoopbackServer server([](const std::string&) { return std::nullopt; });
    UseService(server.Url(""));
    ASSERT_TRUE(StartOnline(*eng));
    // Waiting until the server holds the request makes sure that the silence is tested, not a
    // connection still being set up.
    ASSERT_TRUE(FramesUntil([&] { return !server.requests().empty(); }));
    const auto before = eng->frameCount();
    FramesFor(0.3);
    // If a frame waited for the reply, the count would stand still during these 0.3 seconds.
    EXPECT_GE(eng->frameCount() - before, 10);
    EXPECT_FALSE(probe()->finished());
    EXPECT_EQ(Lines().find("answered"), std::string::npos);
    eng->Quit();
    eng->StepFrames(1);
    const auto quit = std::chrono::steady_clock::now();
    // Destroying the engine is the timed step: it must drop the open request rather than wait for
    // it. The log belongs to the fixture and can still be read afterwards.
    eng.reset();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - quit).count(), 1.0);
    EXPECT_TRUE(log.Contains("Online: the game ended before the web service answered",
                             engine::LogLevel::Log));
}

TEST_F(ServiceProbeTest, WithoutSettingsNothingIsAsked) {
    engine::ClassState::ResetAll();  // the shipped config names no web service
    EXPECT_FALSE(StartOnline(*eng));
    EXPECT_EQ(probe(), nullptr);
    EXPECT_EQ(client().inFlight(), 0u);
}

TEST(QuoteReply, ShowsWhatCameBackExactly) {
    EXPECT_EQ(QuoteReply("1"), "\"1\"");
    EXPECT_EQ(QuoteReply("1\r\n"), "\"1\\r\\n\"");
    EXPECT_EQ(QuoteReply(""), "\"\"");
    // The explicit length of 4 keeps the zero byte and what follows it; built from the literal
    // alone, the string would end after "a".
    EXPECT_EQ(QuoteReply(std::string("a\0b\"", 4)), "\"a\\x00b\\\"\"");
    // Of 100 bytes the first 60 are shown inside the quotes, and the full length follows outside
    // them, so a cut reply can't be taken for a whole one.
    EXPECT_EQ(QuoteReply(std::string(100, 'x')), "\"" + std::string(60, 'x') + "\" (100 bytes)");
}
