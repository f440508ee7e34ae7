/*
 * Checks that a toggle's state, its graphics and its change callback stay in step when it is
 * clicked or set from code. Clicks go through the UI at window pixels, which Screen works out from
 * canvas points.
 */
#include <gtest/gtest.h>

#include "UIFixture.h"
#include "engine/ui/Toggle.h"

using namespace engine;

using ToggleTest = UIFixture;

TEST_F(ToggleTest, ClicksFlipItAndTheCheckMarkFollows) {
    auto* o = CentredBox("isVibration", {80, 80});
    auto* toggle = o->AddComponent<Toggle>();
    auto* check = CentredBox("check", {60, 60}, {}, o);
    toggle->graphic = check;
    std::vector<bool> seen;
    toggle->onValueChanged.Add([&](bool on) { seen.push_back(on); });

    // A new toggle starts on, so the first click turns it off.
    ui->Click(Screen({0, 0}));
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FALSE(check->activeSelf());
    // The toggle is already off here, so this call must add nothing to seen.
    toggle->SetIsOn(false);
    ui->Click(Screen({10, -10}));
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(check->activeSelf());
    EXPECT_EQ(seen, (std::vector<bool>{false, true})) << "setting the same state says nothing";

    // A silent change followed by a click on a non-interactable toggle: neither may reach the
    // callback, so seen keeps its two entries.
    toggle->SetIsOnWithoutNotify(false);
    toggle->interactable = false;
    ui->Click(Screen({0, 0}));
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(ToggleTest, AWordForEachStateShowsOneAtATime) {
    auto* o = CentredBox("Vibrate", {80, 80});
    auto* off = CentredBox("Off", {80, 80}, {}, o);
    auto* on = CentredBox("Checkmark", {80, 80}, {}, o);
    auto* toggle = o->AddComponent<Toggle>();
    toggle->graphic = on;
    toggle->offGraphic = off;
    // Starting with true, the state the toggle already has, checks that the graphics are brought
    // in line even when nothing changes.
    for (bool state : {true, false, true}) {
        toggle->SetIsOnWithoutNotify(state);
        EXPECT_EQ(on->activeSelf(), state);
        EXPECT_EQ(off->activeSelf(), !state);
    }
    ui->Click(Screen({0, 0}));
    EXPECT_FALSE(on->activeSelf());
    EXPECT_TRUE(off->activeSelf());
}
