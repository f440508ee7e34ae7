/*
 * Holds what does not depend on the kind of database: the order in which an upload is checked, the
 * names under which run states are stored, and the choice of a store from the database setting.
 */
#include "service/RunStore.h"

#include <array>
#include <utility>

#include "service/OpenStorage.h"
#include "service/PostgresRunStore.h"
#include "service/SqliteRunStore.h"

namespace tsubaro::service {

namespace {
constexpr std::array<std::pair<RunState, const char*>, 6> kNames = {{
    {RunState::Queued, "queued"},
    {RunState::Running, "running"},
    {RunState::Ranked, "ranked"},
    {RunState::Agreed, "agreed"},
    {RunState::Refused, "refused"},
    {RunState::Unverified, "unverified"},
}};
}  // namespace

RunAdmitted AdmitRun(const RunUpload& upload, bool duplicate, bool ticketIssued,
                     const std::function<bool()>& notBetter, const std::function<int()>& waiting) {
    // The first check that fails decides, so a repeated recording is reported as a duplicate even
    // when its ticket is bad too.
    if (upload.recording.empty()) return {RunAdmission::Stored, "no recording came with it"};
    if (duplicate) return {RunAdmission::Duplicate, "the same recording was uploaded before"};
    if (!ticketIssued)
        return {RunAdmission::BadTicket,
                upload.ticket.empty()
                    ? "no run ticket came with it"
                    : "its run ticket is unknown, used, expired or another tag's"};
    // A score that counted at upload skips this check, since it could be compared with itself and
    // found not better.
    if (!upload.rankedAtUpload && notBetter())
        return {RunAdmission::NotBetter, "not better than the tag's ranked best of the season"};
    // The count is taken before this upload has a row: with 3 waiting it becomes the fourth, with
    // 4 it is refused.
    if (waiting() >= kRunsWaitingPerPlayer)
        return {RunAdmission::Busy, "too many of the tag's runs wait for their replay"};
    return {};
}

const char* RunStateName(RunState state) {
    for (const auto& [s, name] : kNames) {
        if (s == state) return name;
    }
    return "refused";
}

std::optional<RunState> RunStateFromName(const std::string& name) {
    for (const auto& [s, n] : kNames) {
        if (name == n) return s;
    }
    return std::nullopt;
}

std::unique_ptr<RunStore> OpenRunStore(const std::string& database,
                                       const std::filesystem::path& defaultFile, size_t pool) {
    if (database.empty()) return MakeSqliteRunStore(defaultFile);
    if (IsPostgresAddress(database)) return MakePostgresRunStore(database, pool);
    if (database == ":memory:") return nullptr;
    // Whatever is neither empty, a Postgres address nor the in-memory name is taken as the path of
    // a SQLite file.
    return MakeSqliteRunStore(database);
}

}  // namespace tsubaro::service
