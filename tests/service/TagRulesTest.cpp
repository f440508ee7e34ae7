#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>

#include "ServiceFixture.h"
#include "service/TagKey.h"

namespace service_test {
namespace {

class TagRulesTest : public ServiceFixture {};

TEST_P(TagRulesTest, FiftyRacingRegistrationsHaveOneWinner) {
    constexpr int kRacers = 50;
    std::vector<Answer> answers(kRacers);
    std::vector<std::thread> racers;
    for (int i = 0; i < kRacers; ++i) {
        racers.emplace_back([this, &answers, i] { answers[i] = SetTag("", "ShadowWolf"); });
    }
    for (auto& racer : racers) racer.join();
    int won = 0, taken = 0;
    for (const auto& a : answers) {
        EXPECT_EQ(a.status, 200);
        won += a.body == "success";
        taken += a.body == "player tag already exists";
    }
    EXPECT_EQ(won, 1);
    EXPECT_EQ(taken, kRacers - 1);
}

TEST_P(TagRulesTest, CaseAndCompatibilityFormsAreOneTag) {
    ASSERT_EQ(SetTag("", "Wolf").body, "success");
    ASSERT_EQ(SetTag("", "Wolfa").body, "success");
    ASSERT_EQ(SetTag("", "Crane").body, "success");
    const struct {
        const char* name;
        std::string oldTag, newTag;
    } duplicates[] = {
        {"lower case", "", "wolf"},
        {"upper case", "", "WOLF"},
        {"ordinal a folds to a", "", "Wolfª"},
        {"rename onto another's tag in other case", "Crane", "wOLF"},
        {"a space before", "", " Wolf"},
        {"a space after", "", "Wolf "},
        {"white space around, other case", "Crane", "  wolf  "},
    };
    for (const auto& d : duplicates) {
        EXPECT_EQ(SetTag(d.oldTag, d.newTag).body, "player tag already exists") << d.name;
    }
    // Forms the alphabet has no room for (full-width letters, ß) never get as far as the check.
    // Nothing of the refused ones was stored: Crane is still Crane.
    EXPECT_EQ(m_storage->FindPlayer("", "crane")->tag, "Crane");
}

// A tag the game's filter refuses, sent straight to the service, is refused the same way: 400,
// and neither a registration nor a rename happens.
TEST_P(TagRulesTest, TagsTheGameFilterRefusesGet400AndChangeNothing) {
    ASSERT_EQ(SetTag("", "Wolf").body, "success");
    ASSERT_EQ(SetScore("300", "Wolf").body, "success");
    const struct {
        const char* what;
        std::string tag;
    } refused[] = {
        {"ñ", "Piñata"},
        {"a double quote", "Sam\"urai"},
        {"an emoji", "Ninja🥷"},
        {"a backslash", "Sam\\urai"},
        {"a hash", "#1"},
        {"full-width letters", "Ｗｏｌｆ"},
        {"a zero-width space", "Kai\u200b"},
        {"the reserved name", "VAQ"},
        {"the reserved name capitalised", "Vaq"},
        {"an offensive word in capitals", "SHITHEAD"},
        {"an offensive word in an allowed word's other casing", "REDBITCH"},
    };
    for (const auto& r : refused) {
        for (const std::string& old : {std::string(), std::string("Wolf")}) {
            const Answer a = SetTag(old, r.tag);
            EXPECT_EQ(a.status, 400) << r.what << (old.empty() ? " (new)" : " (rename)");
            EXPECT_EQ(a.body.rfind("refused: ", 0), 0u) << a.body;
        }
        const std::string key = *tsubaro::service::TagKey(r.tag);
        if (key != "wolf") {
            EXPECT_FALSE(m_storage->FindPlayer(r.tag, key)) << r.what;
        }
    }
    EXPECT_EQ(m_storage->FindPlayer("", "wolf")->tag, "Wolf") << "never renamed";
    EXPECT_EQ(RankingTags(), std::vector<std::string>{"Wolf=300"});
    // What the filter lets through, the service takes.
    EXPECT_EQ(SetTag("", "vAQ").body, "success");
    EXPECT_EQ(SetTag("", "Redbitch").body, "success") << "an allowed word with its own casing";
    // ...but for white space only, which the service's key refuses: a blank row on the board.
    EXPECT_EQ(SetTag("", "   ").status, 400);
}

TEST_P(TagRulesTest, OwnTagAndCaseOnlyChangeAreAccepted) {
    ASSERT_EQ(SetTag("", "Wolf").body, "success");
    EXPECT_EQ(SetTag("Wolf", "Wolf").body, "success");
    EXPECT_EQ(SetTag("Wolf", "wOLF").body, "success");
    EXPECT_EQ(m_storage->FindPlayer("", "wolf")->tag, "wOLF");
    // A first registration of a held tag is someone else's.
    EXPECT_EQ(SetTag("", "Wolf").body, "player tag already exists");
}

TEST_P(TagRulesTest, RenameMovesTheScores) {
    ASSERT_EQ(SetTag("", "Wolf").body, "success");
    ASSERT_EQ(SetTag("", "Crane").body, "success");
    ASSERT_EQ(SetScore("300", "Wolf").body, "success");
    ASSERT_EQ(SetScore("200", "Crane").body, "success");
    ASSERT_EQ(SetTag("Wolf", "SilentWolf").body, "success");
    EXPECT_EQ(RankingTags(), (std::vector<std::string>{"SilentWolf=300", "Crane=200"}));
    // The old tag is free again, and holds nothing.
    EXPECT_EQ(SetScore("999", "Wolf").status, 400);
    EXPECT_EQ(SetTag("", "Wolf").body, "success");
    EXPECT_EQ(SetScore("100", "Wolf").body, "success");
    EXPECT_EQ(RankingTags(), (std::vector<std::string>{"SilentWolf=300", "Crane=200", "Wolf=100"}));
    // The renamed player's best still counts: a lower score is not stored.
    EXPECT_EQ(SetScore("250", "SilentWolf").body.rfind("not stored", 0), 0u);
}

TEST_P(TagRulesTest, CiphertextWithPlusArrivesIntact) {
    std::string tag;
    for (int i = 0; tag.empty(); ++i) {
        const std::string candidate = "Plus" + std::to_string(i);
        if (Enc(candidate).find('+') != std::string::npos &&
            Enc(candidate + "," + candidate).find('+') == std::string::npos) {
            tag = candidate;
        }
    }
    // Sent as typed into a form, "+" would read as a space; percent-encoded it is "+".
    const std::string raw = "oldPlayerTag=" + Enc("") + "&playerTag=" + Enc(tag) +
                            "&phrase=" + tsubaro::service::PercentEncode(Enc("," + tag));
    EXPECT_EQ(m_client->PostRaw("set_player_tag.php", raw).status, 400);
    EXPECT_EQ(SetTag("", tag).body, "success");
    const auto player = m_storage->FindPlayer(tag, *tsubaro::service::TagKey(tag));
    ASSERT_TRUE(player);
    EXPECT_EQ(player->tag, tag);
}

// Tags stored before the key trimmed white space now collide: the migration keeps the oldest on
// the key and every player able to play under its exact tag.
TEST_P(TagRulesTest, MigrationRekeysTagsThatNowCollide) {
    using tsubaro::service::TagWrite;
    // Keys as the earlier rule made them (case folded only), oldest first.
    const std::pair<std::string, std::string> stored[] = {{" Wolf", " wolf"},
                                                          {"Wolf", "wolf"},
                                                          {"Wolf ", "wolf "},
                                                          {"   ", "   "},
                                                          {"Crane  Bird", "crane  bird"}};
    for (const auto& [tag, key] : stored) ASSERT_EQ(m_storage->AddPlayer(tag, key), TagWrite::Done);
    const char* downgrade =
        "DROP INDEX players_tag; DROP INDEX players_tag_key; "
        "CREATE UNIQUE INDEX players_tag_key ON players (tag_key); "
        "DROP INDEX vibrations_received; ALTER TABLE vibrations DROP COLUMN bytes; "
        "ALTER TABLE players DROP COLUMN key_salt; ALTER TABLE players DROP COLUMN key_hash; "
        "DROP TABLE runs; DROP TABLE run_tickets; ALTER TABLE scores DROP COLUMN verified; ";
    if (GetParam() == Backend::Postgres) {
        m_schema->Run(std::string(downgrade) + "UPDATE schema_version SET version = 1");
    } else {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((m_dir / "service.db").c_str(), &db), SQLITE_OK);
        const std::string sql = std::string(downgrade) + "PRAGMA user_version = 1";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    const auto migrated = OpenStorage();
    EXPECT_EQ(migrated->SchemaVersion(), 5);
    const auto& notes = migrated->MigrationNotes();
    ASSERT_EQ(notes.size(), 3u) << ::testing::PrintToString(notes);
    EXPECT_NE(notes[0].find("\"Wolf\" (player 2) now looks like \" Wolf\" (player 1)"),
              std::string::npos)
        << notes[0];
    EXPECT_NE(notes[1].find("\"Wolf \" (player 3)"), std::string::npos) << notes[1];
    EXPECT_NE(notes[2].find("only white space"), std::string::npos) << notes[2];
    EXPECT_EQ(migrated->FindPlayer("", "wolf")->tag, " Wolf") << "the oldest keeps the key";
    EXPECT_EQ(migrated->FindPlayer("", "crane bird")->tag, "Crane  Bird");
    EXPECT_FALSE(migrated->FindPlayer("", "wolf")->installKey) << "from before keys: unbound";

    // Everyone still submits and re-sends its own tag; a new look-alike is someone else's.
    for (const auto& [tag, key] : stored) {
        EXPECT_EQ(SetScore("5", tag).body, "success") << "'" << tag << "'";
        EXPECT_EQ(SetTag(tag, tag).body, tag == "   " ? "refused: invisible tag" : "success")
            << "'" << tag << "'";
    }
    EXPECT_EQ(RankingTags().size(), std::size(stored));
    EXPECT_EQ(SetTag("", "wolf  ").body, "player tag already exists");
    EXPECT_EQ(SetTag("Wolf", " Wolf").body, "player tag already exists") << "the oldest's tag";
    EXPECT_EQ(SetTag("Wolf", "Raven").body, "success") << "a suffixed player renames freely";
    EXPECT_EQ(SetScore("6", "Raven").body, "success");

    // Opening again finds nothing left to do.
    EXPECT_TRUE(OpenStorage()->MigrationNotes().empty());
}

TEST_P(TagRulesTest, SuggestionAvoidsTakenTags) {
    // A suggestion is free when it is made: registering it never clashes.
    for (int i = 0; i < 30; ++i) {
        const std::string tag = Dec(m_client->Get("suggest_name.php").body);
        ASSERT_EQ(SetTag("", tag).body, "success") << tag;
    }
}

TSUBARO_ON_EVERY_STORAGE(TagRulesTest);

}  // namespace
}  // namespace service_test
