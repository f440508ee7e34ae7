#include <benchmark/benchmark.h>

#include <string>

#include "online/ranking/RankingReply.h"
#include "online/tags/TagFilter.h"

namespace {

using Velmora::Tsubaro::RankingReply;
using Velmora::Tsubaro::TagFilter;

// A clean tag is the dearest: it goes through every offensive entry. The service runs this
// once per tag request.
void BM_TagFilterCleanTag(benchmark::State& state) {
    const TagFilter& filter = TagFilter::Standard();
    for (auto _ : state) benchmark::DoNotOptimize(filter.Check("Hanzo of the Iga 77"));
}
BENCHMARK(BM_TagFilterCleanTag);

// An allowed word stops the check before the offensive search.
void BM_TagFilterAllowedWord(benchmark::State& state) {
    const TagFilter& filter = TagFilter::Standard();
    for (auto _ : state) benchmark::DoNotOptimize(filter.Check("Silent Wolf"));
}
BENCHMARK(BM_TagFilterAllowedWord);

// A full global ranking of 100 rows, as the board reads it after decryption.
void BM_RankingReplyOf100Rows(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "{\"ID_RANKING\":" + std::to_string(i) + ",\"SCORE\":" + std::to_string(5000 - i) +
                ",\"PLAYER_TAG\":\"Player " + std::to_string(i) +
                "\",\"DATE\":\"2026-12-24 12:00:00\"};";
    for (auto _ : state) benchmark::DoNotOptimize(RankingReply::Parse(text));
}
BENCHMARK(BM_RankingReplyOf100Rows);

}  // namespace
