#include "service/Admin.h"

#include <fmt/format.h>

#include <limits>

#include "engine/net/Cipher.h"
#include "service/Csv.h"
#include "service/TagCheck.h"
#include "service/TagKey.h"

namespace tsubaro::service {

void Admin::SetSeason(const std::string& season) {
    if (season.empty()) throw AdminError("the season needs a name (or none)");
    if (!engine::Cipher::IsValidUtf8(season)) throw AdminError("the season is not UTF-8");
    // The game takes no other reply for a season: it would keep its old one.
    if (season.size() > 32) throw AdminError("the season's name is longer than 32 bytes");
    std::string_view line = season;  // a line break at its end stays part of the name
    if (line.ends_with("\r\n"))
        line.remove_suffix(2);
    else if (line.ends_with('\n'))
        line.remove_suffix(1);
    for (char c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '<' || c == '>')
            throw AdminError("the season's name is one line with no control character, < or >");
    m_storage.SetValue(kCurrentSeasonKey, season);
}

void Admin::SetCredits(const std::string& text) {
    if (!engine::Cipher::IsValidUtf8(text)) throw AdminError("the credits are not UTF-8");
    m_storage.SetValue(kCreditsKey, text);
}

void Admin::SetAppUrl(const std::string& platform, const std::string& url) {
    if (platform != "android" && platform != "iOS" && !platform.empty()) {
        throw AdminError("platform is android, iOS or empty");
    }
    m_storage.SetValue(AppUrlKey(platform), url);
}

void Admin::SetSeasonImage(const std::string& jpeg) {
    if (jpeg.size() < 4 || static_cast<unsigned char>(jpeg[0]) != 0xFF ||
        static_cast<unsigned char>(jpeg[1]) != 0xD8 ||
        static_cast<unsigned char>(jpeg[2]) != 0xFF) {
        throw AdminError("the season image must be a JPEG file");
    }
    m_storage.SetValue(kSeasonImageKey, jpeg);
}

std::string Admin::SeasonOr(const std::string& season) {
    return season.empty() ? m_storage.GetValue(kCurrentSeasonKey).value_or("none") : season;
}

std::string Admin::ListRanking(const std::string& season) {
    std::string out;
    int rank = 0;
    for (const auto& row : m_storage.Ranking(SeasonOr(season), std::numeric_limits<int>::max())) {
        out += fmt::format("{:>4}. {}  -  {}  ({}, id {})\n", ++rank, row.tag, row.score, row.date,
                           row.id);
    }
    return out;
}

std::string Admin::ExportRankingCsv(const std::string& season) {
    const std::string s = SeasonOr(season);
    std::string out = CsvRecord({"rank", "season", "id", "score", "player_tag", "date"});
    int rank = 0;
    for (const auto& row : m_storage.Ranking(s, std::numeric_limits<int>::max())) {
        out += CsvRecord({std::to_string(++rank), s, std::to_string(row.id),
                          std::to_string(row.score), row.tag, row.date});
    }
    return out;
}

std::string Admin::ListVibrations() {
    std::string out;
    for (const auto& row : m_storage.Vibrations()) {
        out += fmt::format("{} {} duration={} isVibration={} action={} user={} date={}\n", row.id,
                           row.received, row.duration, row.isVibration, row.action, row.user,
                           row.date);
    }
    return out;
}

std::string Admin::ExportVibrationsCsv() {
    std::string out =
        CsvRecord({"id", "received", "duration", "isVibration", "action", "user", "date"});
    for (const auto& row : m_storage.Vibrations()) {
        out += CsvRecord({std::to_string(row.id), row.received, row.duration, row.isVibration,
                          row.action, row.user, row.date});
    }
    return out;
}

void Admin::RenameTag(const std::string& oldTag, const std::string& newTag) {
    const auto oldKey = TagKey(oldTag);
    const auto player = oldKey ? m_storage.FindPlayer(*oldKey) : std::nullopt;
    if (!player) throw AdminError("no player holds " + oldTag);
    if (auto refusal = CheckTag(newTag)) throw AdminError("refused: " + refusal->reason);
    const auto newKey = TagKey(newTag);
    if (!newKey) throw AdminError("the new tag is not UTF-8");
    if (newKey->empty()) throw AdminError("refused: invisible tag");
    switch (m_storage.RenamePlayer(player->id, newTag, *newKey)) {
        case TagWrite::Done:
            return;
        case TagWrite::Taken:
            throw AdminError("player tag already exists");
        case TagWrite::UnknownPlayer:
            throw AdminError("no player holds " + oldTag);
    }
}

void Admin::RemoveTag(const std::string& tag) {
    const auto key = TagKey(tag);
    const auto player = key ? m_storage.FindPlayer(*key) : std::nullopt;
    if (!player || !m_storage.RemovePlayer(player->id)) throw AdminError("no player holds " + tag);
}

int64_t Admin::RemoveVibrations(const std::string& before) {
    // Compared as text with `received`, so only the one layout may pass.
    const std::string_view layout = "0000-00-00 00:00:00";
    bool valid = before.size() == 10 || before.size() == layout.size();
    for (size_t i = 0; valid && i < before.size(); ++i) {
        valid = layout[i] == '0' ? before[i] >= '0' && before[i] <= '9' : before[i] == layout[i];
    }
    if (!before.empty() && !valid) {
        throw AdminError("not a UTC date YYYY-MM-DD or YYYY-MM-DD HH:MM:SS: " + before);
    }
    return m_storage.RemoveVibrations(before);
}

}  // namespace tsubaro::service
