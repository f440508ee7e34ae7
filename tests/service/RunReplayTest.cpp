// Uploaded runs against the real service and the real replayer (the game built beside it), on
// both storages: an honest run is ranked once its replay agrees, and each cheat is refused with
// nothing ranked.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <latch>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "ServiceFixture.h"
#include "engine/core/Engine.h"
#include "framework/recording/RunRecording.h"
#include "service/Admin.h"
#include "service/ReplayWorkers.h"
#include "service/RunStore.h"
#include "service/RunUploads.h"
#include "support/ChildProcess.h"

namespace service_test {
namespace {

using namespace std::chrono_literals;
using tsubaro::service::RunState;
using Velmora_Utils::RunFrame;
using Velmora_Utils::RunInput;
using Velmora_Utils::RunRecording;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Two install keys of 64 characters. SetUp binds the first to the tag Wolf and the second to Fox,
// and tests pair a key with the other's tag to show that it is turned away.
const std::string kWolfKey(64, 'a'), kFoxKey(64, 'b');

std::string TempDir() {
    const char* tmp = std::getenv("TEST_TMPDIR");
    return tmp ? tmp : std::filesystem::temp_directory_path().string();
}

// Duels the game's autoplayer played headless, recorded by the game itself.
std::vector<RunRecording> Record(const std::vector<std::string>& how) {
    std::vector<RunRecording> runs;
    // how must hold at least two entries, because how[1] goes into the directory's name. The
    // process id keeps test processes that share one temporary directory out of each other's
    // files.
    const auto dir = std::filesystem::path(TempDir()) /
                     ("recorded-runs-" + std::to_string(::getpid()) + "-" + how[1]);
    std::filesystem::create_directories(dir);
    const auto file = dir / "runs.bin";
    std::vector<std::string> args = {TSUBARO_BINARY, "--headless", "--autoplay"};
    args.insert(args.end(), how.begin(), how.end());
    // The game's own data goes into the same directory as the recording, so the remove_all below
    // clears both and one recording leaves nothing for the next.
    args.insert(args.end(), {"--data-dir", (dir / "data").string(), "--record", file.string()});
    const auto run = test_support::RunToEnd("tsubaro --record", args, 60s);
    EXPECT_EQ(run.exit.code, 0) << run.output;
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::string error;
    // A failed decode is reported without ending the function. Callers therefore check how many
    // runs they got before they index into them.
    EXPECT_TRUE(Velmora_Utils::DecodeRuns(bytes, runs, error)) << error;
    std::filesystem::remove_all(dir);
    return runs;
}

// Two duels of the human autoplayer; made once per test process.
const std::vector<RunRecording>& Recorded() {
    // The static is filled on the first call, so the game is started for it only when a test gets
    // that far, and later tests share the result. Callers get a const reference and copy a run
    // before changing it.
    static const std::vector<RunRecording> runs = Record({"human", "--runs", "2", "--seed", "7"});
    return runs;
}

std::string Bytes(const RunRecording& run) {
    const auto bytes = Velmora_Utils::EncodeRun(run);
    return std::string(bytes.begin(), bytes.end());
}

// What the real replayer makes of a recording.
nlohmann::json Verify(const RunRecording& run) {
    const auto file =
        std::filesystem::path(TempDir()) / ("verify-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(std::hash<std::string>{}(Bytes(run))));
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the replayer is started on it.
    std::ofstream(file, std::ios::binary) << Bytes(run);
    const auto r = test_support::RunToEnd("tsubaro --verify-run",
                                          {TSUBARO_BINARY, "--verify-run", file.string()}, 30s,
                                          {test_support::Stream::Captured(), {}, {}, {}});
    std::filesystem::remove(file);
    // Only the first line of the output is parsed. If there is no newline, find gives npos and
    // substr takes everything. With exceptions turned off, text that is no JSON comes back as a
    // discarded value instead of throwing.
    return nlohmann::json::parse(r.output.substr(0, r.output.find('\n')), nullptr, false);
}

// Each frame on its own, so that one frame can be changed without its repeats.
RunRecording Unrolled(RunRecording run) {
    std::vector<RunFrame> frames;
    for (const RunFrame& f : run.frames) {
        // A frame with repeat 3 becomes three equal frames with repeat 1, so the order and the
        // total stay the same. A repeat of 0 would add no frame.
        for (uint32_t i = 0; i < f.repeat; ++i) {
            RunFrame one = f;
            one.repeat = 1;
            frames.push_back(std::move(one));
        }
    }
    run.frames = std::move(frames);
    return run;
}

class RunReplayTest : public ServiceFixture {
protected:
    void SetUp() override {
        // The base fixture may skip the test, and it must be asked before Recorded() so that a
        // skipped test does not start the game.
        ServiceFixture::SetUp();
        if (IsSkipped()) return;
        ASSERT_EQ(Recorded().size(), 2u);
        // A store of its own on the database the test uses: the Postgres schema's URL or the
        // SQLite file in m_dir. RunSql reaches the same two places.
        m_runs = GetParam() == Backend::Postgres
                     ? tsubaro::service::OpenRunStore(m_schema->Url(), {})
                     : tsubaro::service::OpenRunStore("", m_dir / "service.db");
        ASSERT_TRUE(m_runs);
        m_uploads = std::make_unique<tsubaro::service::RunUploads>(
            *m_runs, tsubaro::service::RunUploadSettings{}, [this] {
                // m_workers is looked up when an upload wakes it, not when the callback is made.
                // Tests can thus drop or replace the workers, and an upload that finds none leaves
                // its run waiting in the store.
                if (m_workers) m_workers->Wake();
            });
        // The endpoints get a bare pointer and own nothing, so m_uploads has to stay alive for as
        // long as requests can arrive.
        m_endpoints->SetRuns(m_uploads.get());
        StartWorkers(Settings());
        ASSERT_EQ(SetTag(kWolfKey, "Wolf"), "success");
        ASSERT_EQ(SetTag(kFoxKey, "Fox"), "success");
    }
    void TearDown() override {
        // The order matters. The workers go first, since their callback uses m_endpoints.
        // m_uploads is released only after the base teardown, because the endpoints were given its
        // address, and m_runs goes last because the others were built on it. After a skipped setup
        // these pointers are null and the resets do nothing.
        m_workers.reset();
        ServiceFixture::TearDown();
        m_uploads.reset();
        m_runs.reset();
    }

    // Small clock settings, so that a test needs no minute of its own to look slowed.
    static tsubaro::service::ReplaySettings Settings() {
        tsubaro::service::ReplaySettings s;
        s.limits.program = TSUBARO_BINARY;
        s.limits.deadline = 30s;
        // By the arithmetic of RunJudgeTest, 100 s between ticket and upload would need at least
        // 89 measured seconds here: 100 less 10 % less 1 s.
        s.judge.clockTolerance = 0.1;
        s.judge.clockSlackSeconds = 1;
        s.judge.reactionFloorSeconds = 0.1;
        s.workers = 2;
        s.idlePoll = 50ms;
        return s;
    }
    void StartWorkers(const tsubaro::service::ReplaySettings& settings) {
        // The old workers are destroyed before the new ones are built. With the assignment alone,
        // the new set would be constructed first and both would be claiming runs for a moment.
        m_workers.reset();
        m_workers = std::make_unique<tsubaro::service::ReplayWorkers>(
            *m_runs, settings, [this] { m_endpoints->RankingChanged(); });
    }

    std::string SetTag(const std::string& key, const std::string& tag) const {
        // An empty old tag registers a new player. The phrase is the old tag, a comma and the new
        // one, so for Wolf it reads ",Wolf".
        return m_client
            ->Post("set_player_tag.php", {{"oldPlayerTag", Enc("")},
                                          {"playerTag", Enc(tag)},
                                          {"phrase", Enc("," + tag)},
                                          {"installKey", Enc(key)}})
            .body;
    }
    std::string Ticket(const std::string& key, const std::string& tag) const {
        const Answer a = m_client->Post("get_run_ticket.php",
                                        {{"playerTag", Enc(tag)}, {"installKey", Enc(key)}});
        // EXPECT and not ASSERT, since gtest's fatal assertions can only be used in functions that
        // return void. On a failure the error body is returned as if it were the ticket, and the
        // message here shows it.
        EXPECT_EQ(a.status, 200) << a.body;
        return a.body;
    }
    // The recording as the game stamps it: the player's tag, its ticket, the season announced.
    static RunRecording Stamped(RunRecording run, const std::string& tag,
                                const std::string& ticket) {
        // Only header fields are changed, so the replayed score stays the same. The run is taken
        // by value, which keeps the shared recording from Recorded() as it was.
        run.header.tag = tag;
        run.header.ticket = ticket;
        run.header.currentSeason = "1";
        return run;
    }
    Answer Upload(const std::string& key, const std::string& tag, int score,
                  const std::string& ticket, const std::string& bytes) const {
        const std::string s = std::to_string(score);
        Fields form = {{"score", Enc(s)},
                       {"playerTag", Enc(tag)},
                       {"phrase", Enc(s + "," + tag)},
                       {"installKey", Enc(key)}};
        // An empty ticket or recording leaves its field out of the form altogether instead of
        // sending it empty. The ticket goes as the service handed it out, and the recording as
        // Base64 because it is binary.
        if (!ticket.empty()) form.emplace_back("ticket", ticket);
        if (!bytes.empty()) form.emplace_back("run", engine::Cipher::ToBase64(bytes));
        return m_client->Post("set_score.php", form);
    }
    // The time between the ticket and the upload, made to look `seconds` longer.
    void AgeTickets(double seconds) const {
        // There is no WHERE, so each ticket in the test's database is moved back, and it works
        // only on tickets already issued: call it between Ticket() and Upload(). The amount is cut
        // to whole milliseconds, so 2.5 s moves them by 2500.
        const std::string sql = "UPDATE run_tickets SET issued_ms = issued_ms - " +
                                std::to_string(static_cast<int64_t>(seconds * 1000));
        RunSql(sql, sql);
    }
    // SQL on the test's database from a connection of its own, as another process would.
    void RunSql(const std::string& postgres, const std::string& sqlite) const {
        if (GetParam() == Backend::Postgres) {
            m_schema->Run(postgres);
            return;
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((m_dir / "service.db").c_str(), &db), SQLITE_OK);
        // The service and its workers write to the same file. With this timeout the statement
        // waits up to 10 s for their lock instead of failing at once as busy.
        sqlite3_busy_timeout(db, 10000);
        EXPECT_EQ(sqlite3_exec(db, sqlite.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    // Every run's row once none waits for its replay.
    std::vector<tsubaro::service::RunRow> Settled() const {
        // Polls until no row is Queued or Running. An empty listing counts as settled, so it must
        // be called after the upload has been answered. The tests rely on the newest run coming
        // first.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        for (;;) {
            auto rows = m_runs->ListRuns(1000);
            bool waiting = false;
            for (const auto& r : rows)
                waiting = waiting || r.state == RunState::Queued || r.state == RunState::Running;
            if (!waiting) return rows;
            if (std::chrono::steady_clock::now() > deadline) {
                // A timeout is recorded as a failure, but the rows are still returned, so that the
                // caller's own checks can show which state the runs were stuck in.
                ADD_FAILURE() << "runs still wait for their replay after 60 s";
                return rows;
            }
            std::this_thread::sleep_for(20ms);
        }
    }
    std::string Listing() const { return tsubaro::service::Admin::ListRuns(*m_runs, 1000); }

    // Members are destroyed in reverse order of declaration. With the store declared first it
    // outlives the uploads and workers that hold a reference to it, even if TearDown never ran.
    std::unique_ptr<tsubaro::service::RunStore> m_runs;
    std::unique_ptr<tsubaro::service::RunUploads> m_uploads;
    std::unique_ptr<tsubaro::service::ReplayWorkers> m_workers;
};

TEST_P(RunReplayTest, AnHonestRunIsRankedVerifiedAndCountedOnce) {
    const RunRecording run = Stamped(Recorded()[0], "Wolf", Ticket(kWolfKey, "Wolf"));
    // The claimed score is taken from the replayer itself, so the test does not depend on what
    // this duel happens to be worth.
    const int score = Verify(run)["score"];
    const std::string bytes = Bytes(run);
    // Not ranked before its replay agrees.
    EXPECT_EQ(Upload(kWolfKey, "Wolf", score, run.header.ticket, bytes).body, "success");
    auto rows = Settled();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].state, RunState::Ranked) << Listing();
    EXPECT_EQ(RankingTags(), std::vector<std::string>{"Wolf=" + std::to_string(score)});
    const auto ranked = m_storage->Ranking("1", 10);
    ASSERT_EQ(ranked.size(), 1u);
    EXPECT_TRUE(ranked[0].verified);

    // The same recording again, with its used ticket or a fresh one: counted once.
    EXPECT_EQ(Upload(kWolfKey, "Wolf", score, run.header.ticket, bytes).body,
              "not stored: this run was uploaded before");
    // A different duel with the ticket already spent. Its bytes are new, so it is turned away for
    // the ticket and not as a repeat, and its claim of 100000 would top the ranking if anything of
    // it counted.
    const RunRecording other = Stamped(Recorded()[1], "Wolf", run.header.ticket);
    EXPECT_EQ(Upload(kWolfKey, "Wolf", 100000, run.header.ticket, Bytes(other)).body,
              "not stored: the run ticket is not valid");
    rows = Settled();
    // Refused uploads keep a row too: one ranked and two refused make three, with the refused ones
    // at the front as the newest.
    ASSERT_EQ(rows.size(), 3u) << Listing();
    EXPECT_EQ(rows[0].state, RunState::Refused);
    EXPECT_EQ(rows[1].state, RunState::Refused);
    EXPECT_EQ(RankingTags(), std::vector<std::string>{"Wolf=" + std::to_string(score)});
}

TEST_P(RunReplayTest, EveryCheatIsRefusedWithNothingRanked) {
    struct Cheat {
        const char* what;
        // Makes the upload from an honest recording stamped for Wolf: the bytes and the score.
        std::function<std::pair<std::string, int>(RunRecording, int)> make;
        const char* reasonHas;
        // The loop reads a value below 0 as a multiple of the run's measured length: -2 on a run
        // of 40 s moves the ticket back by 80 s. 0 leaves the tickets alone.
        double agedSeconds = 0;  // how much longer than the test the run took in real time
    };
    const auto touchMoved = [](RunRecording run, int score) -> std::pair<std::string, int> {
        // The first touch that changes the duel when it comes half a second later.
        run = Unrolled(std::move(run));
        // The sum stands on the left because size() - 30 would wrap round for a recording shorter
        // than 30 frames. With 100 frames, i goes up to 69 and the touch lands on frame 99 at the
        // latest.
        for (size_t i = 0; i + 30 < run.frames.size(); ++i) {
            if (run.frames[i].inputs.empty()) continue;
            RunRecording moved = run;
            auto& later = moved.frames[i + 30].inputs;
            // The moved inputs go in front of those the later frame already has, which keeps them
            // in the order they were played. Clearing the source frame below makes it a move and
            // not a second touch.
            later.insert(later.begin(), moved.frames[i].inputs.begin(),
                         moved.frames[i].inputs.end());
            moved.frames[i].inputs.clear();
            const auto replay = Verify(moved);
            // The replay has to succeed and still end on another score. A recording that no longer
            // replays would be refused for a different reason than this case expects. Checking ok
            // first also keeps the score from being read out of an error line that has none.
            if (replay.value("ok", false) && replay["score"] != score) return {Bytes(moved), score};
        }
        ADD_FAILURE() << "no moved touch changes the duel";
        return {Bytes(run), score};
    };
    const Cheat cheats[] = {
        {"an edited score",
         [](RunRecording run, int score) {
             // The recording is left as it was, so the replay arrives at the true score and
             // differs from the claim by exactly 50.
             return std::pair{Bytes(run), score + 50};
         },
         "the replay scored"},
        {"one touch moved", touchMoved, "the replay scored"},
        {"another player's recording",
         [](RunRecording run, int score) {
             // Wolf's key, tag and ticket still go with the form. Only the name inside the
             // recording is Fox's, so the upload is taken in and the replay has to find the
             // difference.
             run.header.tag = "Fox";
             return std::pair{Bytes(run), score};
         },
         "tag \"Fox\""},
        // Its frames say the duel lasted as long as it did in the game, while twice that passed:
        // every measured frame time halved, so the duel ran at half speed.
        {"a clock slowed to half",
         [](RunRecording run, int score) {
             // Bytes and score are honest here, and the cheat lies in the ticket's age. If the
             // duel measured 100 s, the ticket is moved back by 200 s, and 200 less 10 % less 1 s
             // asks for 179 measured seconds.
             return std::pair{Bytes(run), score};
         },
         "a slowed clock", -2},
        {"another build",
         [](RunRecording run, int score) {
             run.header.build = "0123456789abcdef";
             return std::pair{Bytes(run), score};
         },
         "another build"},
        {"another season",
         [](RunRecording run, int score) {
             // The service runs season "1", which is also what Stamped() writes, so "0" is the
             // only thing that disagrees.
             run.header.currentSeason = "0";
             return std::pair{Bytes(run), score};
         },
         "season \"0\""},
        {"garbage",
         [](RunRecording run, int score) {
             std::string bytes = Bytes(run);
             // The first eight bytes stay whole and from there each seventh byte is changed. XOR
             // with a value other than 0 alters every byte it touches, so none of them can end up
             // as it was.
             for (size_t i = 8; i < bytes.size(); i += 7)
                 bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
             return std::pair{bytes, score};
         },
         "does not replay"},
    };
    const RunRecording honest = Recorded()[0];
    const int score = Verify(honest)["score"];
    const double seconds = Verify(honest)["measuredSeconds"];
    for (const Cheat& cheat : cheats) {
        // A new ticket for each cheat, since a spent one is refused at the upload. It is also
        // stamped into the recording, which makes the bytes differ from one round to the next, so
        // they are not taken for a repeat.
        const std::string ticket = Ticket(kWolfKey, "Wolf");
        const auto [bytes, claimed] = cheat.make(Stamped(honest, "Wolf", ticket), score);
        // The ticket row must exist before it can be aged, and the upload must come after it. The
        // other cases are not aged: a measured time longer than the time that passed does not
        // count against a run.
        if (cheat.agedSeconds < 0) AgeTickets(seconds * -cheat.agedSeconds);
        // The cheats get "success" as well. That answer only says the upload was taken in, and the
        // verdict comes later from the worker and is read from the run's row.
        EXPECT_EQ(Upload(kWolfKey, "Wolf", claimed, ticket, bytes).body, "success") << cheat.what;
        const auto rows = Settled();
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows[0].state, RunState::Refused) << cheat.what << "\n" << Listing();
        EXPECT_NE(rows[0].reason.find(cheat.reasonHas), std::string::npos)
            << cheat.what << ": " << rows[0].reason;
    }
    // The cheats run one after another on the same database, so a single look at the end covers
    // them all.
    EXPECT_TRUE(RankingTags().empty()) << Listing();
}

TEST_P(RunReplayTest, ARunWithAMinuteOfPauseIsRanked) {
    // The window hidden for a minute: one frame measures it, the engine steps it clamped.
    RunRecording run = Unrolled(Stamped(Recorded()[0], "Wolf", Ticket(kWolfKey, "Wolf")));
    // The run was unrolled so that this changes one frame only and not a whole stretch of repeats.
    // The minute goes into the measured time, while the step stays at the engine's maximum, which
    // is why the replay reports no clamp violation.
    run.frames[1].measured = 60;
    run.frames[1].stepped = engine::EngineConfig{}.maximumDeltaTime;
    const auto replay = Verify(run);
    // The longer step could have changed the duel, so the test first makes sure that it still ends
    // in a game over and has no clamp violation. Otherwise a refusal further down would say
    // nothing about the pause.
    ASSERT_TRUE(replay.value("gameOver", false)) << replay.dump();
    ASSERT_EQ(replay["clampViolations"], 0);
    const double seconds = replay["measuredSeconds"];
    // As long passed as the run measured, a minute of it paused.
    AgeTickets(seconds);
    EXPECT_EQ(Upload(kWolfKey, "Wolf", replay["score"], run.header.ticket, Bytes(run)).body,
              "success");
    const auto rows = Settled();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].state, RunState::Ranked) << Listing();
}

TEST_P(RunReplayTest, AReplayPastItsDeadlineIsRefused) {
    auto settings = Settings();
    // Starting the process alone takes longer than this. Verify() below runs the replayer with its
    // own limit of 30 s and is not affected.
    settings.limits.deadline = 1ms;
    StartWorkers(settings);
    const RunRecording run = Stamped(Recorded()[0], "Wolf", Ticket(kWolfKey, "Wolf"));
    Upload(kWolfKey, "Wolf", Verify(run)["score"], run.header.ticket, Bytes(run));
    const auto rows = Settled();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].state, RunState::Refused);
    EXPECT_NE(rows[0].reason.find("did not end within"), std::string::npos) << rows[0].reason;
    EXPECT_TRUE(RankingTags().empty());
}

TEST_P(RunReplayTest, AnUploadWithoutARecordingIsKeptAndNotRanked) {
    // Empty strings leave both the ticket and the recording out of the form. Unverified is a final
    // state for Settled(), so no worker is needed to get there.
    EXPECT_EQ(Upload(kWolfKey, "Wolf", 300, "", "").body, "success");
    const auto rows = Settled();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].state, RunState::Unverified);
    EXPECT_TRUE(RankingTags().empty());
    // A ticket is the tag's, for its own install only.
    EXPECT_EQ(
        m_client
            ->Post("get_run_ticket.php", {{"playerTag", Enc("Wolf")}, {"installKey", Enc(kFoxKey)}})
            .status,
        403);
    // An unknown tag answers 400, while a known tag asked for with another install's key answers
    // 403.
    EXPECT_EQ(m_client->Post("get_run_ticket.php", {{"playerTag", Enc("Nobody")}}).status, 400);
}

// Uploads that arrive together may share a commit: each still gets its own admission, and one
// that fails (no such player) fails alone.
TEST_P(RunReplayTest, UploadsAtOnceEachGetTheirOwnAdmission) {
    using tsubaro::service::RunAdmission;
    // With no worker running, the states checked at the end are the ones AddRun itself wrote.
    m_workers.reset();
    const auto wolf = m_storage->FindPlayer("Wolf", "wolf");
    const auto fox = m_storage->FindPlayer("Fox", "fox");
    ASSERT_TRUE(wolf && fox);
    struct Case {
        int64_t player;
        std::string recording;
    };
    std::vector<Case> cases;
    for (int i = 0; i < 16; ++i) cases.push_back({i % 2 ? wolf->id : fox->id, ""});
    for (int i = 0; i < 4; ++i) cases.push_back({fox->id, "the same bytes, no ticket"});
    // Ids are positive, so the sum of both plus 1000 is larger than either and belongs to no
    // player. These four must fail without pulling down the uploads that may share their commit.
    for (int i = 0; i < 4; ++i) cases.push_back({wolf->id + fox->id + 1000, ""});
    // Sized before the threads start, and each thread writes only its own slot, so no lock is
    // needed. A slot that stays empty means that AddRun threw.
    std::vector<std::optional<RunAdmission>> admissions(cases.size());
    // The latch counts one arrival per thread and lets them go together once the last has come,
    // which gives the calls a chance to meet in one commit.
    std::latch start(static_cast<std::ptrdiff_t>(cases.size()));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < cases.size(); ++i) {
        threads.emplace_back([&, i] {
            tsubaro::service::RunUpload upload;
            upload.playerId = cases[i].player;
            upload.tag = "Up" + std::to_string(i);
            upload.season = "1";
            upload.score = static_cast<int32_t>(100 + i);
            upload.recording = cases[i].recording;
            upload.rankedAtUpload = true;
            start.arrive_and_wait();
            try {
                admissions[i] = m_runs->AddRun(upload, 60000);
            } catch (const tsubaro::service::StorageError&) {
            }
        });
    }
    for (std::thread& t : threads) t.join();

    std::multiset<RunAdmission> sameBytes;
    for (size_t i = 0; i < cases.size(); ++i) {
        if (i < 16) {
            EXPECT_EQ(admissions[i], RunAdmission::Stored) << i;
        } else if (i < 20) {
            ASSERT_TRUE(admissions[i]) << i;
            sameBytes.insert(*admissions[i]);
        } else {
            EXPECT_FALSE(admissions[i]) << i << ": an unknown player's upload was kept";
        }
    }
    // The first of the same bytes is refused for its missing ticket, the others as repeats.
    EXPECT_EQ(sameBytes.count(RunAdmission::BadTicket), 1u);
    EXPECT_EQ(sameBytes.count(RunAdmission::Duplicate), 3u);
    std::map<std::string, tsubaro::service::RunRow> rows;
    for (const auto& row : m_runs->ListRuns(100)) rows[row.tag] = row;
    // 16 stored and 4 refused uploads leave a row each, the 4 of the unknown player leave none.
    // The tag "Up" with the case's number leads from a row back to its case.
    ASSERT_EQ(rows.size(), 20u) << Listing();
    for (size_t i = 0; i < 20; ++i) {
        const auto& row = rows["Up" + std::to_string(i)];
        EXPECT_EQ(row.score, static_cast<int32_t>(100 + i));
        EXPECT_EQ(row.state, i < 16 ? RunState::Unverified : RunState::Refused) << Listing();
        if (i < 16) {
            EXPECT_EQ(row.reason, "no recording came with it");
        }
    }
}

TEST_P(RunReplayTest, AClaimWhoseWorkerDiedGoesBackToTheQueue) {
    // The workers have to be gone before the upload, or one of them could claim the run ahead of
    // the claim made by hand below.
    m_workers.reset();
    const RunRecording run = Stamped(Recorded()[0], "Wolf", Ticket(kWolfKey, "Wolf"));
    Upload(kWolfKey, "Wolf", Verify(run)["score"], run.header.ticket, Bytes(run));
    // A worker of another process claims it and dies before its verdict.
    const auto lost = m_runs->ClaimRun(200);
    ASSERT_TRUE(lost);
    EXPECT_FALSE(m_runs->ClaimRun(200)) << "a claimed run was claimed again within its lease";
    // The lease was 200 ms, so after 300 ms it has run out and the next claim may take the run
    // again.
    std::this_thread::sleep_for(300ms);
    StartWorkers(Settings());
    const auto rows = Settled();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].state, RunState::Ranked) << Listing();
    // The claim that was lost counts as an attempt, and the one that ranked the run is the second.
    EXPECT_EQ(rows[0].attempts, 2);
    // The dead worker's verdict, had it come, is not taken.
    bool ranked = true;
    // ranked starts out true, so finding it false afterwards shows that FinishRun wrote it. The
    // run had been claimed anew, so the old claim no longer has a say in its state.
    EXPECT_FALSE(m_runs->FinishRun(*lost, {}, &ranked));
    EXPECT_FALSE(ranked);
    EXPECT_EQ(Settled()[0].state, RunState::Ranked);
}

TEST_P(RunReplayTest, AServiceStoppingMidReplayPutsTheRunBack) {
    const auto slow = m_dir / "slow-replayer.sh";
    // The script stands in for a replay that is still busy when the service stops. The stream is
    // closed at the end of the statement, as a file still open for writing cannot be executed on
    // Linux.
    std::ofstream(slow) << "#!/bin/sh\nsleep 30\n";
    std::filesystem::permissions(slow, std::filesystem::perms::owner_all);
    auto settings = Settings();
    settings.limits.program = slow.string();
    StartWorkers(settings);
    const RunRecording run = Stamped(Recorded()[0], "Wolf", Ticket(kWolfKey, "Wolf"));
    Upload(kWolfKey, "Wolf", Verify(run)["score"], run.header.ticket, Bytes(run));
    const auto until = std::chrono::steady_clock::now() + 20s;
    // The stop has to hit a replay that is under way, so the test waits until the row says
    // Running. Stopping earlier would only show that an unclaimed run stays queued.
    while (m_runs->ListRuns(1)[0].state != RunState::Running &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(m_runs->ListRuns(1)[0].state, RunState::Running);
    const auto stopping = std::chrono::steady_clock::now();
    m_workers.reset();
    // The script sleeps for 30 s, so staying below 5 s means the workers break off the replay
    // instead of waiting for it.
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 5s);
    EXPECT_EQ(m_runs->ListRuns(1)[0].state, RunState::Queued);
    // Unlike a claim lost with its worker, a replay cut short by an orderly stop is not counted as
    // an attempt.
    EXPECT_EQ(m_runs->ListRuns(1)[0].attempts, 0);
    StartWorkers(Settings());
    const auto rows = Settled();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].state, RunState::Ranked) << Listing();
}

TEST_P(RunReplayTest, WorkersOnOneDatabaseNeverTakeTheSameRun) {
    m_workers.reset();
    constexpr int kRuns = 24;
    for (int i = 0; i < kRuns; ++i) {
        // A tag each: a tag has at most a few runs waiting at once.
        const std::string tag = "Crane" + std::to_string(i), key(64, 'c');
        ASSERT_EQ(SetTag(key, tag), "success");
        const RunRecording run = Stamped(Recorded()[0], tag, Ticket(key, tag));
        // The claimed scores are made up. No replay takes place in this test, as it only looks at
        // who claims which run.
        ASSERT_EQ(Upload(key, tag, 1000 + i, run.header.ticket, Bytes(run)).body, "success");
    }
    // Four processes' worth of stores, claiming at once.
    std::mutex mutex;
    std::multiset<int64_t> claimed;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            // Each thread opens its own store, so nothing in memory is shared between them and
            // only the database can keep their claims apart.
            auto store = GetParam() == Backend::Postgres
                             ? tsubaro::service::OpenRunStore(m_schema->Url(), {})
                             : tsubaro::service::OpenRunStore("", m_dir / "service.db");
            // The lease of 60 s is meant to outlast the test, so no claim runs out and is handed
            // on. The loop ends when the queue has nothing left to claim.
            while (auto job = store->ClaimRun(60000)) {
                std::lock_guard lock(mutex);
                claimed.insert(job->id);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(claimed.size(), static_cast<size_t>(kRuns));
    // The multiset keeps repeats and the set drops them. 24 claims in all and as many different
    // ids mean that each run was taken exactly once.
    EXPECT_EQ(std::set<int64_t>(claimed.begin(), claimed.end()).size(), claimed.size());
}

TEST_P(RunReplayTest, APerfectRunIsRankedAndFlaggedAndAFloodOfRunsIsHeldBack) {
    auto settings = Settings();
    // Raised from the 0.1 s of Settings(), so that a reaction of, say, 0.12 s falls below the
    // floor and is flagged.
    settings.judge.reactionFloorSeconds = 0.15;
    StartWorkers(settings);
    const auto perfect = Record({"perfect", "--runs", "1", "--max-turns", "3", "--seed", "4"});
    ASSERT_EQ(perfect.size(), 1u);
    const RunRecording run = Stamped(perfect[0], "Wolf", Ticket(kWolfKey, "Wolf"));
    EXPECT_EQ(Upload(kWolfKey, "Wolf", Verify(run)["score"], run.header.ticket, Bytes(run)).body,
              "success");
    auto rows = Settled();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].state, RunState::Ranked) << Listing();
    EXPECT_NE(rows[0].flagged.find("below the human floor"), std::string::npos) << Listing();
    // The search text stops after the first decimal, so any reaction from 0.10 up to just under
    // 0.20 matches and the test does not fix the exact time.
    EXPECT_NE(Listing().find("flagged: a reaction in 0.1"), std::string::npos) << Listing();

    // Fox's runs while no worker replays: a few wait, the next is held back.
    m_workers.reset();
    std::vector<std::string> answers;
    for (int i = 0; i < 5; ++i) {
        const RunRecording mine = Stamped(Recorded()[1], "Fox", Ticket(kFoxKey, "Fox"));
        answers.push_back(Upload(kFoxKey, "Fox", 10 + i, mine.header.ticket, Bytes(mine)).body);
    }
    EXPECT_EQ(answers, (std::vector<std::string>{
                           "success", "success", "success", "success",
                           "not stored: earlier runs of this tag still wait for their replay"}));
}

TEST_P(RunReplayTest, UnderRankingAllAScoreCountsAtOnceAndItsReplayMarksIt) {
    tsubaro::service::RunUploadSettings all;
    all.verifiedRanking = false;
    m_uploads = std::make_unique<tsubaro::service::RunUploads>(*m_runs, all, [this] {
        if (m_workers) m_workers->Wake();
    });
    // The assignment above has already destroyed the RunUploads the endpoints pointed to, so they
    // need the new address before the next request.
    m_endpoints->SetRuns(m_uploads.get());
    // With the workers gone, both scores can be read while they are counted but not yet replayed.
    m_workers.reset();
    const RunRecording wolf = Stamped(Recorded()[0], "Wolf", Ticket(kWolfKey, "Wolf"));
    const int score = Verify(wolf)["score"];
    const RunRecording fox = Stamped(Recorded()[1], "Fox", Ticket(kFoxKey, "Fox"));
    EXPECT_EQ(Upload(kWolfKey, "Wolf", score, wolf.header.ticket, Bytes(wolf)).body, "success");
    EXPECT_EQ(Upload(kFoxKey, "Fox", 99999, fox.header.ticket, Bytes(fox)).body, "success");
    const auto before = m_storage->Ranking("1", 10);
    ASSERT_EQ(before.size(), 2u);
    EXPECT_FALSE(before[0].verified || before[1].verified);

    StartWorkers(Settings());
    const auto rows = Settled();
    ASSERT_EQ(rows.size(), 2u);
    // Fox uploaded last and so comes first in the listing.
    EXPECT_EQ(rows[0].state, RunState::Refused) << Listing();  // Fox's edited score
    EXPECT_EQ(rows[1].state, RunState::Ranked) << Listing();
    const auto after = m_storage->Ranking("1", 10);
    ASSERT_EQ(after.size(), 2u);
    // In this mode a refused replay does not take back a score that already counts. Fox stays on
    // top with 99999 and just never gets the verified mark.
    EXPECT_EQ(after[0].tag, "Fox");
    EXPECT_FALSE(after[0].verified);
    EXPECT_EQ(after[1].tag, "Wolf");
    EXPECT_TRUE(after[1].verified);
}

// Under "all" a score without a recording counts at once and keeps one run's row per stored
// score, whoever writes it; an install acts only for its own tag, and a first key binds one. A
// run's row the database refuses takes its score with it.
TEST_P(RunReplayTest, UnderRankingAllEachStoredScoreKeepsOneRowForItsOwnInstallOnly) {
    tsubaro::service::RunUploadSettings all;
    all.verifiedRanking = false;
    // No callback is given here, so an upload wakes nobody. The test drops its workers as well and
    // looks only at what the uploads store.
    m_uploads = std::make_unique<tsubaro::service::RunUploads>(*m_runs, all);
    m_endpoints->SetRuns(m_uploads.get());
    m_workers.reset();
    // Crane is registered without an install key, which leaves the tag open for the first key that
    // uploads a score for it.
    ASSERT_EQ(m_client
                  ->Post("set_player_tag.php", {{"oldPlayerTag", Enc("")},
                                                {"playerTag", Enc("Crane")},
                                                {"phrase", Enc(",Crane")}})
                  .body,
              "success");
    // The same form as Upload() sends, but with the installKey field missing. A tag that is bound
    // to a key must refuse it.
    const auto noKey = [&](const std::string& tag, int score) {
        const std::string s = std::to_string(score);
        return m_client->Post(
            "set_score.php",
            {{"score", Enc(s)}, {"playerTag", Enc(tag)}, {"phrase", Enc(s + "," + tag)}});
    };
    const std::string notBetter = "not stored: not better than the best of this season";
    EXPECT_EQ(Upload(kWolfKey, "Wolf", 300, "", "").body, "success");
    EXPECT_EQ(Upload(kFoxKey, "Wolf", 900, "", "").status, 403);
    EXPECT_EQ(noKey("Wolf", 900).status, 403);
    EXPECT_EQ(Upload(kWolfKey, "Wolf", 200, "", "").body, notBetter);
    // The tag is matched without regard to case, so this is Wolf's player and 400 beats the 300
    // from before. The run's row keeps the spelling it was sent with.
    EXPECT_EQ(Upload(kWolfKey, "WOLF", 400, "", "").body, "success");
    EXPECT_EQ(Upload(kWolfKey, "Nobody", 400, "", "").status, 400);
    EXPECT_EQ(Upload(kFoxKey, "Crane", 50, "", "").body, "success") << "its first key binds it";
    EXPECT_EQ(Upload(kWolfKey, "Crane", 60, "", "").status, 403);
    EXPECT_EQ(noKey("Crane", 70).status, 403);
    // With a ticket the upload goes through the run queue's own checks.
    EXPECT_EQ(Upload(kWolfKey, "Wolf", 500, Ticket(kWolfKey, "Wolf"), "").body, "success");
    // Makes the database itself refuse a run's row with the score 1313 and no other. Each database
    // needs its own way of writing the trigger, which is why RunSql takes two texts.
    RunSql(
        "CREATE FUNCTION unlucky() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.score = 1313 THEN RAISE EXCEPTION 'unlucky'; END IF; RETURN NEW; END $$; "
        "CREATE TRIGGER unlucky BEFORE INSERT ON runs FOR EACH ROW EXECUTE FUNCTION unlucky()",
        "CREATE TRIGGER unlucky BEFORE INSERT ON runs WHEN NEW.score = 1313 "
        "BEGIN SELECT RAISE(ABORT, 'unlucky'); END");
    EXPECT_EQ(Upload(kWolfKey, "Wolf", 1313, "", "").status, 500);

    std::vector<std::string> kept;
    for (const auto& row : m_runs->ListRuns(100)) {
        kept.push_back(row.tag + "=" + std::to_string(row.score));
        EXPECT_EQ(row.state, RunState::Unverified) << Listing();
        EXPECT_EQ(row.season, "1");
    }
    // Newest first, one row for each upload that counted. The 200 that was not better, the refused
    // keys, the unknown tag and the failed 1313 left nothing behind.
    EXPECT_EQ(kept, (std::vector<std::string>{"Wolf=500", "Crane=50", "WOLF=400", "Wolf=300"}));
    EXPECT_EQ(RankingTags(), (std::vector<std::string>{"Wolf=500", "Crane=50"}));
    // The stored rows themselves, not the reply that may lag them.
    std::vector<std::string> stored;
    for (const auto& row : m_storage->Ranking("1", 100))
        stored.push_back(row.tag + "=" + std::to_string(row.score));
    // Wolf stands at 500 and not at 1313, so the score was undone together with the row that could
    // not be written.
    EXPECT_EQ(stored, (std::vector<std::string>{"Wolf=500", "Crane=50"}));
}

TEST_P(RunReplayTest, OnlyAScoreUploadTakesABodyLargeEnoughForARecording) {
    // A megabyte goes (an hour of play records in some 200 KB); past its bound it is refused.
    const std::string hour(1000 * 1024, 'r'), tooLong(1200 * 1024, 'r');
    const Answer big = Upload(kWolfKey, "Wolf", 10, Ticket(kWolfKey, "Wolf"), hour);
    EXPECT_EQ(big.status, 200) << big.body;
    const Answer past = Upload(kWolfKey, "Wolf", 11, Ticket(kWolfKey, "Wolf"), tooLong);
    EXPECT_EQ(past.status, 400);
    EXPECT_EQ(past.body, "bad request: field too long");
    // Every other script keeps its small bound.
    const Answer tag = m_client->Post("set_player_tag.php", {{"oldPlayerTag", Enc("")},
                                                             {"playerTag", Enc("Crane")},
                                                             {"phrase", std::string(20000, 'p')}});
    EXPECT_EQ(tag.body, "bad request: body too large");
    const auto rows = Settled();
    // Only the upload within the bound left a row. The one past it was turned away before anything
    // was stored.
    ASSERT_EQ(rows.size(), 1u) << Listing();
    EXPECT_EQ(rows[0].state, RunState::Refused);  // its bytes are no recording
}

// TEST_P bodies do not run until their suite is instantiated with parameters. GetParam() then
// tells SetUp and RunSql which database to use.
TSUBARO_ON_EVERY_STORAGE(RunReplayTest);

}  // namespace
}  // namespace service_test
