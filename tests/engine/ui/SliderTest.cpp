/*
 * Checks that a slider keeps its value within its limits, reports real changes only, and follows
 * the pointer. The fixture collects the reported values in seen, and the tests compare that list
 * with the value read back after each step. The fill box is watched too, since its right anchor
 * shows the value as a share of the range.
 */
#include <gtest/gtest.h>

#include "UIFixture.h"
#include "engine/ui/Slider.h"

using namespace engine;

namespace {
struct SliderTest : UIFixture {
    SliderTest() {
        auto* o = CentredBox("vol_ost", {400, 40});
        slider = o->AddComponent<Slider>();
        fill = Box("fill", o, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0})->GetComponent<UIRect>();
        slider->fillRect = fill;
        slider->onValueChanged.Add([this](float v) { seen.push_back(v); });
    }
    Slider* slider = nullptr;
    UIRect* fill = nullptr;
    std::vector<float> seen;
};
using Values = std::vector<float>;
}  // namespace

TEST_F(SliderTest, ValuesAreClampedAndReportedOnlyWhenTheyChange) {
    struct Case {
        const char* what;
        float min, max;
        bool whole;
        Values sets, values, reported;
    };
    // In the clamping case 2 and 3 both become 1, and -1 and -0.5 both become 0, so four calls
    // make two reports. With whole numbers 3.4 and 3.2 both round to 3, which is reported once.
    const Case cases[] = {
        {"within range", 0, 1, false, {0.5f, 0.25f}, {0.5f, 0.25f}, {0.5f, 0.25f}},
        {"same value twice", 0, 1, false, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f}},
        {"clamped at both ends", 0, 1, false, {2, 3, -1, -0.5f}, {1, 1, 0, 0}, {1, 0}},
        {"whole numbers round", 0, 10, true, {3.4f, 3.2f, 7.6f}, {3, 3, 8}, {3, 8}},
        {"starting at the minimum, below it is no change",
         200,
         3000,
         false,
         {0, 1600},
         {200, 1600},
         {1600}},
    };
    for (const Case& c : cases) {
        slider->SetWholeNumbers(c.whole);
        slider->SetMinValue(c.min);
        slider->SetMaxValue(c.max);
        // Set after both limits, as the value is held within them. Clearing seen afterwards drops
        // reports caused by the change of range.
        slider->SetValueWithoutNotify(c.min);
        seen.clear();
        Values values;
        for (float v : c.sets) {
            slider->SetValue(v);
            values.push_back(slider->value());
        }
        EXPECT_EQ(values, c.values) << c.what;
        EXPECT_EQ(seen, c.reported) << c.what;
    }
}

TEST_F(SliderTest, NarrowingTheRangeMovesTheValueAndSaysSo) {
    slider->SetMaxValue(10);
    slider->SetValue(8);
    seen.clear();
    slider->SetMaxValue(5);
    EXPECT_EQ(slider->value(), 5);
    EXPECT_EQ(seen, (Values{5}));
    slider->SetValueWithoutNotify(2);
    EXPECT_EQ(seen, (Values{5}));
    EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.4f);
}

TEST_F(SliderTest, PressingAndDraggingFollowTheBoxAndTheFillFollowsTheValue) {
    // The box covers x -200 to 200, so a press at -100 gives (-100 + 200) / 400 = 0.25. The later
    // move to 900 is held at 1.
    ui->PointerDown(Screen({-100, 0}));
    EXPECT_FLOAT_EQ(slider->value(), 0.25f);
    EXPECT_EQ(fill->anchorMax(), (Vec2{0.25f, 1}));
    ui->PointerMove(Screen({100, 0}));
    ui->PointerMove(Screen({900, 50}));  // past the end, off the box
    ui->PointerUp(Screen({900, 50}));
    EXPECT_EQ(seen, (Values{0.25f, 0.75f, 1}));
    EXPECT_EQ(fill->size().x, 400);

    slider->interactable = false;
    // At the left end this click would set 0 if the slider still took input.
    ui->Click(Screen({-200, 0}));
    EXPECT_EQ(slider->value(), 1);
}
