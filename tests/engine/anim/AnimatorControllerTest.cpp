/*
 * Feeds AnimatorController::FromJson state values that no int can hold, or that are not numbers,
 * and expects an exception for each, then checks that the two ends of the int range and a
 * whole-valued float still load.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/anim/AnimatorController.h"

namespace {

using engine::AnimatorController;

// Found by fuzz_animation: a state value past int was cast to int, which is undefined.
TEST(AnimatorControllerLoad, StateValueOutsideIntIsRefused) {
    // The first number is too long for a 64-bit integer, so the JSON parser keeps it as a double;
    // 2147483648 is just one past the largest int.
    const char* refused[] = {
        R"({"states": [{"name": "Stand", "value": 22222222222222222222222222222222222222222222222222222222222222222222222222222222222222222222222222229}]})",
        R"({"states": [{"name": "Stand", "value": 2147483648}]})",
        R"({"states": [{"name": "Stand", "value": -1e300}]})",
        R"({"states": [{"name": "Stand", "value": "3"}]})",
    };
    for (const char* text : refused) {
        EXPECT_THROW(AnimatorController::FromJson(nlohmann::json::parse(text)), std::exception)
            << text;
    }
    const auto edge = AnimatorController::FromJson(nlohmann::json::parse(
        R"({"states": [{"name": "Low", "value": -2147483648}, {"name": "High", "value": 2147483647},
                       {"name": "Whole", "value": 4.0}]})"));
    // FindByValue answers with the state's place in the array.
    EXPECT_EQ(edge->FindByValue(-2147483648), 0);
    EXPECT_EQ(edge->FindByValue(2147483647), 1);
    EXPECT_EQ(edge->FindByValue(4), 2);
}

}  // namespace
