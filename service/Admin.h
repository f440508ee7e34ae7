#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "service/RunStore.h"
#include "service/Storage.h"

namespace tsubaro::service {

class AdminError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The operator's commands, on the same storage and rules as the endpoints. Refusals throw
// AdminError with a message for the operator.
class Admin {
public:
    explicit Admin(Storage& storage) : m_storage(storage) {}

    void SetSeason(const std::string& season);  // "none" closes the ranking
    void SetCredits(const std::string& text);
    void SetAppUrl(const std::string& platform, const std::string& url);
    void SetSeasonImage(const std::string& jpeg);

    // Current season when `season` is empty.
    std::string ListRanking(const std::string& season);
    std::string ExportRankingCsv(const std::string& season);
    std::string ListVibrations();
    std::string ExportVibrationsCsv();

    void RenameTag(const std::string& oldTag, const std::string& newTag);
    void RemoveTag(const std::string& tag);
    // Unbinds the tag from the install that holds it (a player who lost that install): the next
    // game that sends a key for the tag binds it.
    void ReleaseKey(const std::string& tag);
    // The vibration rows received before `before` (UTC "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS"), or
    // all when it is empty. Returns how many went.
    int64_t RemoveVibrations(const std::string& before);

    // The uploaded runs, newest first: state, tag, score, and why each refused one was.
    static std::string ListRuns(RunStore& runs, int limit);

private:
    std::string SeasonOr(const std::string& season);

    Storage& m_storage;
};

// A file to publish (the credits, the season image): a regular file that everyone may read,
// so that one the system keeps private (/etc/shadow, a key) is never served by mistake. Reads
// at most `limit` + 1 bytes: enough for the caller to tell that it is too large.
std::string ReadPublishedFile(const std::string& file, size_t limit = 16u << 20);

}  // namespace tsubaro::service
