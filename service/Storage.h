#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tsubaro::service {

// An install key as the service keeps it: a random salt of its own and the SHA-256 of the salt
// followed by the key's text. Raw bytes.
struct KeyHash {
    std::string salt, hash;
};

struct Player {
    int64_t id = 0;
    std::string tag;
    // The install the tag belongs to; none for a tag registered by a game that sent no key.
    std::optional<KeyHash> installKey;
};

struct RankingEntry {
    int64_t id = 0;  // the row's identifier, sent as ID_RANKING
    int32_t score = 0;
    std::string tag;
    std::string date;       // UTC, "YYYY-MM-DD HH:MM:SS"
    bool verified = false;  // ranked from a replay that agreed
};

// A row found in a season's ranking, with its place in the whole season (1: the best).
struct PlacedEntry {
    int64_t place = 0;
    RankingEntry entry;
};

struct VibrationRow {
    int64_t id = 0;
    std::string received;  // UTC, when the service stored it
    std::string duration, isVibration, action, user, date;
};

// Bounds on the stored vibration rows: those received in the last 24 hours, and all of them. A
// row's bytes are its five fields'.
struct VibrationCaps {
    int64_t dayRows = 2000, dayBytes = int64_t{20} << 20;
    int64_t totalRows = 20000, totalBytes = int64_t{200} << 20;
};

enum class TagWrite { Done, Taken, UnknownPlayer };

// What a submit by tag came to; `season` is the season it was judged in ("none" when closed).
// OtherInstall: the player is bound to another install key (or to one the request did not
// send). Unbound: a key came for a player bound to none; it must be bound first.
enum class ScoreWrite { Stored, NotBetter, UnknownPlayer, NoSeason, OtherInstall, Unbound };
struct ScoreOutcome {
    ScoreWrite result = ScoreWrite::UnknownPlayer;
    std::string season;
    bool runKept = false;  // the run's row was kept with the score, in its commit
    int64_t playerId = 0;  // when the player was found (SubmitScoreAs)
};

// A score submit as the endpoint hands it over. `installKey`: the key the request carried (none
// from a game before keys). `keepRun`: the score counts at once and its upload carries neither
// ticket nor recording; a storage that can keeps the run's row in the score's commit.
struct ScoreSubmit {
    std::string tag, tagKey;
    int32_t score = 0;
    std::optional<std::string> installKey;
    bool keepRun = false;
};

// The database failed (not a rule refusing a request): the endpoint answers 500.
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Everything the endpoints keep. Every write returns only once it is durable. One implementation
// per database; the endpoints and the admin commands see only this.
class Storage {
public:
    virtual ~Storage() = default;

    // How many migrations the database has had.
    virtual int SchemaVersion() = 0;

    // Plain values: the current season, the credits, the store addresses, the season image.
    virtual std::optional<std::string> GetValue(const std::string& key) = 0;
    virtual void SetValue(const std::string& key, const std::string& value) = 0;
    virtual void EraseValue(const std::string& key) = 0;

    // What the migrations at opening did that the operator should read (re-keyed tags).
    const std::vector<std::string>& MigrationNotes() const { return m_migrationNotes; }

    // Tags are unique on `tagKey` (the canonical form), and on the exact tag; the database
    // enforces both. The player holding exactly `tag`, else the one under `tagKey`: a player
    // whose key took a suffix in a migration is found by its tag.
    virtual std::optional<Player> FindPlayer(const std::string& tag, const std::string& tagKey) = 0;
    // Registers the tag, bound to `installKey` when there is one.
    virtual TagWrite AddPlayer(const std::string& tag, const std::string& tagKey,
                               const std::optional<KeyHash>& installKey) = 0;
    TagWrite AddPlayer(const std::string& tag, const std::string& tagKey) {
        return AddPlayer(tag, tagKey, std::nullopt);
    }
    // Renames in place: the player's scores follow it.
    virtual TagWrite RenamePlayer(int64_t playerId, const std::string& tag,
                                  const std::string& tagKey) = 0;
    virtual bool RemovePlayer(int64_t playerId) = 0;
    // Binds an unbound player to `installKey`; a bound one keeps its key. The key the player is
    // bound to afterwards, whoever bound it; none when there is no such player.
    virtual std::optional<KeyHash> BindInstallKey(int64_t playerId, const KeyHash& installKey) = 0;
    // Unbinds the player: the next key that comes for it binds it. True when it was bound.
    virtual bool ReleaseInstallKey(int64_t playerId) = 0;

    // Keeps the best per player and season; a tie keeps the earlier. True when stored.
    virtual bool SubmitScore(int64_t playerId, const std::string& season, int32_t score) = 0;
    // The player as FindPlayer finds it, the current season (the kCurrentSeasonKey value, "none"
    // when absent or closed), and SubmitScore's write, as one step.
    virtual ScoreOutcome SubmitScoreByTag(const std::string& tag, const std::string& tagKey,
                                          int32_t score) = 0;
    // The player as FindPlayer finds it, whether the install may act for it (the key it is bound
    // to, or none sent for a player bound to none), then SubmitScoreByTag. Refuses without
    // writing; binding is the caller's. This one looks up first; a database may do it all in
    // its commit.
    virtual ScoreOutcome SubmitScoreAs(const ScoreSubmit& submit);
    // Best first; equal scores in the order they were reached.
    virtual std::vector<RankingEntry> Ranking(const std::string& season, int limit) = 0;
    // The rows of a season whose tag key holds `keyPart`, in the ranking's order, at most
    // `limit`. Reads the whole season once, whatever the limit.
    virtual std::vector<PlacedEntry> FindInRanking(const std::string& season,
                                                   const std::string& keyPart, int limit) = 0;
    // The seasons that hold scores, by name, at most `limit`; a look-up per season, not a scan.
    virtual std::vector<std::string> ScoredSeasons(int limit) = 0;

    // Stores the row unless it would take the rows received at or after `dayStart` (UTC text, as
    // `received`), or all rows, past a cap; the check and the insert are one step for every
    // process on the database. True when stored.
    virtual bool AddVibration(const VibrationRow& row, const VibrationCaps& caps,
                              const std::string& dayStart) = 0;
    // Removes the rows received before `before` (UTC text), or all when it is empty. Returns how
    // many went.
    virtual int64_t RemoveVibrations(const std::string& before) = 0;
    virtual std::vector<VibrationRow> Vibrations() = 0;

protected:
    std::vector<std::string> m_migrationNotes;
};

// Keys of the plain values.
inline constexpr const char* kCurrentSeasonKey = "current_season";
inline constexpr const char* kCreditsKey = "credits";
inline constexpr const char* kSeasonImageKey = "season_image";
// The store page that get_app_url.php names until the admin sets one for the platform.
inline constexpr const char* kDefaultAppUrl =
    "https://play.google.com/store/apps/details?id=com.velmora.tsubaro";
inline std::string AppUrlKey(const std::string& platform) {
    return "app_url:" + platform;
}

}  // namespace tsubaro::service
