/*
 * Sends the game's requests to the service and checks the status, the body and what storage holds
 * afterwards. SetTag and SetScore register players and submit scores, and RankingTags reads the
 * board back as "tag=score" entries, best first. The ranking reply is built once and reused for a
 * while, so writes made past the endpoints, directly or through a second OpenStorage, are given
 * time to show. Scores sent through the endpoints are expected at once when they change the listed
 * rows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "ServiceFixture.h"
#include "service/DefaultSeasonImage.h"

namespace service_test {
namespace {

using tsubaro::service::AppUrlKey;
using tsubaro::service::PercentEncode;

class EndpointsTest : public ServiceFixture {};

// The body is the bare value, so a trailing newline or a UTF-8 byte order mark would become part
// of what the client reads. The credits are checked for both.
TEST_P(EndpointsTest, PlainRepliesAreExactlyTheValue) {
    const Answer season = m_client->Get("get_current_season.php");
    EXPECT_EQ(season.status, 200);
    EXPECT_EQ(season.body, "1");
    EXPECT_EQ(season.contentType, "text/plain; charset=utf-8");

    const Answer credits = m_client->Get("get_credits.php");
    EXPECT_EQ(credits.status, 200);
    EXPECT_NE(credits.body.find("TSUBARO"), std::string::npos);
    EXPECT_NE(credits.body.back(), '\n');
    EXPECT_NE(credits.body.substr(0, 3), "\xEF\xBB\xBF");

    // Each platform has a key of its own, and the empty platform is one of them rather than a
    // fallback to another's address.
    m_storage->SetValue(AppUrlKey("android"), "https://play.example/tsubaro");
    m_storage->SetValue(AppUrlKey("iOS"), "https://apps.example/tsubaro");
    m_storage->SetValue(AppUrlKey(""), "https://velmora.example/tsubaro");
    EXPECT_EQ(m_client->Get("get_app_url.php?platform=android").body,
              "https://play.example/tsubaro");
    EXPECT_EQ(m_client->Get("get_app_url.php?platform=iOS").body, "https://apps.example/tsubaro");
    EXPECT_EQ(m_client->Get("get_app_url.php?platform=").body, "https://velmora.example/tsubaro");

    const Answer image = m_client->Get("season_top_image.jpg");
    EXPECT_EQ(image.status, 200);
    EXPECT_EQ(image.contentType, "image/jpeg");
    EXPECT_EQ(image.body, tsubaro::service::DefaultSeasonImage());
    EXPECT_EQ(image.body.substr(0, 3), "\xFF\xD8\xFF");
}

// With the season set to "none" the score stored earlier no longer shows, and a new one gets a 400
// although its player is registered.
TEST_P(EndpointsTest, SeasonNoneEmptiesTheRankingAndRefusesScores) {
    ASSERT_EQ(SetTag("", "Wolf").body, "success");
    ASSERT_EQ(SetScore("10", "Wolf").body, "success");
    // As the admin does it, from another process: shown once the built reply has had its time.
    m_storage->SetValue(tsubaro::service::kCurrentSeasonKey, "none");
    std::this_thread::sleep_for(tsubaro::service::Endpoints::kRankingReuse);
    EXPECT_EQ(m_client->Get("get_current_season.php").body, "none");
    // Encryption with the same key and IV gives the same ciphertext, so the reply can be compared
    // without decrypting it.
    EXPECT_EQ(m_client->Get("get_ranking.php").body, Enc(""));
    EXPECT_EQ(SetScore("20", "Wolf").status, 400);
}

TEST_P(EndpointsTest, RankingOfOtherWritersShowsWithinTheReuseTime) {
    ASSERT_EQ(SetTag("", "Wolf").body, "success");
    ASSERT_EQ(SetScore("10", "Wolf").body, "success");
    ASSERT_EQ(RankingTags(), std::vector<std::string>{"Wolf=10"});
    // Another process stores a better score: the same reply may be served a little longer...
    const auto other = OpenStorage();
    // Taken before the write, so the second also covers the time the write itself needs.
    const auto written = std::chrono::steady_clock::now();
    // Players are looked up by the canonical form of their tag, which is lower case here: "wolf"
    // finds Wolf.
    ASSERT_TRUE(other->SubmitScore(other->FindPlayer("", "wolf")->id, "1", 20));
    std::vector<std::string> seen;
    // Polls every 5 ms until the new score shows or a second has passed. The last board read stays
    // in seen, so the check after the loop judges that one and prints it on failure.
    while ((seen = RankingTags()) != std::vector<std::string>{"Wolf=20"} &&
           std::chrono::steady_clock::now() - written < std::chrono::seconds(1)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // ...but the promise is a second.
    EXPECT_EQ(seen, std::vector<std::string>{"Wolf=20"});
    // A write through these endpoints shows at once.
    ASSERT_EQ(SetScore("30", "Wolf").body, "success");
    // Checked without a wait, unlike the other writer's score above.
    EXPECT_EQ(RankingTags(), std::vector<std::string>{"Wolf=30"});
}

TEST_P(EndpointsTest, EmptyRankingIsTheEncryptionOfTheEmptyText) {
    const Answer a = m_client->Get("get_ranking.php");
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, Enc(""));
}

TEST_P(EndpointsTest, RankingRowsAreJsonObjectsJoinedBySemicolons) {
    ASSERT_EQ(SetTag("", "Wolf").body, "success");
    // Quotes are outside the tag alphabet, but a tag stored before the filter still has them.
    StoreTagPastTheFilter("Crane \"the quick\"");
    ASSERT_EQ(SetScore("1200", "Wolf").body, "success");
    ASSERT_EQ(SetScore("900", "Crane \"the quick\"").body, "success");
    const std::string text = Dec(m_client->Get("get_ranking.php").body);
    // Splitting at the first semicolon works because neither tag holds one, and the tag filter
    // refuses it.
    const size_t split = text.find(';');
    ASSERT_NE(split, std::string::npos);
    // The higher score comes first, so Wolf with 1200 is the first object and Crane with 900 the
    // second. Parsing the second also shows that the quotes in its tag were escaped.
    const auto first = nlohmann::json::parse(text.substr(0, split));
    const auto second = nlohmann::json::parse(text.substr(split + 1));
    EXPECT_TRUE(first["ID_RANKING"].is_number_integer());
    EXPECT_EQ(first["SCORE"], 1200);
    EXPECT_EQ(first["PLAYER_TAG"], "Wolf");
    EXPECT_TRUE(first["DATE"].is_string());
    EXPECT_EQ(first["DATE"].get<std::string>().size(), 19u);  // YYYY-MM-DD HH:MM:SS
    EXPECT_EQ(second["PLAYER_TAG"], "Crane \"the quick\"");
    EXPECT_EQ(second["SCORE"], 900);
}

// The 105 scores run from 1000 to 1104. The best hundred end at 1005, so Wolf0 to Wolf4 drop out.
TEST_P(EndpointsTest, RankingHoldsTheTopHundred) {
    for (int i = 0; i < 105; ++i) {
        const std::string tag = "Wolf" + std::to_string(i);
        ASSERT_EQ(SetTag("", tag).body, "success");
        ASSERT_EQ(SetScore(std::to_string(1000 + i), tag).body, "success");
    }
    const auto rows = RankingTags();
    ASSERT_EQ(rows.size(), 100u);
    EXPECT_EQ(rows.front(), "Wolf104=1104");
    EXPECT_EQ(rows.back(), "Wolf5=1005");
}

// Players Wolf0 to Wolf99 fill the board with scores from 1000 up, so Crane's single-digit scores
// stay below it. If such a score does not rebuild the reply, a write by another process in between
// stays hidden, and the board reads the same before and after.
TEST_P(EndpointsTest, OnlyAScoreThatEntersTheTopHundredRebuildsTheReply) {
    for (int i = 0; i < 100; ++i) {
        const std::string tag = "Wolf" + std::to_string(i);
        ASSERT_EQ(SetTag("", tag).body, "success");
        ASSERT_EQ(SetScore(std::to_string(1000 + i), tag).body, "success");
    }
    ASSERT_EQ(SetTag("", "Crane").body, "success");
    const auto other = OpenStorage();
    const int64_t wolf0 = other->FindPlayer("", "wolf0")->id;
    // Another process's score is the witness: it shows only in a reply rebuilt since.
    bool seen = false;
    for (int attempt = 0; attempt < 5 && !seen; ++attempt) {
        // Wolf99 is on the board and its score rises with each attempt, so the reply is built anew
        // and before starts from a fresh one.
        ASSERT_EQ(SetScore(std::to_string(2000 + attempt), "Wolf99").body, "success");
        const auto built = std::chrono::steady_clock::now();
        const auto before = RankingTags();
        // Written past the endpoints, so they have no notice of it. Wolf0 would jump to the top of
        // any reply built after this.
        ASSERT_TRUE(other->SubmitScore(wolf0, "1", 5000 + attempt));
        // At most 5, far below the lowest listed score, so this is the submit that must leave the
        // reply alone.
        ASSERT_EQ(SetScore(std::to_string(1 + attempt), "Crane").body, "success");
        const auto after = RankingTags();
        // Past the refresh age a reader may rebuild anyway: then the attempt tells nothing.
        if (std::chrono::steady_clock::now() - built >=
            tsubaro::service::Endpoints::kRankingRefresh)
            continue;
        seen = true;
        EXPECT_EQ(after, before);
    }
    // Five slow attempts in a row would have compared nothing, and the test must not pass on that.
    ASSERT_TRUE(seen) << "no attempt stayed within the refresh age";
    // Entering the rows rebuilds at once, with every write stored so far.
    ASSERT_EQ(SetScore("3000", "Crane").body, "success");
    const auto rows = RankingTags();
    // Crane's entry makes 101 players with a score, so the lowest of them falls off and the board
    // stays at a hundred.
    ASSERT_EQ(rows.size(), 100u);
    // The last digits depend on how many attempts ran, from 5000 to 5004, so only the start is
    // compared. rfind with position 0 matches at the beginning alone.
    EXPECT_EQ(rows[0].rfind("Wolf0=50", 0), 0u) << rows[0];
    // 3000 beats Wolf99, whose highest possible score is 2004.
    EXPECT_EQ(rows[1], "Crane=3000");
}

// Six writers submit at once while two readers keep asking for the board. Six players cannot push
// each other off a board of a hundred, so a missing row means the submitter was served a reply
// built before its score.
TEST_P(EndpointsTest, EverySubmitterSeesItsOwnScoreOnItsNextBoard) {
    constexpr int kPlayers = 6;
    constexpr int kSubmits = 15;
    for (int p = 0; p < kPlayers; ++p)
        ASSERT_EQ(SetTag("", "Tiger" + std::to_string(p)).body, "success");
    std::atomic<bool> stop{false};
    // Readers keep the reply in use and rebuild it when it ages, while the writers wait on it.
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&] {
            while (!stop) EXPECT_EQ(m_client->Get("get_ranking.php").status, 200);
        });
    }
    std::vector<std::thread> writers;
    for (int p = 0; p < kPlayers; ++p) {
        writers.emplace_back([&, p] {
            const std::string tag = "Tiger" + std::to_string(p);
            for (int i = 1; i <= kSubmits; ++i) {
                // Scores rise with each submit and differ between players: Tiger3's second is 23.
                // Every submit therefore changes the player's row, and an older board cannot match
                // by chance.
                const std::string score = std::to_string(i * 10 + p);
                // A failed ASSERT returns from the lambda, so it ends this writer while the others
                // go on.
                ASSERT_EQ(SetScore(score, tag).body, "success");
                const auto rows = RankingTags();
                EXPECT_NE(std::find(rows.begin(), rows.end(), tag + "=" + score), rows.end())
                    << tag << " after its " << i << "th submit";
            }
        });
    }
    // The readers are stopped after the last writer is done, so the load lasts through every
    // submit.
    for (auto& t : writers) t.join();
    stop = true;
    for (auto& t : readers) t.join();
}

// Each suggestion is registered at the end of its round, so later rounds have to avoid the tags
// already taken. The shape checked is a capital first, a digit last and at least five characters.
TEST_P(EndpointsTest, SuggestionIsAnEncryptedFreeTagOfTheAllowedWords) {
    for (int i = 0; i < 20; ++i) {
        const Answer a = m_client->Get("suggest_name.php");
        ASSERT_EQ(a.status, 200);
        const std::string tag = Dec(a.body);
        ASSERT_GE(tag.size(), 5u);
        // The cast keeps a byte from 0x80 up from reaching isupper as a negative value, which
        // would be undefined.
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(tag[0]))) << tag;
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(tag.back()))) << tag;
        // Free, so registering it succeeds.
        EXPECT_EQ(SetTag("", tag).body, "success") << tag;
    }
}

TEST_P(EndpointsTest, VibrationFieldsAreStoredAsReceived) {
    // The text holds the characters a query gives a meaning to (&, =, + and the space) and a
    // letter outside ASCII. All of them must survive the decoding, the plus sign not turning into
    // a space.
    const std::string user = "Ana & Bo=b+1 ñ";
    // Kept as the text that was sent, with no conversion to a date.
    const std::string date = "24/12/2026 13:05:00";
    const Answer a = m_client->Get(
        "TBX_sendVibration.php?duration=0.2&isVibration=1&action=2&user=" + PercentEncode(user) +
        "&date=" + PercentEncode(date));
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, "success");
    const auto rows = m_storage->Vibrations();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].duration, "0.2");
    EXPECT_EQ(rows[0].isVibration, "1");
    EXPECT_EQ(rows[0].action, "2");
    EXPECT_EQ(rows[0].user, user);
    EXPECT_EQ(rows[0].date, date);
}

// Requests the service takes, with their reply and what they leave stored.
TEST_P(EndpointsTest, AcceptedRequests) {
    // Quotes are outside the tag alphabet: this one was stored before the filter, and its
    // scores still go through the queries untouched.
    const std::string sqlTag = "Robert'), ('x', 'x') -- DROP TABLE players";
    StoreTagPastTheFilter(sqlTag);
    // The rows run in order and build on each other: Lotus needs its score of 42 before it is
    // renamed, and Wolf and Crane must exist before they ask for their own tags again. The largest
    // score is 2147483647, the top of a signed 32-bit integer.
    const struct {
        const char* name;
        std::string oldTag, newTag;
        std::string score;  // then submitted for newTag, unless empty
        const char* scoreReply;
    } cases[] = {
        {"plain tag", "", "Wolf", "1200", "success"},
        {"score zero", "", "Crane", "0", "success"},
        {"largest score", "", "Tiger", "2147483647", "success"},
        {"leading zeros", "", "Lotus", "0042", "success"},
        {"SQL-shaped rename", "Lotus", "x) OR (1=1) --", "", ""},
        {"accents", "", "Pingüino á", "5", "success"},
        {"own tag again", "Wolf", "Wolf", "", ""},
        {"case-only change of one's own", "Crane", "CRANE", "", ""},
        {"unknown old tag registers", "Nobody", "Raven", "11", "success"},
    };
    for (const auto& c : cases) {
        const Answer tag = SetTag(c.oldTag, c.newTag);
        EXPECT_EQ(tag.status, 200) << c.name;
        EXPECT_EQ(tag.body, "success") << c.name;
        if (!c.score.empty()) {
            const Answer score = SetScore(c.score, c.newTag);
            EXPECT_EQ(score.status, 200) << c.name;
            EXPECT_EQ(score.body, c.scoreReply) << c.name;
        }
    }
    const Answer sqlScore = SetScore("7", sqlTag);
    EXPECT_EQ(sqlScore.status, 200);
    EXPECT_EQ(sqlScore.body, "success");
    // Sorted by score, from 2147483647 down to 0. "0042" counts as 42, a score of zero still earns
    // a row, and Crane appears under its new spelling with its score kept.
    EXPECT_EQ(RankingTags(),
              (std::vector<std::string>{"Tiger=2147483647", "Wolf=1200", "x) OR (1=1) --=42",
                                        "Raven=11", sqlTag + "=7", "Pingüino á=5", "CRANE=0"}));
    // The SQL-shaped tags are data: the tables are intact, the texts stored as sent, and the
    // rename took Lotus's score along.
    EXPECT_TRUE(m_storage->FindPlayer("", "x) or (1=1) --"));
}

// Requests the service refuses: status 400 (or as listed), and nothing changes.
TEST_P(EndpointsTest, RefusedRequests) {
    // Wolf is registered with a score of 100 so that a request fails for the one thing its row
    // gets wrong, not for want of a player.
    ASSERT_EQ(SetTag("", "Wolf").body, "success");
    ASSERT_EQ(SetScore("100", "Wolf").body, "success");
    const auto before = RankingTags();

    // The valid parts of a submit of 500 for Wolf, which the rows combine with one bad part. Any
    // row taken by mistake would raise Wolf from 100 to 500 and show in the final comparison.
    const std::string score = Enc("500"), tag = Enc("Wolf"), phrase = Enc("500,Wolf");
    const std::string tenMegabytes(10 * 1024 * 1024, 'A');
    // Takes a list of pairs rather than a map, so the "field twice" row can send score two times.
    // Values are percent-encoded because Base64 may hold +, / and =, which a form would read
    // differently.
    auto form = [](std::initializer_list<std::pair<std::string, std::string>> fields) {
        std::string body;
        for (const auto& [k, v] : fields) {
            if (!body.empty()) body += '&';
            body += PercentEncode(k) + "=" + PercentEncode(v);
        }
        return body;
    };
    // Rows leave out the trailing members they do not need, and the defaults make them form posts.
    // The score past 32 bits is 2147483648, one more than the largest that AcceptedRequests gets
    // through.
    const struct {
        const char* name;
        const char* script;
        std::string body;  // POSTed as a form; GET when empty and `get` is set
        long status;
        std::string get = {};
        std::string contentType = "application/x-www-form-urlencoded";
    } cases[] = {
        {"invalid Base64 score", "set_score.php",
         form({{"score", "not*base64"}, {"playerTag", tag}, {"phrase", phrase}}), 400},
        {"ciphertext of another key", "set_score.php",
         form({{"score", engine::Cipher::Encrypt("Qp3Lw8NsTb6RkJ2e", kIv, "500")},
               {"playerTag", tag},
               {"phrase", phrase}}),
         400},
        {"bad phrase", "set_score.php",
         form({{"score", score}, {"playerTag", tag}, {"phrase", Enc("500,Crane")}}), 400},
        {"phrase without comma", "set_score.php",
         form({{"score", score}, {"playerTag", tag}, {"phrase", Enc("500Wolf")}}), 400},
        {"negative score", "set_score.php",
         form({{"score", Enc("-5")}, {"playerTag", tag}, {"phrase", Enc("-5,Wolf")}}), 400},
        {"score past 32 bits", "set_score.php",
         form({{"score", Enc("2147483648")},
               {"playerTag", tag},
               {"phrase", Enc("2147483648,Wolf")}}),
         400},
        {"huge score", "set_score.php",
         form({{"score", Enc("99999999999999999999")},
               {"playerTag", tag},
               {"phrase", Enc("99999999999999999999,Wolf")}}),
         400},
        {"score with a fraction", "set_score.php",
         form({{"score", Enc("12.5")}, {"playerTag", tag}, {"phrase", Enc("12.5,Wolf")}}), 400},
        {"SQL in the score", "set_score.php",
         form({{"score", Enc("1; DROP TABLE scores")},
               {"playerTag", tag},
               {"phrase", Enc("1; DROP TABLE scores,Wolf")}}),
         400},
        {"empty tag", "set_score.php",
         form({{"score", score}, {"playerTag", Enc("")}, {"phrase", Enc("500,")}}), 400},
        {"unregistered tag", "set_score.php",
         form({{"score", score}, {"playerTag", Enc("Crane")}, {"phrase", Enc("500,Crane")}}), 400},
        {"missing field", "set_score.php", form({{"score", score}, {"playerTag", tag}}), 400},
        {"field twice", "set_score.php",
         form({{"score", score}, {"score", score}, {"playerTag", tag}, {"phrase", phrase}}), 400},
        {"broken escape", "set_score.php", "score=%4&playerTag=x&phrase=y", 400},
        {"not a form",
         "set_score.php",
         form({{"score", score}, {"playerTag", tag}, {"phrase", phrase}}),
         400,
         {},
         "application/json"},
        {"10 MB body", "set_score.php", "score=" + tenMegabytes, 400},
        {"oversized field", "set_score.php",
         form({{"score", std::string(5000, 'A')}, {"playerTag", tag}, {"phrase", phrase}}), 400},
        {"bad tag phrase", "set_player_tag.php",
         form({{"oldPlayerTag", Enc("")}, {"playerTag", Enc("Crane")}, {"phrase", Enc(",Wolf")}}),
         400},
        {"empty new tag", "set_player_tag.php",
         form({{"oldPlayerTag", Enc("Wolf")}, {"playerTag", Enc("")}, {"phrase", Enc("Wolf,")}}),
         400},
        {"tag with the row separator", "set_player_tag.php",
         form({{"oldPlayerTag", Enc("Wolf")},
               {"playerTag", Enc("Wo;lf")},
               {"phrase", Enc("Wolf,Wo;lf")}}),
         400},
        {"invisible tag", "set_player_tag.php",
         form({{"oldPlayerTag", Enc("")},
               {"playerTag", Enc("\u200b\u00ad")},
               {"phrase", Enc(",\u200b\u00ad")}}),
         400},
        {"invalid Base64 tag", "set_player_tag.php",
         form({{"oldPlayerTag", "@@@"}, {"playerTag", Enc("Crane")}, {"phrase", Enc(",Crane")}}),
         400},
        {"GET of a POST script", "set_score.php", "", 405, "set_score.php"},
        {"unknown script", "", "", 404, "index.php"},
        {"unknown platform", "", "", 400, "get_app_url.php?platform=windows"},
        {"oversized query value", "", "", 400,
         "TBX_sendVibration.php?user=" + std::string(5000, 'u')},
    };
    for (const auto& c : cases) {
        // A row with get set is sent as a GET to that path, and its script and body are not used.
        const Answer a = c.get.empty() ? m_client->PostRaw(c.script, c.body, c.contentType)
                                       : m_client->Get(c.get);
        EXPECT_EQ(a.status, c.status) << c.name << ": " << a.body;
        // Keeps refusals short, so a reply cannot carry back the 5000-byte field or the 10 MB body
        // it was sent.
        EXPECT_LT(a.body.size(), 200u) << c.name;
    }
    // Checked once after all rows, since none may leave a trace: Wolf still has 100, none of the
    // refused registrations of Crane went through, and the oversized query stored no vibration.
    EXPECT_EQ(RankingTags(), before);
    EXPECT_FALSE(m_storage->FindPlayer("", "crane"));
    EXPECT_TRUE(m_storage->Vibrations().empty());
    EXPECT_EQ(m_client->Get("get_current_season.php").body, "1");
}

TSUBARO_ON_EVERY_STORAGE(EndpointsTest);

}  // namespace
}  // namespace service_test
