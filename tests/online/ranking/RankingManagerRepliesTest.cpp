// The ranking board against a loopback server that answers what a broken service would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/net/Cipher.h"
#include "engine/net/LoopbackServer.h"
#include "engine/net/NetFixture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "framework/config/GameConfig.h"
#include "online/OnlineStartup.h"
#include "online/ranking/RankingManager.h"

using Velmora::Tsubaro::RankingManager;
using Velmora::Tsubaro::RankingReply;

namespace {
constexpr const char* kPhrase = "Qp3Lw8NsTb6RkJ2e";
const engine::Cipher::Iv kIv = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr const char* kIvHex = "0102030405060708090a0b0c0d0e0f10";
// A well-formed row. The tests use it where no row may come of it: before a bad second piece, and
// as the body of a 404.
const std::string kRow = R"({"ID_RANKING":1,"SCORE":120,"PLAYER_TAG":"Wolf7","DATE":"2026-12-24"})";

std::string Ok(const std::string& body) {
    return LoopbackServer::Response(200, "OK", body);
}
}  // namespace

class RankingReplies : public NetWorld {
protected:
    void UseService(const std::string& urlRoot) {
        // One test calls this once per case, so what classes keep between uses must not pass from
        // one case to the next.
        engine::ClassState::ResetAll();
        // The process id in the name keeps test processes that run at the same time from
        // overwriting each other's config.
        const std::string path =
            ::testing::TempDir() + "tsubaro_ranking_config-" + std::to_string(getpid()) + ".json";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // UseFile is given its path. The phrase and IV are the ones the cases encrypt with; if
        // they differed, the encrypted cases would fail at decryption and never reach the check of
        // their pieces.
        std::ofstream(path) << R"({"season": "1", "url_root": ")" << urlRoot
                            << R"(", "pass_phrase": ")" << kPhrase << R"(", "cipher_iv": ")"
                            << kIvHex << R"("})";
        Velmora_Utils::GameConfig::UseFile(path);
        ASSERT_TRUE(Velmora::Tsubaro::StartOnline(*eng));
    }
    // The board's pieces, as the menu has them, on an inactive screen.
    RankingManager* Board() {
        engine::GameObject* canvas = Make("Canvas");
        canvas->AddComponent<engine::Canvas>();
        engine::GameObject* screen = Make("Screen", canvas);
        // Inactive before the RankingManager is added: the board must not start its fetch until
        // the test activates the screen, when the fields set below are all in place.
        screen->SetActive(false);
        auto* board = screen->AddComponent<RankingManager>();
        board->m_content = Make("Content", screen)->AddComponent<engine::UIRect>();
        board->m_loadingText = Make("Loading", screen);
        board->m_errorText = Make("Error", screen)->AddComponent<engine::Text>();
        board->m_localButton = Make("Local", screen)->AddComponent<engine::Image>();
        board->m_globalButton = Make("Global", screen)->AddComponent<engine::Image>();
        board->m_selectionIcon = Make("Marker", screen)->AddComponent<engine::UIRect>();
        board->m_globalRankingBaseRow = [](engine::GameObject* parent) {
            engine::GameObject* row = engine::GameObject::Create("Row", parent);
            row->AddComponent<engine::Text>();
            return row;
        };
        return board;
    }
    // Call it after the board has been activated or refreshed: a board that has not begun a fetch
    // meets the condition at once.
    bool Fetched(RankingManager* board) {
        return FramesUntil([&] { return !board->fetching(); });
    }
};

// A reply that is no ciphertext, or a piece that is no JSON object, ends the fetch where it
// stands: no rows, the loading text left on, the tab still "Global".
TEST_F(RankingReplies, AnUnreadableReplyBuildsNoRowsAndKeepsTheLoadingText) {
    // The first two bodies go out unencrypted. The last two decrypt properly, so the fault lies in
    // the pieces: a good row followed by an array, and a score of 2^32, which would wrap to 0 in
    // 32 bits.
    const struct {
        const char* what;
        std::string reply;
    } cases[] = {
        {"an HTML page with 200",
         LoopbackServer::Response(200, "OK", "<html>It works!</html>", "text/html")},
        {"an empty body", Ok("")},
        {"a piece that is no JSON object",
         Ok(engine::Cipher::Encrypt(kPhrase, kIv, kRow + ";[1,2]"))},
        {"a score past 32 bits",
         Ok(engine::Cipher::Encrypt(kPhrase, kIv, R"({"SCORE":4294967296})"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackServer server([&](const std::string&) { return c.reply; });
        UseService(server.Url(""));
        RankingManager* board = Board();
        board->gameObject().SetActive(true);
        ASSERT_TRUE(Fetched(board));
        Frames(1);
        EXPECT_TRUE(board->m_currentRows.empty());
        EXPECT_TRUE(board->m_loadingText->activeSelf());
        EXPECT_FALSE(board->m_errorText->gameObject().activeSelf());
        EXPECT_EQ(board->m_showing, "Global");
        // Opened again it keeps what it has; the tabs, or a refresh, ask anew.
        board->gameObject().SetActive(false);
        board->gameObject().SetActive(true);
        EXPECT_FALSE(board->fetching());
        // The detour through Local is needed: m_showing is still "Global", and asking for the tab
        // already shown does nothing.
        board->ShowRanking("Local");
        board->ShowRanking("Global");
        EXPECT_TRUE(board->fetching());
        ASSERT_TRUE(Fetched(board));
        // The second fetch has ended by now, so none is left running when the server goes out of
        // scope. The frame after Destroy lets the old canvas go before the next case builds its
        // own.
        engine::Destroy(board->gameObject().root());
        Frames(1);
    }
}

// Unlike an unreadable reply with status 200, an error status replaces the loading text with the
// error text. "Invalid" also differs from "Global" in what follows: the next opening of the board
// fetches again.
TEST_F(RankingReplies, AnHttpErrorSaysSoAndLeavesTheBoardInvalid) {
    LoopbackServer server(
        [](const std::string&) { return LoopbackServer::Response(404, "Not Found", kRow); });
    UseService(server.Url(""));
    RankingManager* board = Board();
    board->gameObject().SetActive(true);
    ASSERT_TRUE(Fetched(board));
    Frames(1);
    EXPECT_TRUE(board->m_currentRows.empty());
    EXPECT_FALSE(board->m_loadingText->activeSelf());
    EXPECT_TRUE(board->m_errorText->gameObject().activeSelf());
    EXPECT_EQ(board->m_errorText->text(), "Check your Internet connection!");
    EXPECT_EQ(board->m_showing, "Invalid");
}

// The service's longest ranking, its top rows with tags of the longest and most escaped kind,
// is shown whole; a reply past the bound no ranking reaches is refused like a failed fetch.
TEST_F(RankingReplies, TheLongestRankingIsShownAndALargerReplyRefused) {
    std::string rows;
    for (std::size_t i = 0; i < RankingReply::kMaxRows; ++i) {
        const nlohmann::json row = {{"ID_RANKING", -2147483647 - 1},
                                    {"SCORE", 2147483647},
                                    {"PLAYER_TAG", std::string(128, '\x01')},
                                    {"DATE", "2026-12-24 12:00:00"}};
        if (!rows.empty()) rows += ';';
        rows += row.dump();
    }
    const std::string longest = engine::Cipher::Encrypt(kPhrase, kIv, rows);
    ASSERT_LT(longest.size(), RankingReply::kMaxReplyBytes / 2) << "the bound has its margin";
    const std::string tooLong = longest + std::string(RankingReply::kMaxReplyBytes, 'A');
    for (const std::string* reply : {&longest, &tooLong}) {
        const bool refused = reply == &tooLong;
        SCOPED_TRACE(refused ? "too long" : "the longest");
        LoopbackServer server([&](const std::string&) { return Ok(*reply); });
        UseService(server.Url(""));
        RankingManager* board = Board();
        board->gameObject().SetActive(true);
        ASSERT_TRUE(Fetched(board));
        Frames(1);
        EXPECT_EQ(board->m_currentRows.size(), refused ? 0 : RankingReply::kMaxRows);
        EXPECT_FALSE(board->m_loadingText->activeSelf());
        EXPECT_EQ(board->m_errorText->gameObject().activeSelf(), refused);
        if (refused) {
            EXPECT_EQ(board->m_errorText->text(), "Check your Internet connection!");
        }
        engine::Destroy(board->gameObject().root());
        Frames(1);
    }
}
