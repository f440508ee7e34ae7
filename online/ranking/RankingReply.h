#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Tsubaro {

// One row of the global ranking as the web service sends it.
struct RankingRow {
    std::int32_t ID_RANKING = 0;
    std::int32_t SCORE = 0;
    std::string PLAYER_TAG;
    std::string DATE;
};

// The decrypted reply of "get_ranking.php": the rows in the service's order, or why none can be
// built. One bad piece spoils the whole reply, so the board never shows half a ranking.
struct RankingReply {
    std::vector<RankingRow> rows;
    std::string error;  // empty when the reply was read

    bool ok() const { return error.empty(); }

    // JSON objects separated by ";". Empty (or all-white-space) pieces are skipped; keys are
    // matched by exact name, other keys ignored, a missing key leaves its field at 0 or empty.
    // The integer fields must be JSON integers that fit 32 bits, the others JSON strings.
    // Reading stops after maxRows rows: the rest is neither read nor checked.
    static RankingReply Parse(std::string_view decrypted, std::size_t maxRows = kMaxRows);

    // The service sends its top 100; a longer list is more than a player scrolls through, and
    // each row is a scene object of its own.
    static constexpr std::size_t kMaxRows = 100;
    // The encrypted reply of kMaxRows rows with the longest tags is under 120 KiB; a larger
    // one is no ranking of ours and is refused before it is decrypted.
    static constexpr std::size_t kMaxReplyBytes = 256u << 10;
};

}  // namespace Velmora::Tsubaro
