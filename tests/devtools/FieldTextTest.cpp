/*
 * Tables of texts and expected results for the two parsers behind the editor's number fields. Each
 * returns an empty optional when the text as a whole is not a number it accepts, so no number is
 * salvaged from the front of a bad text.
 */
#include <gtest/gtest.h>

#include <optional>

#include "devtools/FieldText.h"

using Velmora::Tsubaro::ParseDecimalField;
using Velmora::Tsubaro::ParseWholeField;

TEST(FieldText, DecimalsReadWholeWithEitherSeparator) {
    // An empty value means the text must be refused. Exponents, hex, nan and inf are refused
    // although the standard float parsers take them.
    struct Case {
        const char* text;
        std::optional<float> value;
    } cases[] = {
        {"1.25", 1.25f}, {"1,25", 1.25f}, {"12.5", 12.5f}, {"30", 30.0f},  {" 0.2 ", 0.2f},
        {".5", 0.5f},    {"2.", 2.0f},    {"-0", 0.0f},    {"+1.5", 1.5f}, {"", {}},
        {" ", {}},       {"1.2.3", {}},   {"1,2.3", {}},   {"1e3", {}},    {"nan", {}},
        {"inf", {}},     {"0x1p3", {}},   {"1.2x", {}},    {"--1", {}},    {"1e400", {}},
        {".", {}},       {"-", {}},       {"1 2", {}},
    };
    // Compares the optionals, so a refused text differs from a parsed zero. Negative zero equals
    // 0.0f, so either sign passes for "-0".
    for (const Case& c : cases) EXPECT_EQ(ParseDecimalField(c.text), c.value) << c.text;
}

TEST(FieldText, WholeNumbersReadWholeWithinRange) {
    // The last rows sit at the edges of 32 bits: 2147483648 is one past the largest value and is
    // refused, while -2147483648 is the smallest and is read.
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    } cases[] = {
        {"25", 25},
        {" 5 ", 5},
        {"-1", -1},
        {"+7", 7},
        {"", {}},
        {"2.0", {}},
        {"1,0", {}},
        {"0x10", {}},
        {"2147483648", {}},
        {"12a", {}},
        {"-2147483648", -2147483647 - 1},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseWholeField(c.text), c.value) << c.text;
}
