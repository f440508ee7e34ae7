/*
 * Pins down how RankingReply::Parse turns JSON objects separated by semicolons into rows. Row
 * writes one such object and leaves the separator to the caller, and ExpectRow compares a parsed
 * row field by field. A reply ends either ok with its rows, or with an error text and no rows. The
 * tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <string>

#include "online/ranking/RankingReply.h"

namespace {

using Velmora::Tsubaro::RankingReply;
using Velmora::Tsubaro::RankingRow;

// The tag and date go in unescaped: a quote or backslash would change the JSON, and a semicolon
// would cut the object in two.
std::string Row(int id, int score, const std::string& tag, const std::string& date = "2026-12-24") {
    return "{\"ID_RANKING\":" + std::to_string(id) + ",\"SCORE\":" + std::to_string(score) +
           ",\"PLAYER_TAG\":\"" + tag + "\",\"DATE\":\"" + date + "\"}";
}

// EXPECT carries on after a mismatch, so one wrong field does not hide the others. Callers must
// ASSERT the row count first, as indexing past the end is undefined.
void ExpectRow(const RankingRow& row, int id, int score, const std::string& tag,
               const std::string& date) {
    EXPECT_EQ(row.ID_RANKING, id);
    EXPECT_EQ(row.SCORE, score);
    EXPECT_EQ(row.PLAYER_TAG, tag);
    EXPECT_EQ(row.DATE, date);
}

TEST(RankingReplyTest, EmptyRankingHasNoRows) {
    // Pieces of nothing but whitespace are skipped, not refused, so an empty ranking is a success.
    for (const char* text : {"", ";", ";;;", "\n", " ; \r\n ;"}) {
        const RankingReply reply = RankingReply::Parse(text);
        EXPECT_TRUE(reply.ok()) << reply.error;
        EXPECT_TRUE(reply.rows.empty()) << '"' << text << '"';
    }
}

TEST(RankingReplyTest, ReadsOneRowByExactKeys) {
    // The keys stand in the reverse of Row's order, so fields must be found by name, not position.
    const RankingReply reply = RankingReply::Parse(
        R"({"DATE":"2026-12-24 12:00:00","PLAYER_TAG":"Wolf","SCORE":1200,"ID_RANKING":7})");
    ASSERT_TRUE(reply.ok()) << reply.error;
    ASSERT_EQ(reply.rows.size(), 1u);
    ExpectRow(reply.rows[0], 7, 1200, "Wolf", "2026-12-24 12:00:00");
}

TEST(RankingReplyTest, KeepsTheServicesOrderAndSkipsEmptyPieces) {
    // Neither scores nor IDs are sorted here (900 before 1200, ID 5 before 2), so a Parse that
    // sorted would fail. The blank tag must keep its three spaces.
    const std::string five = Row(5, 900, "Red Fox") + ";" + Row(2, 1200, "Wolf") + ";;" +
                             Row(9, 1200, "áéí <size=900>X") + ";\n;" + Row(1, 30, "   ") + ";" +
                             Row(4, 0, "</color>") + ";";
    const RankingReply reply = RankingReply::Parse(five);
    ASSERT_TRUE(reply.ok()) << reply.error;
    ASSERT_EQ(reply.rows.size(), 5u);
    ExpectRow(reply.rows[0], 5, 900, "Red Fox", "2026-12-24");
    ExpectRow(reply.rows[1], 2, 1200, "Wolf", "2026-12-24");
    ExpectRow(reply.rows[2], 9, 1200, "áéí <size=900>X", "2026-12-24");
    ExpectRow(reply.rows[3], 1, 30, "   ", "2026-12-24");
    ExpectRow(reply.rows[4], 4, 0, "</color>", "2026-12-24");
}

TEST(RankingReplyTest, MissingKeysStayZeroOrEmptyAndOtherKeysAreIgnored) {
    // An empty object gives a row of defaults, unlike an empty piece, so three rows come back. In
    // the second, SCORE gives 5 and the lower-case score of 6 is ignored, because keys are
    // case-sensitive.
    const RankingReply reply = RankingReply::Parse(
        R"({};{"SCORE":5,"score":6,"Player_Tag":"x","EXTRA":[1,{"a":null}]};{"PLAYER_TAG":""})");
    ASSERT_TRUE(reply.ok()) << reply.error;
    ASSERT_EQ(reply.rows.size(), 3u);
    ExpectRow(reply.rows[0], 0, 0, "", "");
    ExpectRow(reply.rows[1], 0, 5, "", "");
    ExpectRow(reply.rows[2], 0, 0, "", "");
}

TEST(RankingReplyTest, IntegersAtTheEdgesOf32Bits) {
    const RankingReply reply =
        RankingReply::Parse(R"({"ID_RANKING":-2147483648,"SCORE":2147483647};{"SCORE":-0})");
    ASSERT_TRUE(reply.ok()) << reply.error;
    ASSERT_EQ(reply.rows.size(), 2u);
    // 2147483648 does not fit a 32-bit int, so the lowest value is written as a subtraction that
    // stays in range.
    EXPECT_EQ(reply.rows[0].ID_RANKING, -2147483647 - 1);
    EXPECT_EQ(reply.rows[0].SCORE, 2147483647);
    EXPECT_EQ(reply.rows[1].SCORE, 0);
}

// A bad piece anywhere spoils the whole reply: no rows at all, and the error names the piece.
TEST(RankingReplyTest, MalformedPiecesGiveAnErrorAndNoRows) {
    struct Case {
        std::string text;
        std::string error;
    };
    const std::string good = Row(1, 10, "Wolf") + ";";
    // Empty pieces count in the numbering: with good + ";" + good + "oops" the rows are pieces 1
    // and 3, the gap is 2 and the bad text 4. The tag with a NUL byte needs its length of 20
    // spelled out, or the string would end at the NUL.
    const std::vector<Case> cases{
        {"{", "ranking piece 1 is not a JSON object"},
        {"not json", "ranking piece 1 is not a JSON object"},
        {"[1,2]", "ranking piece 1 is not a JSON object"},
        {"42", "ranking piece 1 is not a JSON object"},
        {"\"text\"", "ranking piece 1 is not a JSON object"},
        {"null", "ranking piece 1 is not a JSON object"},
        {"{}{}", "ranking piece 1 is not a JSON object"},
        {"{} trailing", "ranking piece 1 is not a JSON object"},
        {"<html>Internal error</html>", "ranking piece 1 is not a JSON object"},
        {good + "{\"PLAYER_TAG\":\"a", "ranking piece 2 is not a JSON object"},
        {good + ";" + good + "oops", "ranking piece 4 is not a JSON object"},
        // A tag holding the separator splits its row in two halves that are no objects.
        {R"({"PLAYER_TAG":"a;b"})", "ranking piece 1 is not a JSON object"},
        {"{\"PLAYER_TAG\":\"\xFF\"}", "ranking piece 1 is not a JSON object"},
        {std::string("{\"PLAYER_TAG\":\"a\0b\"}", 20), "ranking piece 1 is not a JSON object"},
        {R"({"SCORE":"12"})", "ranking piece 1 has a SCORE that is not a 32-bit integer"},
        {R"({"SCORE":1.5})", "ranking piece 1 has a SCORE that is not a 32-bit integer"},
        {R"({"SCORE":12.0})", "ranking piece 1 has a SCORE that is not a 32-bit integer"},
        {R"({"SCORE":null})", "ranking piece 1 has a SCORE that is not a 32-bit integer"},
        {R"({"SCORE":true})", "ranking piece 1 has a SCORE that is not a 32-bit integer"},
        {R"({"ID_RANKING":[1]})", "ranking piece 1 has an ID_RANKING that is not a 32-bit integer"},
        {R"({"PLAYER_TAG":5})", "ranking piece 1 has a PLAYER_TAG that is not a string"},
        {R"({"DATE":null})", "ranking piece 1 has a DATE that is not a string"},
        {R"({"DATE":{"y":2026}})", "ranking piece 1 has a DATE that is not a string"},
    };
    for (const Case& c : cases) {
        const RankingReply reply = RankingReply::Parse(c.text);
        EXPECT_FALSE(reply.ok()) << c.text;
        EXPECT_EQ(reply.error, c.error) << c.text;
        EXPECT_TRUE(reply.rows.empty()) << c.text;
    }
}

TEST(RankingReplyTest, HugeNumbersAreErrorsNeverWrapped) {
    // Cut to 32 bits, 4294967296 would pass as 0 and 2147483648 as -2147483648. 1e9 would fit, but
    // its exponent form is refused, as 12.0 is above.
    for (const char* number :
         {"2147483648", "-2147483649", "4294967296", "9223372036854775807", "-9223372036854775808",
          "18446744073709551615", "18446744073709551616", "99999999999999999999999999999", "1e9",
          "1e400", "-1e400", "2147483647.5"}) {
        const std::string text = std::string("{\"SCORE\":") + number + "}";
        const RankingReply reply = RankingReply::Parse(text);
        EXPECT_FALSE(reply.ok()) << number;
        EXPECT_TRUE(reply.rows.empty()) << number;
    }
}

TEST(RankingReplyTest, HostileShapesEndInAnErrorNotACrash) {
    // A parser that recursed once per bracket could run out of stack here.
    const std::string deepArray(100000, '[');
    EXPECT_FALSE(RankingReply::Parse(deepArray).ok());
    // This nesting is closed and sits under an ignored key, so the SCORE after it must still be
    // read.
    const std::string deepValue =
        "{\"EXTRA\":" + std::string(20000, '[') + std::string(20000, ']') + ",\"SCORE\":3}";
    const RankingReply deep = RankingReply::Parse(deepValue);
    ASSERT_TRUE(deep.ok()) << deep.error;
    EXPECT_EQ(deep.rows.at(0).SCORE, 3);
    const std::string longTag(1 << 20, 'x');
    const RankingReply big = RankingReply::Parse(Row(1, 1, longTag));
    ASSERT_TRUE(big.ok());
    EXPECT_EQ(big.rows.at(0).PLAYER_TAG.size(), longTag.size());
    std::string many;
    for (int i = 0; i < 10000; ++i) many += Row(i, i, "t") + ";";
    // The second argument raises the row limit, which is otherwise kMaxRows. IDs start at 0, so
    // the last is 9999.
    const RankingReply rows = RankingReply::Parse(many, 10000);
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows.rows.size(), 10000u);
    EXPECT_EQ(rows.rows.back().ID_RANKING, 9999);
}

}  // namespace

// A list longer than the top 100 is read as its first 100 rows; what follows is not looked at.
TEST(RankingReplyTest, ReadsNoMoreThanTheTopHundredRows) {
    std::string text;
    // Scores fall as IDs rise: row 1 has 10000 - 1 = 9999 and row 100 has 9900, the values
    // expected at the two ends.
    for (int i = 1; i <= 5000; ++i) text += Row(i, 10000 - i, "Tag" + std::to_string(i)) + ";";
    RankingReply reply = RankingReply::Parse(text + "not JSON");
    ASSERT_TRUE(reply.ok()) << reply.error;
    ASSERT_EQ(reply.rows.size(), RankingReply::kMaxRows);
    ExpectRow(reply.rows.front(), 1, 9999, "Tag1", "2026-12-24");
    ExpectRow(reply.rows.back(), 100, 9900, "Tag100", "2026-12-24");
    // A bad piece among the first hundred still spoils the reply.
    EXPECT_FALSE(RankingReply::Parse(Row(1, 1, "a") + ";[1];" + text).ok());
}
