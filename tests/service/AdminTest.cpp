/*
 * Exercises Admin, the operator's side of the service, over the fixture's m_storage, and uses
 * requests through m_client to plant data or to see what a change did. Ops() hands the tests their
 * Admin, and input it refuses is expected to end in AdminError. One test runs the admin command
 * line as a process instead, to check its exit status and the folders it makes. The suite is
 * parameterised by storage backend, and GetParam() tells a test which one it has.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "ServiceFixture.h"
#include "ServiceProcess.h"
#include "service/Admin.h"
#include "service/Csv.h"
#include "service/DefaultSeasonImage.h"

namespace service_test {
namespace {

using tsubaro::service::Admin;
using tsubaro::service::AdminError;

class AdminTest : public ServiceFixture {
protected:
    // Builds the Admin at the first call and returns the same one afterwards. GoogleTest makes a
    // new fixture object for each test, so none carries over to the next.
    Admin& Ops() {
        if (!m_admin) m_admin = std::make_unique<Admin>(*m_storage);
        return *m_admin;
    }
    std::unique_ptr<Admin> m_admin;
};

// Quotes go round every field, even the empty one, and an inner quote is doubled. The line break
// inside a field stays as it is, since the record ends at the CRLF outside the quotes.
TEST_P(AdminTest, CsvFieldsAreQuotedPerRfc4180) {
    EXPECT_EQ(tsubaro::service::CsvRecord({"a", "say \"hi\"", "x,y", "line\nbreak", ""}),
              "\"a\",\"say \"\"hi\"\"\",\"x,y\",\"line\nbreak\",\"\"\r\n");
}

// Spreadsheets may run a cell that starts with one of these characters as a formula. An apostrophe
// put first, inside the quotes, turns it into text: +1 is written "'+1". The negative number -2
// gets one too, while a=1 stays as it is because its sign is not the first character.
TEST_P(AdminTest, CsvFieldsAStartingFormulaIsKeptAsText) {
    const struct {
        std::string field, written;
    } cases[] = {
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"+1", "\"'+1\""},
        {"-2", "\"'-2\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"\t=1", "\"'\t=1\""},
        {"\r=1", "\"'\r=1\""},
        {"a=1", "\"a=1\""},
        {"0.4", "\"0.4\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tsubaro::service::CsvRecord({c.field}), c.written + "\r\n") << c.field;
    // Planted by anyone through a vibration GET.
    ASSERT_EQ(
        m_client
            ->Get("TBX_sendVibration.php?duration=%3D1%2B1&isVibration=0&action=3&user=u&date=d")
            .body,
        "success");
    // The query decodes to =1+1 and is stored in that form, so the apostrophe has to come from the
    // export.
    EXPECT_NE(Ops().ExportVibrationsCsv().find("\"'=1+1\""), std::string::npos);
}

// A listing is printed to a terminal, where stored bytes could act as commands: ESC [2J clears the
// screen, and U+202E reverses the direction of the text after it.
TEST_P(AdminTest, ListingsEscapeControlCharacters) {
    ASSERT_EQ(m_client
                  ->Get("TBX_sendVibration.php?duration=%1B%5B2J&isVibration=%00&action=%C2%9B"
                        "&user=%E2%80%AEa%5Cb&date=%FF")
                  .body,
              "success");
    const std::string listed = Ops().ListVibrations();
    EXPECT_NE(listed.find("duration=\\x1B[2J isVibration=\\x00 action=\\u009B "
                          "user=\\u202Ea\\\\b date=\\xFF\n"),
              std::string::npos)
        << listed;
    // Leaves out the final newline, the one control character the listing needs. The cast matters
    // where char is signed, as bytes from 0x80 up would otherwise compare as negative.
    for (char c : listed.substr(0, listed.size() - 1))
        EXPECT_GE(static_cast<unsigned char>(c), 0x20) << listed;
    StoreTagPastTheFilter("Bad\x1B]0;owned\x07");
    ASSERT_EQ(SetScore("1", "Bad\x1B]0;owned\x07").body, "success");
    EXPECT_NE(Ops().ListRanking("").find("Bad\\x1B]0;owned\\x07  -  1"), std::string::npos);
}

// Pairs of cases mark the limits: 4096 bytes pass and 4097 fail, 120 lines pass and 121 fail. Tab,
// CR and LF are accepted, while ESC and NUL are not. C3 28 is broken UTF-8, since C3 needs a
// continuation byte after it. The NUL case gives its length, or the string would end at "a".
TEST_P(AdminTest, CreditsOnlyAsTextTheGameShowsWhole) {
    const struct {
        std::string text;
        bool taken;
    } cases[] = {
        {"Made by us\r\n\tThanks", true},
        {std::string(4096, 'a'), true},
        {std::string(4097, 'a'), false},
        {[&] {
             std::string t;
             for (int i = 0; i < 120; ++i) t += "x\n";
             return t;
         }(),
         true},
        {[&] {
             std::string t;
             for (int i = 0; i < 121; ++i) t += "x\n";
             return t;
         }(),
         false},
        {"bad \xC3\x28 UTF-8", false},
        {std::string("a\0b", 3), false},
        {"\x1B[31mred", false},
    };
    for (const auto& c : cases) {
        if (c.taken) {
            EXPECT_NO_THROW(Ops().SetCredits(c.text)) << c.text.size();
            EXPECT_EQ(m_client->Get("get_credits.php").body, c.text);
        } else {
            EXPECT_THROW(Ops().SetCredits(c.text), AdminError) << c.text.substr(0, 20);
        }
    }
}

TEST_P(AdminTest, PublishedFilesAreOnlyPublicRegularFiles) {
    const auto file = m_dir / "credits.txt";
    std::ofstream(file) << "Thanks";
    ::chmod(file.c_str(), 0644);
    EXPECT_EQ(tsubaro::service::ReadPublishedFile(file), "Thanks");
    // With a limit of 3 the read returns 4 of the 6 bytes, which lets a caller tell a file that is
    // too long from one that just fits.
    EXPECT_EQ(tsubaro::service::ReadPublishedFile(file, 3), "Than") << "the limit and one byte";
    ::chmod(file.c_str(), 0640);  // as /etc/shadow
    // The test owns the file and could still open it, so the refusal has to come from the missing
    // read permission for others.
    EXPECT_THROW(tsubaro::service::ReadPublishedFile(file), AdminError);
    EXPECT_THROW(tsubaro::service::ReadPublishedFile(m_dir), AdminError);
    EXPECT_THROW(tsubaro::service::ReadPublishedFile(m_dir / "none"), AdminError);
}

TEST_P(AdminTest, SeasonImageMustDecodeAsTheGameWill) {
    const std::string good(tsubaro::service::DefaultSeasonImage());
    // The frame header's height and width, raised past the game's 4096 a side.
    std::string huge = good;
    // Walks the JPEG segments, starting after the two bytes of the start marker. Each segment is
    // FF, a marker, and a big-endian length that counts itself but not the marker, so the next one
    // lies 2 + length further on. C0 and C2 are the baseline and progressive frame headers.
    for (size_t at = 2; at + 9 < huge.size();) {
        const auto marker = static_cast<unsigned char>(huge[at + 1]);
        if (marker == 0xC0 || marker == 0xC2) {
            // Height starts at offset 5 of the segment and width at offset 7, high byte first. A
            // high byte of 0x20 makes each side at least 8192.
            huge[at + 5] = huge[at + 7] = '\x20';
            break;
        }
        at += 2 + (static_cast<unsigned char>(huge[at + 2]) << 8) +
              static_cast<unsigned char>(huge[at + 3]);
    }
    const struct {
        const char* what;
        std::string bytes;
    } refused[] = {
        {"PNG", "\x89PNG\r\n\x1A\n"},
        {"a JPEG start only", "\xFF\xD8\xFF\xE0 not really a picture"},
        {"cut short", good.substr(0, good.size() / 2)},
        {"too large a side", huge},
    };
    for (const auto& r : refused) EXPECT_THROW(Ops().SetSeasonImage(r.bytes), AdminError) << r.what;
    // Shows that the walk found a frame header and changed it.
    EXPECT_NE(huge, good);
    EXPECT_NE(m_client->Get("season_top_image.jpg").body.substr(0, 16), "\xFF\xD8\xFF\xE0 not re");
    std::string other = good;
    Ops().SetSeasonImage(other);
    EXPECT_EQ(m_client->Get("season_top_image.jpg").body, other);
}

TEST_P(AdminTest, AFolderWithoutAServiceIsRefusedUnlessCreated) {
    const auto empty = m_dir / "typo";
    std::vector<std::string> database;
    if (GetParam() == Backend::Postgres) database = {"--database", m_schema->Url()};
    auto admin = [&](std::vector<std::string> tail) {
        std::vector<std::string> args = {"admin", "--data-dir", empty.string()};
        args.insert(args.end(), database.begin(), database.end());
        args.insert(args.end(), tail.begin(), tail.end());
        return RunService(args);
    };
    // The order matters: the refused call must leave no folder behind, or the --create call after
    // it would not be starting from nothing.
    EXPECT_NE(admin({"set-season", "3"}), 0);
    EXPECT_FALSE(std::filesystem::exists(empty)) << "nothing made";
    EXPECT_EQ(admin({"--create", "set-season", "3"}), 0);
    if (GetParam() == Backend::Sqlite) {
        EXPECT_EQ(admin({"set-season", "4"}), 0) << "now it holds one";
    }
}

TEST_P(AdminTest, ExportsRankingAndVibrations) {
    StoreTagPastTheFilter("Wolf \"W\", the first");  // quotes: from before the filter
    ASSERT_EQ(SetScore("42", "Wolf \"W\", the first").body, "success");
    const std::string csv = Ops().ExportRankingCsv("");
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
              "\"rank\",\"season\",\"id\",\"score\",\"player_tag\",\"date\"");
    // The comma in the tag needs no escape within quotes. The expected text stops at the opening
    // quote of the date, which differs from run to run.
    EXPECT_NE(csv.find("\"1\",\"1\",\"1\",\"42\",\"Wolf \"\"W\"\", the first\",\""),
              std::string::npos)
        << csv;
    EXPECT_NE(Ops().ListRanking("").find("Wolf \"W\", the first  -  42"), std::string::npos);
    // The row above puts the score in season 1, so an export of season 2 must not hold it.
    EXPECT_EQ(Ops().ExportRankingCsv("2").find("Wolf"), std::string::npos);

    ASSERT_EQ(
        m_client->Get("TBX_sendVibration.php?duration=0.4&isVibration=0&action=3&user=a%22b&date=d")
            .body,
        "success");
    const std::string vibrations = Ops().ExportVibrationsCsv();
    EXPECT_NE(vibrations.find("\"0.4\",\"0\",\"3\",\"a\"\"b\",\"d\"\r\n"), std::string::npos)
        << vibrations;
}

// Each refusal has its own cause: CRANE differs from the registered Crane only in case, the
// semicolon is what separates ranking rows, and Nobody is not registered.
TEST_P(AdminTest, RenameFollowsTheTagRulesAndRemoveTakesTheScores) {
    ASSERT_EQ(SetTag("", "Wolf").body, "success");
    ASSERT_EQ(SetTag("", "Crane").body, "success");
    ASSERT_EQ(SetScore("10", "Wolf").body, "success");
    EXPECT_THROW(Ops().RenameTag("Wolf", "CRANE"), AdminError);
    EXPECT_THROW(Ops().RenameTag("Wolf", "Wo;lf"), AdminError);
    EXPECT_THROW(Ops().RenameTag("Nobody", "Raven"), AdminError);
    // The admin is another process to the endpoints: its changes show once a built ranking
    // reply may no longer be served again.
    Ops().RenameTag("wolf", "Raven");  // found by its canonical form
    std::this_thread::sleep_for(tsubaro::service::Endpoints::kRankingReuse);
    EXPECT_EQ(RankingTags(), std::vector<std::string>{"Raven=10"});
    Ops().RemoveTag("RAVEN");
    std::this_thread::sleep_for(tsubaro::service::Endpoints::kRankingReuse);
    EXPECT_EQ(RankingTags(), std::vector<std::string>{});
    EXPECT_THROW(Ops().RemoveTag("Raven"), AdminError);
    // Removal frees the tag, so a player can register it again.
    EXPECT_EQ(SetTag("", "Raven").body, "success");
}

TEST_P(AdminTest, SettingsReachTheEndpoints) {
    Ops().SetCredits("Made by us\nThanks");
    EXPECT_EQ(m_client->Get("get_credits.php").body, "Made by us\nThanks");
    EXPECT_THROW(Ops().SetSeason(""), AdminError);
    Ops().SetAppUrl("", "https://velmora.example/");
    EXPECT_EQ(m_client->Get("get_app_url.php?platform=").body, "https://velmora.example/");
}

TSUBARO_ON_EVERY_STORAGE(AdminTest);

}  // namespace
}  // namespace service_test
