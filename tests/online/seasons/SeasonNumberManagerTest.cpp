// The run's first request, the season's, against a loopback server that misbehaves on purpose:
// each broken reply ends in the outcome the game promises, and the game plays on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "engine/core/GameObject.h"
#include "engine/net/LoopbackServer.h"
#include "engine/net/NetFixture.h"
#include "framework/config/GameConfig.h"
#include "online/OnlineStartup.h"
#include "online/ReplyText.h"
#include "online/seasons/SeasonNumberManager.h"

using namespace Velmora::Tsubaro;

namespace {
// The table test also searches the log for this phrase, so it has to be text that no log line
// would contain by chance.
constexpr const char* kPhrase = "Qp3Lw8NsTb6RkJ2e";
constexpr const char* kIvHex = "0102030405060708090a0b0c0d0e0f10";

std::string Ok(const std::string& body, const std::string& type = "text/plain") {
    return LoopbackServer::Response(200, "OK", body, type);
}
}  // namespace

// Each test calls Start once its server or port exists, steps frames until the manager reports
// finished, then reads the outcome from m_season and the log.
class SeasonNumberManagerTest : public NetWorld {
protected:
    // The run's config names this root; the settings are read anew.
    void UseService(const std::string& urlRoot) {
        // Resetting comes before the new file is named, because the cases of one test share a
        // process and each has its own server root.
        engine::ClassState::ResetAll();
        // The process id keeps test processes running side by side from overwriting each other's
        // file; within one process every case rewrites the same path.
        const std::string path =
            ::testing::TempDir() + "tsubaro_season_config-" + std::to_string(getpid()) + ".json";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before UseFile names it. The root is pasted in unescaped and must hold no
        // quote or backslash.
        std::ofstream(path) << R"({"season": "1", "url_root": ")" << urlRoot
                            << R"(", "pass_phrase": ")" << kPhrase << R"(", "cipher_iv": ")"
                            << kIvHex << R"("})";
        Velmora_Utils::GameConfig::UseFile(path);
    }
    // Online on, and the season asked as the first scene asks it.
    bool Start(const std::string& urlRoot) {
        UseService(urlRoot);
        if (!StartOnline(*eng)) return false;
        engine::GameObject* o = Make("SeasonNumberManager");
        engine::DontDestroyOnLoad(o);
        o->AddComponent<SeasonNumberManager>()->m_currentSeasonNumber = &m_season;
        return true;
    }
    // Looked up by name on every call, and null when there is no such object. The tests
    // dereference it unchecked, so call it only after Start has succeeded.
    SeasonNumberManager* manager() {
        engine::GameObject* o = eng->Find("SeasonNumberManager");
        return o ? o->GetComponent<SeasonNumberManager>() : nullptr;
    }
    std::string Lines() const {
        std::string all;
        for (auto& e : log.entries()) all += e.text + "\n";
        return all;
    }
    Velmora_Utils::Variables::StringVariable m_season;
};

TEST_F(SeasonNumberManagerTest, EachReplyEndsAsPromised) {
    struct Case {
        const char* what;
        std::string reply;
        std::string season;              // the current season afterwards; it was "old"
        // Each is a substring that must occur somewhere in the log; an empty list checks the
        // season alone.
        std::vector<std::string> lines;  // written to the log
    };
    const std::string portal =
        "<html><head><title>Sign in to Wi-Fi</title></head><body>Accept</body></html>";
    // The 32 and 33 character replies pin the length limit from both sides. The control character
    // case passes its length, 2, because a plain literal would end at the NUL and become the valid
    // reply "1".
    const std::vector<Case> cases = {
        {"a good service", Ok("1"), "1", {"Online: get_current_season.php answered \"1\""}},
        // Compared verbatim: the line break stays part of the season's name.
        {"trailing line break", Ok("1\n"), "1\n", {"answered \"1\\n\""}},
        {"trailing CR LF", Ok("7\r\n"), "7\r\n", {}},
        {"a captive portal's page with 200",
         Ok(portal, "text/html"),
         "old",
         {"Online: that is no season's name; the season stays \"old\""}},
        {"several lines", Ok("1\n2"), "old", {"that is no season's name"}},
        {"longer than a season's name", Ok(std::string(33, '4')), "old", {"no season's name"}},
        {"the longest name", Ok(std::string(32, '4')), std::string(32, '4'), {}},
        {"empty", Ok(""), "old", {"no season's name"}},
        {"a control character", Ok(std::string("1\0", 2)), "old", {"no season's name"}},
        {"404 with a body",
         LoopbackServer::Response(404, "Not Found", "<h1>404</h1>"),
         "old",
         {"Online: the web service refused get_current_season.php (HTTP/1.1 404 Not Found); "
          "playing on without it"}},
        {"20 MB body",
         Ok(std::string(20u << 20, 'A')),
         "old",
         {"cannot be reached (the reply is larger than 8 MiB); playing on without it"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the server, so it is destroyed after it and the handler never counts
        // into a dead variable.
        std::atomic<int> asked{0};
        LoopbackServer server([&](const std::string&) {
            ++asked;
            return c.reply;
        });
        // Set again for each case, since an accepted reply has replaced it and a refused one is
        // recognised by "old" still standing.
        m_season.value = "old";
        log.Clear();
        ASSERT_TRUE(Start(server.Url("")));
        ASSERT_TRUE(FramesUntil([&] { return manager()->finished(); }));
        // Further frames after the finish, so that a repeated request could still show in the
        // count.
        Frames(2);
        EXPECT_EQ(m_season.value, c.season);
        EXPECT_EQ(asked, 1) << "one season request per start";
        const std::string lines = Lines();
        for (const std::string& l : c.lines) EXPECT_NE(lines.find(l), std::string::npos) << lines;
        EXPECT_EQ(lines.find(kPhrase), std::string::npos);
        // The engine serves all cases and this object survives scene loads, so it must go before
        // the next Start makes another of the same name.
        engine::Destroy(&manager()->gameObject());
        Frames(1);
    }
}

TEST_F(SeasonNumberManagerTest, ARefusedConnectionIsSaidPlainly) {
    const std::string root =
        "http://127.0.0.1:" + std::to_string(LoopbackServer::ClosedPort()) + "/";
    ASSERT_TRUE(Start(root));
    ASSERT_TRUE(FramesUntil([&] { return manager()->finished(); }));
    // Nothing clears the log after Start, so this also requires that starting up logs nothing
    // itself.
    ASSERT_EQ(log.entries().size(), 1u) << Lines();
    EXPECT_EQ(log.entries()[0].level, engine::LogLevel::Warning);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test; the rest of the message is left open.
    EXPECT_EQ(log.entries()[0].text.rfind("Online: the web service at " + root +
                                              " cannot be reached (Couldn't connect to server",
                                          0),
              0u)
        << Lines();
}

// A service that accepts and never answers: no completion, the frames keep coming, and the
// quit returns at once, saying that the answer never came.
TEST_F(SeasonNumberManagerTest, ASilentServiceLeavesTheGameRunning) {
    LoopbackServer server([](const std::string&) { return std::nullopt; });
    ASSERT_TRUE(Start(server.Url("")));
    // Waits until the request has reached the server, so that the checks below run with a reply
    // truly outstanding.
    ASSERT_TRUE(FramesUntil([&] { return !server.requests().empty(); }));
    const auto before = eng->frameCount();
    FramesFor(0.3);
    EXPECT_GE(eng->frameCount() - before, 10);
    EXPECT_FALSE(manager()->finished());
    EXPECT_EQ(Lines().find("answered"), std::string::npos);
    eng->Quit();
    eng->StepFrames(1);
    // The clock starts after the quitting frame, so only the engine's destruction is timed, with
    // the request still open.
    const auto quit = std::chrono::steady_clock::now();
    eng.reset();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - quit).count(), 1.0);
    // The log outlives the engine, which is gone by now; manager() can no longer be used here.
    EXPECT_TRUE(log.Contains("Online: the game ended before the web service answered",
                             engine::LogLevel::Log));
}

TEST(QuoteReply, ShowsWhatCameBackExactly) {
    EXPECT_EQ(QuoteReply("1"), "\"1\"");
    // Line breaks come out as visible escapes, which is the form the trailing line break case
    // looks for in the log.
    EXPECT_EQ(QuoteReply("1\r\n"), "\"1\\r\\n\"");
    EXPECT_EQ(QuoteReply(""), "\"\"");
    // The length 4 keeps the NUL inside the string: a, NUL, b and a quote, of which the NUL
    // becomes \x00 and the quote is escaped.
    EXPECT_EQ(QuoteReply(std::string("a\0b\"", 4)), "\"a\\x00b\\\"\"");
    // A long reply is cut to its first 60 characters, with the full size given after the closing
    // quote.
    EXPECT_EQ(QuoteReply(std::string(100, 'x')), "\"" + std::string(60, 'x') + "\" (100 bytes)");
}
