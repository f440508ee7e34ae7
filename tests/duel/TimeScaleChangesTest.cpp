#include <gtest/gtest.h>

#include <limits>

#include "duel/TimeScaleChanges.h"

namespace {

using namespace Velmora::Tsubaro;

// Found by fuzz_schedule: a time scale past float range loaded as infinity, passed as a clean
// schedule, and was written back as null. Numbers that do not fit are now problems of the load.
TEST(TimeScaleChangesNumbers, NumbersOutOfRangeAreProblemsNotInfinities) {
    const char* finding = R"({
  "m_turnsLimit": 25,
  "m_changes": [
    { "m_turn": 0,  "m_blockPrm_turn": 5,  "m_blockProbability": 5,  "m_timeScales": 20, "m_timeScales": [1.4, 1.45, 1766666666666666666666666666666666666666666666666666666666666666666666666666665, 1.55, 1.6] }
  ]
})";
    const struct {
        const char* name;
        const char* json;
    } broken[] = {
        {"the fuzzer's input", finding},
        {"turn past int32", R"({"m_changes": [{"m_turn": 1e30, "m_timeScales": [1]}]})"},
        {"turns limit past int32",
         R"({"m_turnsLimit": 4294967296, "m_changes": [{"m_turn": 1, "m_timeScales": [1]}]})"},
        {"block probability past float",
         R"({"m_changes": [{"m_turn": 1, "m_blockProbability": 1e39, "m_timeScales": [1]}]})"},
    };
    for (const auto& b : broken) {
        const ScheduleLoad load = ParseTimeScaleChanges(b.json);
        EXPECT_FALSE(load.ok()) << b.name;
    }
    // What does fit still loads as it always did.
    const ScheduleLoad fits = ParseTimeScaleChanges(
        R"({"m_turnsLimit": 2147483647, "m_changes": [{"m_turn": -2147483648, "m_blockProbability": 5, "m_timeScales": [0.1, 10]}]})");
    ASSERT_TRUE(fits.ok()) << fits.problems[0];
    EXPECT_EQ(fits.asset.m_turnsLimit, 2147483647);
    EXPECT_EQ(fits.asset.m_changes[0].m_turn, -2147483648);
    EXPECT_TRUE(ParseTimeScaleChanges(fits.asset.ToJson()).ok());
}

TEST(TimeScaleChangesNumbers, AnInfiniteScaleBuiltInMemoryIsAProblem) {
    TimeScaleChanges schedule;
    schedule.m_changes.push_back({1, 0, {1.0f, std::numeric_limits<float>::infinity()}});
    ASSERT_EQ(schedule.Problems().size(), 1u);
    EXPECT_NE(schedule.Problems()[0].find("time scales run from 0.1 to 10"), std::string::npos)
        << schedule.Problems()[0];
}

}  // namespace
