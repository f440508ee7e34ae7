/*
 * Turns the decrypted ranking text into rows, one JSON object at a time. Parse cuts the text at
 * each ";" and checks every field of a piece before keeping its row. The first bad piece returns a
 * reply with an error and no rows, dropping those already read.
 */
#include "online/ranking/RankingReply.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace Velmora::Tsubaro {

namespace {

using nlohmann::json;

bool IsBlank(std::string_view piece) {
    // An empty piece counts as blank too, since nothing is found in it.
    return piece.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Reads an optional field; false when it is there with the wrong kind of value.
bool ReadInt(const json& object, const char* key, std::int32_t& out) {
    const auto it = object.find(key);
    // A missing key is no error: out keeps the default it came with.
    if (it == object.end()) return true;
    // Checked before converting: an out-of-range number must never be cast.
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        // 2147483647 passes and 2147483648 is refused. This branch must come before the signed
        // one, because is_number_integer is also true for unsigned values, and one above the
        // 64-bit signed range would change on conversion there.
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            return false;
        out = static_cast<std::int32_t>(value);
        return true;
    }
    if (it->is_number_integer()) {
        const auto value = it->get<std::int64_t>();
        if (value < std::numeric_limits<std::int32_t>::min() ||
            value > std::numeric_limits<std::int32_t>::max())
            return false;
        out = static_cast<std::int32_t>(value);
        return true;
    }
    // Reached by 12.0 and "12" alike: neither is a JSON integer.
    return false;
}

bool ReadString(const json& object, const char* key, std::string& out) {
    const auto it = object.find(key);
    if (it == object.end()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

std::string PieceError(std::size_t index, std::string_view what) {
    return "ranking piece " + std::to_string(index + 1) + " " + std::string(what);
}

}  // namespace

RankingReply RankingReply::Parse(std::string_view decrypted, std::size_t maxRows) {
    RankingReply reply;
    std::size_t index = 0;
    // The last piece sets begin to size() + 1, which ends the loop. Blank pieces advance index as
    // well, so in ";;x" the error names piece 3.
    for (std::size_t begin = 0; begin <= decrypted.size() && reply.rows.size() < maxRows; ++index) {
        std::size_t end = decrypted.find(';', begin);
        if (end == std::string_view::npos) end = decrypted.size();
        const std::string_view piece = decrypted.substr(begin, end - begin);
        // Moved on before the blank test, whose continue would otherwise read the same piece
        // forever.
        begin = end + 1;
        if (IsBlank(piece)) continue;

        // With exceptions off, malformed text gives a discarded value; "[1]" parses but fails the
        // object test.
        const json object = json::parse(piece, nullptr, /*allow_exceptions=*/false);
        if (object.is_discarded() || !object.is_object())
            return {{}, PieceError(index, "is not a JSON object")};
        RankingRow row;
        if (!ReadInt(object, "ID_RANKING", row.ID_RANKING))
            return {{}, PieceError(index, "has an ID_RANKING that is not a 32-bit integer")};
        if (!ReadInt(object, "SCORE", row.SCORE))
            return {{}, PieceError(index, "has a SCORE that is not a 32-bit integer")};
        if (!ReadString(object, "PLAYER_TAG", row.PLAYER_TAG))
            return {{}, PieceError(index, "has a PLAYER_TAG that is not a string")};
        if (!ReadString(object, "DATE", row.DATE))
            return {{}, PieceError(index, "has a DATE that is not a string")};
        reply.rows.push_back(std::move(row));
    }
    return reply;
}

}  // namespace Velmora::Tsubaro
