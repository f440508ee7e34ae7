/*
 * Plays whole duels with an automatic player and checks the finished run that the recorder keeps.
 * The fixture boots straight into the level; each test then steps the engine until LastRun is set,
 * and decodes its bytes to compare them with the live game. One test delivers the ticket during
 * the duel, the other after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestWorld.h"
#include "framework/recording/RunRecorder.h"
#include "scenes/Scenes.h"
#include "scenes/autoplay/Autoplayer.h"
#include "scenes/level/LevelAssets.h"

// What the score upload reads of a duel: the run's bytes and score once it is over, with the
// ticket that arrived after the level had started.
class RunRecorderDuel : public TestWorld {
protected:
    void SetUp() override {
        scenes::RegisterScenes(*eng);
        // The next scene has to be set before the first scene loads, as the boot reads it to
        // decide where to go.
        scenes::SetBootNextScene("GameLevel");
        eng->LoadSceneImmediate(scenes::FirstScene());
    }
    Velmora_Utils::RunRecorder& recorder() { return Velmora_Utils::RunRecorder::Of(*eng); }
};

TEST_F(RunRecorderDuel, AfterTheGameOverTheLastRunHoldsItsTicketScoreAndFrames) {
    tsubaro::Autoplayer player(*eng, tsubaro::Autoplayer::Mode::Human, 3);
    int framesInDuel = 0;
    // Ends as soon as a run is finished. The limit of 36000 steps, ten minutes at 60 per second,
    // turns a duel that never ends into a failure instead of a hang.
    for (int f = 0; f < 60 * 60 * 10 && !recorder().LastRun(); ++f) {
        // Counts the frames about to be stepped while recording, for comparison with the decoded
        // count. The ticket comes on the 30th, well after the header's start values were taken.
        if (recorder().recording() && ++framesInDuel == 30) recorder().SetTicket("ticket-9");
        // The player acts before the step, so that its input belongs to the frame being recorded.
        player.BeforeFrame();
        eng->Step(1.0f / 60);
    }
    ASSERT_TRUE(recorder().LastRun());
    const auto& run = *recorder().LastRun();
    EXPECT_TRUE(run.gameOver);
    EXPECT_EQ(run.score, tsubaro::LevelAssets::Get().currentScore.value);
    EXPECT_GT(run.score, 0);
    std::vector<Velmora_Utils::RunRecording> decoded;
    std::string error;
    ASSERT_TRUE(Velmora_Utils::DecodeRuns(run.bytes, decoded, error)) << error;
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0].header.ticket, "ticket-9");
    EXPECT_EQ(decoded[0].frameCount(), run.frames);
    EXPECT_EQ(decoded[0].frameCount(), framesInDuel);
    // The game over ended the recording: the game-over screen's frames are not the duel's.
    eng->StepFrames(120);
    EXPECT_FALSE(recorder().recording());
    EXPECT_EQ(recorder().LastRun()->frames, run.frames);
}

TEST_F(RunRecorderDuel, ATicketComingBackAfterAShortDuelStampsTheRunJustEndedOnce) {
    tsubaro::Autoplayer player(*eng, tsubaro::Autoplayer::Mode::Idle, 3);
    for (int f = 0; f < 60 * 60 * 5 && !recorder().LastRun(); ++f) {
        player.BeforeFrame();
        eng->Step(1.0f / 60);
    }
    ASSERT_TRUE(recorder().LastRun());
    // Decodes the bytes anew on each call, because a late ticket has to show up in the encoded run
    // itself. The "?" keeps a failed decode from passing as a ticket.
    auto ticketOf = [this] {
        std::vector<Velmora_Utils::RunRecording> decoded;
        std::string error;
        EXPECT_TRUE(Velmora_Utils::DecodeRuns(recorder().LastRun()->bytes, decoded, error));
        return decoded.empty() ? std::string("?") : decoded[0].header.ticket;
    };
    EXPECT_EQ(ticketOf(), "");
    recorder().SetTicket("late-1");
    EXPECT_EQ(ticketOf(), "late-1");
    // The run is already stamped, so a second ticket must leave it alone.
    recorder().SetTicket("another");
    EXPECT_EQ(ticketOf(), "late-1");
}
