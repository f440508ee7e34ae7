#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "ServiceFixture.h"
#include "service/RunStore.h"
#include "service/TagCheck.h"

namespace service_test {
namespace {

class ScoreRulesTest : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        if (IsSkipped()) return;
        for (const char* tag : {"Wolf", "Crane", "Tiger"})
            ASSERT_EQ(SetTag("", tag).body, "success");
    }
    // Runs SQL on the test's database from a connection of its own, as another process would.
    void RunSql(const std::string& postgres, const std::string& sqlite) {
        if (GetParam() == Backend::Postgres) {
            m_schema->Run(postgres);
            return;
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((m_dir / "service.db").c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sqlite.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    // Each submit on a thread of its own while another connection holds the scores' write lock,
    // so that the submits queue up and share the commits that follow; their outcomes in order
    // (nullopt: the storage failed).
    struct Submitted {
        const char* tag;
        int32_t score;
    };
    std::vector<std::optional<tsubaro::service::ScoreWrite>> SubmitTogether(
        const std::vector<Submitted>& submits) {
        std::vector<std::optional<tsubaro::service::ScoreWrite>> outcomes(submits.size());
        Together(submits.size(), [&](size_t i) {
            const std::string tag = submits[i].tag;
            outcomes[i] =
                m_storage->SubmitScoreByTag(tag, *tsubaro::service::TagKey(tag), submits[i].score)
                    .result;
        });
        return outcomes;
    }
    // `count` calls of `submit` (its index), each on a thread of its own, queued behind the lock.
    template <typename Submit>
    void Together(size_t count, Submit submit) {
        PGconn* pg = nullptr;
        sqlite3* lite = nullptr;
        if (GetParam() == Backend::Postgres) {
            pg = PQconnectdb(m_schema->Url().c_str());
            PQclear(PQexec(pg, "BEGIN; LOCK TABLE scores IN SHARE MODE"));
            EXPECT_EQ(PQtransactionStatus(pg), PQTRANS_INTRANS) << PQerrorMessage(pg);
        } else {
            EXPECT_EQ(sqlite3_open((m_dir / "service.db").c_str(), &lite), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(lite, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        std::vector<std::thread> threads;
        for (size_t i = 0; i < count; ++i) {
            threads.emplace_back([&, i] {
                try {
                    submit(i);
                } catch (const tsubaro::service::StorageError&) {
                }
            });
        }
        // Long enough for every submit to queue; a slow machine only splits the commits more.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (pg) {
            PQclear(PQexec(pg, "COMMIT"));
            PQfinish(pg);
        } else {
            sqlite3_exec(lite, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(lite);
        }
        for (auto& thread : threads) thread.join();
    }
    std::vector<std::string> Ranked() {
        std::vector<std::string> ranked;
        for (const auto& row : m_storage->Ranking("1", 100))
            ranked.push_back(row.tag + "=" + std::to_string(row.score));
        return ranked;
    }

    // As the admin does it, from another process: the ranking shows it once a built reply may
    // no longer be served again.
    void SetSeason(const std::string& season) {
        m_storage->SetValue(tsubaro::service::kCurrentSeasonKey, season);
        std::this_thread::sleep_for(tsubaro::service::Endpoints::kRankingReuse);
    }
};

TEST_P(ScoreRulesTest, BestPerTagAndSeasonWithTiesToTheEarlier) {
    EXPECT_EQ(SetScore("100", "Wolf").body, "success");
    EXPECT_EQ(SetScore("100", "Crane").body, "success");
    // Lower and equal scores are answered 200 and not stored.
    for (const char* score : {"50", "100"}) {
        const Answer a = SetScore(score, "Wolf");
        EXPECT_EQ(a.status, 200);
        EXPECT_NE(a.body, "success");
    }
    EXPECT_EQ(SetScore("100", "Tiger").body, "success");
    EXPECT_EQ(RankingTags(), (std::vector<std::string>{"Wolf=100", "Crane=100", "Tiger=100"}));
    // A better score moves a tag up; reaching it later ranks behind whoever reached it first.
    EXPECT_EQ(SetScore("150", "Crane").body, "success");
    EXPECT_EQ(SetScore("150", "Tiger").body, "success");
    EXPECT_EQ(RankingTags(), (std::vector<std::string>{"Crane=150", "Tiger=150", "Wolf=100"}));
}

TEST_P(ScoreRulesTest, TagWithANulIsNoOneElse) {
    // Cut at the NUL, "Wolf\0x" would be Wolf; it is an unknown tag and stores nothing.
    const std::string tag("Wolf\0x", 6);
    EXPECT_EQ(SetScore("900", tag).status, 400);
    EXPECT_EQ(SetTag("", tag).status, 400);  // refused like every filtered tag
    EXPECT_EQ(RankingTags(), std::vector<std::string>{});
}

TEST_P(ScoreRulesTest, SeasonsKeepTheirOwnBest) {
    EXPECT_EQ(SetScore("500", "Wolf").body, "success");
    SetSeason("2");
    EXPECT_EQ(RankingTags(), std::vector<std::string>{});
    EXPECT_EQ(SetScore("10", "Wolf").body, "success");
    EXPECT_EQ(SetScore("20", "Crane").body, "success");
    EXPECT_EQ(RankingTags(), (std::vector<std::string>{"Crane=20", "Wolf=10"}));
    SetSeason("1");
    EXPECT_EQ(RankingTags(), std::vector<std::string>{"Wolf=500"});
}

// Writes that share commits keep their own outcomes: a clash or a failing write is its caller's
// alone, and every write answered as stored is there.
TEST_P(ScoreRulesTest, ConcurrentWritesEachGetTheirOwnOutcome) {
    using tsubaro::service::StorageError;
    using tsubaro::service::TagWrite;
    constexpr int kThreads = 16, kRounds = 20;
    std::vector<std::thread> threads;
    std::atomic<int> wrongOutcomes{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::string tag = "Racer" + std::to_string(t);
            if (m_storage->AddPlayer(tag, *tsubaro::service::TagKey(tag)) != TagWrite::Done) {
                ++wrongOutcomes;
                return;
            }
            const auto player = m_storage->FindPlayer(tag, *tsubaro::service::TagKey(tag));
            if (!player) {
                ++wrongOutcomes;
                return;
            }
            for (int round = 1; round <= kRounds; ++round) {
                if (!m_storage->SubmitScore(player->id, "1", round)) ++wrongOutcomes;
                if (m_storage->AddPlayer("Wolf", "wolf") != TagWrite::Taken) ++wrongOutcomes;
                try {
                    m_storage->SubmitScore(player->id + 1000000, "1", round);  // no such player
                    ++wrongOutcomes;
                } catch (const StorageError&) {
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrongOutcomes, 0);
    const auto rows = m_storage->Ranking("1", 100);
    int racers = 0;
    for (const auto& row : rows) {
        if (row.tag.rfind("Racer", 0) != 0) continue;
        ++racers;
        EXPECT_EQ(row.score, kRounds) << row.tag;
    }
    EXPECT_EQ(racers, kThreads);
}

TEST_P(ScoreRulesTest, SubmitByTagTellsTheOutcomeAndTheSeasonItWasJudgedIn) {
    using tsubaro::service::ScoreWrite;
    auto submit = [&](const std::string& tag, int32_t score) {
        return m_storage->SubmitScoreByTag(tag, *tsubaro::service::TagKey(tag), score);
    };
    auto outcome = submit("Wolf", 10);
    EXPECT_EQ(outcome.result, ScoreWrite::Stored);
    EXPECT_EQ(outcome.season, "1");
    EXPECT_EQ(submit("Wolf", 10).result, ScoreWrite::NotBetter);
    EXPECT_EQ(submit("WOLF", 11).result, ScoreWrite::Stored) << "found by its key";
    EXPECT_EQ(submit("Nobody", 10).result, ScoreWrite::UnknownPlayer);
    m_storage->SetValue(tsubaro::service::kCurrentSeasonKey, "7");
    outcome = submit("Crane", 3);
    EXPECT_EQ(outcome.result, ScoreWrite::Stored);
    EXPECT_EQ(outcome.season, "7");
    m_storage->SetValue(tsubaro::service::kCurrentSeasonKey, "none");
    EXPECT_EQ(submit("Crane", 4).result, ScoreWrite::NoSeason);
    m_storage->EraseValue(tsubaro::service::kCurrentSeasonKey);
    EXPECT_EQ(submit("Crane", 5).result, ScoreWrite::NoSeason) << "no season set is none";
    EXPECT_EQ(submit("Nobody", 5).result, ScoreWrite::UnknownPlayer) << "the player comes first";
    const auto first = m_storage->Ranking("1", 100);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].score, 11);
    const auto seventh = m_storage->Ranking("7", 100);
    ASSERT_EQ(seventh.size(), 1u);
    EXPECT_EQ(seventh[0].tag, "Crane");
    EXPECT_EQ(seventh[0].score, 3);
    EXPECT_TRUE(m_storage->Ranking("none", 100).empty());
}

// Submits that share a commit each keep their own outcome; a player with several in it ends with
// the best of them, and of equal ones only one is stored.
TEST_P(ScoreRulesTest, SubmitsSharingACommitEachGetTheirOwnOutcome) {
    using tsubaro::service::ScoreWrite;
    ASSERT_EQ(m_storage->SubmitScoreByTag("Wolf", "wolf", 50).result, ScoreWrite::Stored);
    const auto outcomes = SubmitTogether({{"Wolf", 40},
                                          {"Wolf", 70},
                                          {"WOLF", 60},
                                          {"Crane", 5},
                                          {"Crane", 5},
                                          {"Tiger", 8},
                                          {"Nobody", 9}});
    EXPECT_EQ(outcomes[0], ScoreWrite::NotBetter) << "below the best committed before";
    EXPECT_EQ(outcomes[1], ScoreWrite::Stored);
    EXPECT_TRUE(outcomes[2] == ScoreWrite::Stored || outcomes[2] == ScoreWrite::NotBetter);
    EXPECT_EQ((outcomes[3] == ScoreWrite::Stored) + (outcomes[4] == ScoreWrite::Stored), 1);
    EXPECT_TRUE(outcomes[3] && outcomes[4]);
    EXPECT_EQ(outcomes[5], ScoreWrite::Stored);
    EXPECT_EQ(outcomes[6], ScoreWrite::UnknownPlayer);
    const auto rows = m_storage->Ranking("1", 100);
    std::vector<std::string> ranked;
    for (const auto& row : rows) ranked.push_back(row.tag + "=" + std::to_string(row.score));
    EXPECT_EQ(ranked, (std::vector<std::string>{"Wolf=70", "Tiger=8", "Crane=5"}));
}

// A submit that the database refuses fails alone: the others in its commit are stored.
TEST_P(ScoreRulesTest, ARefusedSubmitFailsAloneInItsCommit) {
    using tsubaro::service::ScoreWrite;
    RunSql(
        "CREATE FUNCTION unlucky() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.score = 13 THEN RAISE EXCEPTION 'unlucky'; END IF; RETURN NEW; END $$; "
        "CREATE TRIGGER unlucky BEFORE INSERT OR UPDATE ON scores "
        "FOR EACH ROW EXECUTE FUNCTION unlucky()",
        "CREATE TRIGGER unlucky_insert BEFORE INSERT ON scores WHEN NEW.score = 13 "
        "BEGIN SELECT RAISE(ABORT, 'unlucky'); END; "
        "CREATE TRIGGER unlucky_update BEFORE UPDATE ON scores WHEN NEW.score = 13 "
        "BEGIN SELECT RAISE(ABORT, 'unlucky'); END");
    const auto outcomes =
        SubmitTogether({{"Crane", 7}, {"Wolf", 13}, {"Tiger", 9}, {"Tiger", 13}, {"Nobody", 1}});
    EXPECT_EQ(outcomes[0], ScoreWrite::Stored);
    EXPECT_EQ(outcomes[1], std::nullopt) << "answered as if stored";
    // Tiger's 13 is refused whether it comes before its 9 or after.
    EXPECT_EQ(outcomes[2], ScoreWrite::Stored);
    EXPECT_EQ(outcomes[3], std::nullopt);
    EXPECT_EQ(outcomes[4], ScoreWrite::UnknownPlayer);
    const auto rows = m_storage->Ranking("1", 100);
    std::vector<std::string> ranked;
    for (const auto& row : rows) ranked.push_back(row.tag + "=" + std::to_string(row.score));
    EXPECT_EQ(ranked, (std::vector<std::string>{"Tiger=9", "Crane=7"}));
}

// Submits as an install, sharing a commit: each is checked against the key its player is bound
// to, refused without a write, and a stored one keeps its run's row in the same commit. A run's
// row the database refuses takes its score with it, alone.
TEST_P(ScoreRulesTest, SubmitsAsAnInstallAreCheckedAndKeepTheirRunsInTheirCommit) {
    using tsubaro::service::ScoreWrite;
    const std::string keyA(64, 'a'), keyB(64, 'b');
    const auto crane = m_storage->FindPlayer("Crane", "crane");
    ASSERT_TRUE(crane);
    ASSERT_TRUE(m_storage->BindInstallKey(crane->id, tsubaro::service::HashInstallKey(keyA)));
    ASSERT_EQ(SetTag("", "Heron").body, "success");
    ASSERT_EQ(m_storage->SubmitScoreByTag("Wolf", "wolf", 8).result, ScoreWrite::Stored);
    const bool pg = GetParam() == Backend::Postgres;
    RunSql(
        "CREATE FUNCTION unlucky() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.score = 13 THEN RAISE EXCEPTION 'unlucky'; END IF; RETURN NEW; END $$; "
        "CREATE TRIGGER unlucky BEFORE INSERT ON runs FOR EACH ROW EXECUTE FUNCTION unlucky()",
        "CREATE TRIGGER unlucky BEFORE INSERT ON runs WHEN NEW.score = 13 "
        "BEGIN SELECT RAISE(ABORT, 'unlucky'); END");
    struct Case {
        const char* tag;
        int32_t score;
        std::optional<std::string> key;
        bool keepRun;
        std::optional<ScoreWrite> result;  // nullopt: the storage failed
        bool runKept;
    };
    const std::vector<Case> cases = {
        {"Wolf", 10, std::nullopt, true, ScoreWrite::Stored, true},
        {"Wolf", 5, std::nullopt, true, ScoreWrite::NotBetter, false},
        {"CRANE", 20, keyA, true, ScoreWrite::Stored, true},
        {"Crane", 30, keyB, true, ScoreWrite::OtherInstall, false},
        {"Crane", 40, std::nullopt, true, ScoreWrite::OtherInstall, false},
        {"Tiger", 7, keyA, true, ScoreWrite::Unbound, false},
        {"Tiger", 3, std::nullopt, false, ScoreWrite::Stored, false},
        {"Heron", 13, std::nullopt, true, std::nullopt, false},
        {"Nobody", 1, std::nullopt, true, ScoreWrite::UnknownPlayer, false},
    };
    std::vector<std::optional<tsubaro::service::ScoreOutcome>> outcomes(cases.size());
    Together(cases.size(), [&](size_t i) {
        const std::string tag = cases[i].tag;
        outcomes[i] = m_storage->SubmitScoreAs(
            {tag, *tsubaro::service::TagKey(tag), cases[i].score, cases[i].key, cases[i].keepRun});
    });
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string tag = cases[i].tag;
        SCOPED_TRACE(tag + " " + std::to_string(cases[i].score));
        ASSERT_EQ(outcomes[i].has_value(), cases[i].result.has_value());
        if (!outcomes[i]) continue;
        EXPECT_EQ(outcomes[i]->result, *cases[i].result);
        EXPECT_EQ(outcomes[i]->runKept, cases[i].runKept);
        if (outcomes[i]->result == ScoreWrite::Stored) {
            EXPECT_EQ(outcomes[i]->season, "1");
        }
        if (outcomes[i]->result != ScoreWrite::UnknownPlayer) {
            EXPECT_EQ(outcomes[i]->playerId,
                      m_storage->FindPlayer(tag, *tsubaro::service::TagKey(tag))->id);
        }
    }
    using Tags = std::vector<std::string>;
    EXPECT_EQ(Ranked(), (Tags{"Crane=20", "Wolf=10", "Tiger=3"}));
    // Refusals bind nothing: Tiger is still its own install's to claim.
    EXPECT_FALSE(m_storage->FindPlayer("Tiger", "tiger")->installKey);
    const auto runs =
        tsubaro::service::OpenRunStore(pg ? m_schema->Url() : "", m_dir / "service.db");
    std::vector<std::string> kept;
    for (const auto& row : runs->ListRuns(100)) {
        kept.push_back(row.tag + "=" + std::to_string(row.score));
        EXPECT_EQ(row.state, tsubaro::service::RunState::Unverified);
        EXPECT_EQ(row.season, "1");
        EXPECT_EQ(row.reason, "no recording came with it");
    }
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (Tags{"CRANE=20", "Wolf=10"}));
}

TEST_P(ScoreRulesTest, StoredScoreSurvivesAReopen) {
    ASSERT_EQ(SetScore("777", "Tiger").body, "success");
    m_server.reset();
    m_endpoints.reset();
    m_storage.reset();
    const auto reopened = OpenStorage();
    // The tags' keys came second, the vibrations' sizes third, the install keys fourth.
    EXPECT_EQ(reopened->SchemaVersion(), 5);
    const auto rows = reopened->Ranking("1", 100);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].tag, "Tiger");
    EXPECT_EQ(rows[0].score, 777);
}

TSUBARO_ON_EVERY_STORAGE(ScoreRulesTest);

}  // namespace
}  // namespace service_test
