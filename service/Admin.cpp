/*
 * Carries out the operator's commands on the same storage that the endpoints read. The setters
 * check their input and throw AdminError before they call SetValue, so a refused command leaves
 * the stored value as it was. Commands about a tag first fold it with TagKey, look the player up
 * by tag and key, and then act on the player's id. The listings pass stored text through Printable
 * for the terminal, while the CSV exports hand the raw fields to CsvRecord, which does its own
 * quoting.
 */
#include "service/Admin.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <fstream>
#include <limits>
#include <string_view>

#include "engine/net/Cipher.h"
#include "engine/net/HttpWorker.h"
#include "online/credits/CreditsBound.h"
#include "service/Csv.h"
#include "service/JpegCheck.h"
#include "service/TagCheck.h"
#include "service/TagKey.h"

namespace tsubaro::service {

namespace {

// Stored rows hold whatever a client sent: a listing shows their control characters (C0, DEL,
// C1, the bidirectional overrides) and stray bytes as escapes, so none reaches the terminal.
std::string Printable(std::string_view text) {
    std::string out;
    size_t at = 0;
    // Each turn takes one whole UTF-8 sequence or, where that is broken, a single byte, so `at`
    // moves forward every time.
    while (at < text.size()) {
        const auto c = static_cast<unsigned char>(text[at]);
        // The lead byte gives the length: 0x41 gives 1, 0xC3 gives 2 and 0xE2 gives 3. A stray
        // continuation byte such as 0x80 falls through to 4 and is caught by the check below.
        size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
        const std::string_view one = text.substr(at, length);
        // substr stops at the end of the text, so a sequence that is cut off there shows as a
        // wrong size. Only the one bad byte is escaped, and a valid character right behind it is
        // still shown as itself.
        if (c >= 0x80 && (one.size() != length || !engine::Cipher::IsValidUtf8(one))) {
            out += fmt::format("\\x{:02X}", c);
            ++at;
            continue;
        }
        char32_t point = c;
        if (length > 1) {
            // The mask keeps the payload bits of the lead byte. The bytes E2 80 AE give 0xE2 &
            // 0x0F = 2, then 0x80, then 0x202E: a bidirectional override, which comes out as an
            // escape.
            point = c & (0x7F >> length);
            for (size_t i = 1; i < length; ++i) point = (point << 6) | (one[i] & 0x3F);
        }
        const bool control = point < 0x20 || (point >= 0x7F && point <= 0x9F) ||
                             (point >= 0x202A && point <= 0x202E) ||
                             (point >= 0x2066 && point <= 0x2069);
        // A backslash is doubled, so that a tag which really contains the characters \x1B cannot
        // be taken for an escaped control byte.
        if (point == '\\')
            out += "\\\\";
        else if (control)
            out += point < 0x80 ? fmt::format("\\x{:02X}", static_cast<unsigned>(point))
                                : fmt::format("\\u{:04X}", static_cast<unsigned>(point));
        else
            out += one;
        at += length;
    }
    return out;
}

}  // namespace

void Admin::SetSeason(const std::string& season) {
    // An empty argument means the current season in SeasonOr, so a season with an empty name could
    // not be asked for.
    if (season.empty()) throw AdminError("the season needs a name (or none)");
    if (!engine::Cipher::IsValidUtf8(season)) throw AdminError("the season is not UTF-8");
    // The game takes no other reply for a season: it would keep its old one.
    if (season.size() > 32) throw AdminError("the season's name is longer than 32 bytes");
    std::string_view line = season;  // a line break at its end stays part of the name
    // At most one line break is set aside. A name that ends in two still has the first one in
    // `line`, and the loop below refuses it. What gets stored is `season`, unchanged.
    if (line.ends_with("\r\n"))
        line.remove_suffix(2);
    else if (line.ends_with('\n'))
        line.remove_suffix(1);
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would count
    // as control characters, so no accented name could pass.
    for (char c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '<' || c == '>')
            throw AdminError("the season's name is one line with no control character, < or >");
    m_storage.SetValue(kCurrentSeasonKey, season);
}

void Admin::SetCredits(const std::string& text) {
    using Velmora::Tsubaro::kCreditsMaxBytes, Velmora::Tsubaro::kCreditsMaxLines;
    if (!engine::Cipher::IsValidUtf8(text)) throw AdminError("refused: the credits are not UTF-8");
    // Line feed, carriage return and tab are the layout of an ordinary text file; the other
    // control bytes point to a binary one.
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\n' && c != '\r' && c != '\t') || u == 0x7F)
            throw AdminError(fmt::format(
                "refused: the credits hold the control character 0x{:02X}: not a text file", u));
    }
    // Past the game's layout bound the player would see a cut text.
    if (Velmora::Tsubaro::BoundCredits(text) != text)
        throw AdminError(fmt::format(
            "refused: the credits are {} bytes; the game shows at most {} bytes and {} lines",
            text.size(), kCreditsMaxBytes, kCreditsMaxLines));
    // BoundCredits gave the text back unchanged, so the game can show all of what is stored here.
    m_storage.SetValue(kCreditsKey, text);
}

void Admin::SetAppUrl(const std::string& platform, const std::string& url) {
    if (platform != "android" && platform != "iOS" && !platform.empty()) {
        throw AdminError("platform is android, iOS or empty");
    }
    // The empty platform has a key of its own: it is the one that the endpoint looks up when a
    // request names no platform.
    m_storage.SetValue(AppUrlKey(platform), url);
}

void Admin::SetSeasonImage(const std::string& jpeg) {
    // The game's bounds on the reply and on the picture it decodes.
    constexpr engine::HttpLimits kGame;
    // Both limits are the defaults of HttpLimits, so this check moves along when they change. The
    // size comes first, and an oversized input is refused without being parsed.
    if (jpeg.size() > kGame.maxBodyBytes)
        throw AdminError(fmt::format("refused: the season image is {} bytes; the game reads {}",
                                     jpeg.size(), kGame.maxBodyBytes));
    if (auto refusal = JpegRefusal(jpeg, kGame.maxImageSide))
        throw AdminError("refused: the season image: " + *refusal);
    m_storage.SetValue(kSeasonImageKey, jpeg);
}

std::string Admin::SeasonOr(const std::string& season) {
    // An unset season reads as "none", the same fallback as in Endpoints::Season, so that the
    // listings and the endpoints agree.
    return season.empty() ? m_storage.GetValue(kCurrentSeasonKey).value_or("none") : season;
}

std::string Admin::ListRanking(const std::string& season) {
    std::string out;
    int rank = 0;
    // The largest int asks for the whole season. Ranks are counted in the order of the rows, so
    // two equal scores at the top are listed as 1 and 2.
    for (const auto& row : m_storage.Ranking(SeasonOr(season), std::numeric_limits<int>::max())) {
        out +=
            fmt::format("{:>4}. {}  -  {}  ({}, id {}){}\n", ++rank, Printable(row.tag), row.score,
                        Printable(row.date), row.id, row.verified ? "  verified" : "");
    }
    return out;
}

std::string Admin::ListRuns(RunStore& runs, int limit) {
    std::string out;
    for (const RunRow& row : runs.ListRuns(limit)) {
        out += fmt::format("{} {} {:<10} {}  -  {}  (season {}, tries {})", row.id, row.uploaded,
                           RunStateName(row.state), Printable(row.tag), row.score,
                           Printable(row.season), row.attempts);
        // Printable turns a line break inside these texts into \x0A, which keeps each run on one
        // line.
        if (!row.reason.empty()) out += "  reason: " + Printable(row.reason);
        if (!row.flagged.empty()) out += "  flagged: " + Printable(row.flagged);
        out += '\n';
    }
    return out;
}

std::string Admin::ExportRankingCsv(const std::string& season) {
    // Resolved once for both the query and the season column: if the season changes during the
    // export, the rows still carry the name they were read under.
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
        // Everything but the numeric id is text, the duration and the dates included, so all of it
        // goes through Printable.
        out += fmt::format("{} {} duration={} isVibration={} action={} user={} date={}\n", row.id,
                           Printable(row.received), Printable(row.duration),
                           Printable(row.isVibration), Printable(row.action), Printable(row.user),
                           Printable(row.date));
    }
    return out;
}

std::string Admin::ExportVibrationsCsv() {
    // The header and the records below name the columns by hand in the same order; a new column
    // has to go into both at the same place.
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
    // A tag that has no key is not UTF-8, so no player is looked up for it and it is reported like
    // an unknown one.
    const auto player = oldKey ? m_storage.FindPlayer(oldTag, *oldKey) : std::nullopt;
    if (!player) throw AdminError("no player holds " + oldTag);
    // These are the rules that SetPlayerTag applies to a player's own choice: CheckTag first, then
    // a key that exists and is not empty.
    if (auto refusal = CheckTag(newTag)) throw AdminError("refused: " + refusal->reason);
    const auto newKey = TagKey(newTag);
    if (!newKey) throw AdminError("the new tag is not UTF-8");
    if (newKey->empty()) throw AdminError("refused: invisible tag");
    // The look-up above does not settle the outcome. The new tag can be taken, or the player
    // removed, before the rename runs, so both results are handled here.
    switch (m_storage.RenamePlayer(player->id, newTag, *newKey)) {
        case TagWrite::Done:
            return;
        case TagWrite::Taken:
            throw AdminError("player tag already exists");
        case TagWrite::UnknownPlayer:
            throw AdminError("no player holds " + oldTag);
    }
}

std::string ReadPublishedFile(const std::string& file, size_t limit) {
    struct stat st {};
    // stat follows a symbolic link, so the type and the mode tested below are those of the file it
    // leads to.
    if (::stat(file.c_str(), &st) != 0) throw AdminError("cannot read " + file);
    if (!S_ISREG(st.st_mode)) throw AdminError("refused: " + file + " is not a regular file");
    // S_IROTH is the read bit for others: mode 0644 passes and 0640 is refused.
    if ((st.st_mode & S_IROTH) == 0)
        throw AdminError("refused: " + file +
                         " is not readable by everyone, so it is not meant to be published "
                         "(chmod o+r, or give it on stdin as -)");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw AdminError("cannot read " + file);
    std::string bytes(limit + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer leaves the stream failed, which is expected here. gcount
    // still tells how many bytes came, and the resize cuts off the zero padding; with a limit of
    // 10, a file of 4 bytes gives 4 and one of 50 gives 11.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

void Admin::RemoveTag(const std::string& tag) {
    const auto key = TagKey(tag);
    const auto player = key ? m_storage.FindPlayer(tag, *key) : std::nullopt;
    // A tag without a key, an unknown tag and a player removed since the look-up all end in the
    // same message. The order of the test keeps an empty `player` from being read.
    if (!player || !m_storage.RemovePlayer(player->id)) throw AdminError("no player holds " + tag);
}

void Admin::ReleaseKey(const std::string& tag) {
    const auto key = TagKey(tag);
    const auto player = key ? m_storage.FindPlayer(tag, *key) : std::nullopt;
    if (!player) throw AdminError("no player holds " + tag);
    // A false result means that the player exists but has no key bound, which is worth telling
    // apart from an unknown tag.
    if (!m_storage.ReleaseInstallKey(player->id))
        throw AdminError(player->tag + " is bound to no install: nothing to release");
}

int64_t Admin::RemoveVibrations(const std::string& before) {
    // Compared as text with `received`, so only the one layout may pass.
    const std::string_view layout = "0000-00-00 00:00:00";
    // The layout's first ten characters are the date alone, so one pattern serves both lengths.
    // Testing the length first also keeps layout[i] within its text.
    bool valid = before.size() == 10 || before.size() == layout.size();
    for (size_t i = 0; valid && i < before.size(); ++i) {
        // A '0' in the layout stands for any digit, and every other character must match exactly:
        // a slash at index 4 fails against '-'.
        valid = layout[i] == '0' ? before[i] >= '0' && before[i] <= '9' : before[i] == layout[i];
    }
    // The empty text fails the length test too, but it is let through because it stands for all
    // rows.
    if (!before.empty() && !valid) {
        throw AdminError("not a UTC date YYYY-MM-DD or YYYY-MM-DD HH:MM:SS: " + before);
    }
    // A bare date is a prefix of each time on that day and sorts before it, so the rows received
    // on the day itself stay.
    return m_storage.RemoveVibrations(before);
}

}  // namespace tsubaro::service
