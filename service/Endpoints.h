#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "service/FormCodec.h"
#include "service/RunUploads.h"
#include "service/Storage.h"
#include "service/VibrationLimits.h"

namespace tsubaro::service {

struct Request {
    std::string method;        // "GET", "HEAD", "POST", ...
    std::string script;        // the path under the root, e.g. "get_ranking.php"
    Fields query;              // decoded query values
    Fields form;               // decoded form fields of a POST
    std::string peer;          // the connection's address, e.g. "127.0.0.1" or "::1"
    std::string forwardedFor;  // the last X-Forwarded-For header, believed only from a proxy
    // What the pages read of the head; the scripts ignore it.
    std::string host;            // the Host header, as the browser wrote it from the page's URL
    std::string acceptEncoding;  // the Accept-Encoding header
    std::string ifNoneMatch;     // the If-None-Match header
    bool tls = false;            // came over this service's own TLS
};

// A file sent as a reply's body straight from its descriptor, never read into memory; closed
// when the last reply holding it goes.
struct FileBody {
    int fd = -1;
    uint64_t size = 0;
    FileBody(int descriptor, uint64_t bytes) : fd(descriptor), size(bytes) {}
    ~FileBody();
    FileBody(const FileBody&) = delete;
    FileBody& operator=(const FileBody&) = delete;
};

struct Reply {
    Reply(int code = 200, std::string type = "text/plain; charset=utf-8", std::string text = {})
        : status(code), contentType(std::move(type)), body(std::move(text)) {}

    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";  // empty: none (a 304)
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // besides Content-Type
    std::shared_ptr<const FileBody> file;                      // the body instead of `body`
};

// Size limits of what a request may carry.
struct Limits {
    size_t body = 16 * 1024;
    size_t field = 4 * 1024;  // one form field or query value, decoded
    size_t fields = 16;       // form fields or query values in one request
    // A score upload may carry its run's recording (Base64) in the field `run`.
    size_t runField = size_t{1536} * 1024;
    size_t runBody = size_t{4} << 20;  // the body of set_score.php (a form escapes Base64)
};

// The endpoint table: each script's rules on top of the storage. No HTTP here, so the rules
// are the same whatever server carries them.
class Endpoints {
public:
    Endpoints(Storage& storage, std::string passPhrase, std::array<uint8_t, 16> iv,
              Limits limits = {}, VibrationSettings vibrations = {});

    Reply Handle(const Request& request);
    // The requests that write: they wait for a commit, so the server runs them off its loops.
    static bool Writes(const Request& request);

    const Limits& GetLimits() const { return m_limits; }

    // Run tickets and uploaded runs; without them "get_run_ticket.php" is unknown and a score
    // counts at once, its recording ignored.
    void SetRuns(RunUploads* runs) { m_runs = runs; }
    // A score was ranked behind the endpoints' back (a replay agreed): the reply shows it.
    void RankingChanged() { ShowWrite(); }

    // Rows of the ranking reply, at most this many.
    static constexpr int kRankingRows = 100;
    // How long a built ranking reply is served again, whatever the season. A write through this
    // process that changes the rows is in the reply before it is answered; a score, rename or
    // season change made through another process (or the admin) shows within this time.
    static constexpr std::chrono::milliseconds kRankingReuse{250};
    // From this age on one reader rebuilds the reply while the others still serve it.
    static constexpr std::chrono::milliseconds kRankingRefresh{200};

private:
    Reply CurrentSeason();
    Reply SetScore(const Request& request);
    Reply RunTicket(const Request& request);
    Reply UploadRun(const Request& request, const std::string& tag, int64_t playerId, int32_t score,
                    std::optional<std::string> season = std::nullopt);
    Reply AppUrl(const Request& request);
    Reply SeasonImage();
    Reply GetRanking();
    Reply SuggestName();
    Reply SetPlayerTag(const Request& request);
    Reply Credits();
    Reply SendVibration(const Request& request);

    std::string Season();
    std::string Encrypt(std::string_view text) const;

    // The request's `installKey` field: no key when it is absent (a game from before keys), an
    // error reply when it is there but no key.
    struct InstallKeyField {
        std::optional<std::string> key;
        std::optional<Reply> error;
    };
    InstallKeyField ReadInstallKey(const Request& request) const;
    // Whether a request carrying `key` may act for `player`: only with the key it is bound to,
    // and with or without one while it is bound to none. A key binds an unbound player to it.
    bool MayActFor(const std::optional<std::string>& key, const Player& player);

    Storage& m_storage;
    RunUploads* m_runs = nullptr;
    std::string m_passPhrase;
    std::array<uint8_t, 16> m_iv;
    Limits m_limits;

    VibrationSettings m_vibrations;
    ClientRate m_vibrationRate;

    std::mutex m_randomMutex;
    std::mt19937_64 m_random;

    // The last ranking reply built, never changed once published: readers only copy the pointer.
    struct BuiltRanking {
        std::chrono::steady_clock::time_point built;  // before its rows were read
        uint64_t writes = 0;                          // the writes counted then, all in its rows
        std::string season;
        std::optional<int32_t> hundredth;  // the last row's score once the rows are full
        std::string body;
    };
    // Builds and publishes the reply; only under m_buildMutex.
    std::shared_ptr<const BuiltRanking> BuildRanking();
    // After a committed write that changes the rows: returns once a published reply holds it.
    // Writers that wait meanwhile are covered by one build.
    void ShowWrite();

    std::mutex m_buildMutex;  // one build at a time
    std::atomic<std::shared_ptr<const BuiltRanking>> m_ranking;
    std::atomic<uint64_t> m_rankingWrites{0};  // committed writes that change the rows
};

}  // namespace tsubaro::service
