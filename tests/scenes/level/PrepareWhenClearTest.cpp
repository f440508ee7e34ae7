/*
 * Checks that a request to deal waits until every listed action is hidden, is answered once
 * however often it was repeated, and is dropped when no lives are left.
 */
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "scenes/level/PrepareWhenClear.h"

using PrepareWhenClear = TestWorld;

TEST_F(PrepareWhenClear, DealsAgainOnlyOnceEveryActionIsHiddenAndNeverWithoutLives) {
    Velmora_Utils::Variables::IntVariable lives{2};
    auto* shaking = Make("FailedAction");
    auto* other = Make("OtherAction");
    other->SetActive(false);
    auto* glue = Make("Wiring")->AddComponent<tsubaro::PrepareWhenClear>();
    glue->m_actions = {shaking, other};
    glue->m_lives = &lives;
    int prepared = 0;
    glue->m_prepare.Add([&] { ++prepared; });

    glue->ReadyAgain();
    glue->ReadyAgain();  // a second request while waiting is the same request
    Frames(30);
    EXPECT_EQ(prepared, 0) << "the failed action is still shown";
    // The other action was hidden from the start, so this clears the last obstacle and the next
    // frame deals.
    shaking->SetActive(false);
    Frames(1);
    EXPECT_EQ(prepared, 1);
    Frames(10);
    EXPECT_EQ(prepared, 1);

    lives.value = 0;
    glue->ReadyAgain();
    Frames(5);
    EXPECT_EQ(prepared, 1) << "no deal once the ninja is down";
}
