/*
 * Checks a trace writer by reading its file back: calls made before opening and after closing
 * leave no line, while the two between them come out as JSON objects, one to a row.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "TestWorld.h"
#include "framework/trace/RunTrace.h"

using Velmora_Utils::RunTrace;
using Traces = TestWorld;

TEST_F(Traces, LinesAreJsonWithFrameAndEventFirstAndNothingWhenClosed) {
    std::string path = testing::TempDir() + "/trace.jsonl";
    RunTrace::Line("before").Int("x", 1);  // closed: no file, no effect
    ASSERT_TRUE(RunTrace::Open(path));
    Frames(3);
    RunTrace::Line("result").Str("action", "Up\"Left\n").Bool("success", true).Float("bar", 0.25f);
    RunTrace::Line("score").Int("inc", 9).Int("total", 109);
    RunTrace::Close();
    RunTrace::Line("after").Int("x", 1);

    std::ifstream in(path);
    std::vector<nlohmann::json> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(nlohmann::json::parse(l));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["frame"], 3);
    EXPECT_EQ(lines[0]["ev"], "result");
    EXPECT_EQ(lines[0]["action"], "Up\"Left\n");
    EXPECT_EQ(lines[0]["bar"], 0.25);
    EXPECT_EQ(lines[1]["total"], 109);
    // Parsing loses the order of the keys, because nlohmann::json sorts them by default, so the
    // order is checked on the raw text.
    std::ifstream raw(path);
    std::string first;
    std::getline(raw, first);
    // Searching back from position 0 can match just there, so 0 means "starts with".
    EXPECT_EQ(first.rfind("{\"frame\":3,\"ev\":\"result\"", 0), 0u);
}
