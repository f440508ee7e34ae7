/*
 * Answers the game's requests: Handle checks sizes, script name and method, then passes each
 * request to the method for its script. Tags, scores and phrases arrive encrypted and are checked
 * before a write; a player is found by tag and folded key, and MayActFor decides whether the
 * sender's install may act for that player. The ranking reply is built once and shared through
 * m_ranking, with m_buildMutex letting one thread at a time rebuild it. Score writes and renames
 * that can change the rows call ShowWrite. Without m_runs no tickets are given and no runs are
 * kept.
 */
#include "service/Endpoints.h"

#include <unistd.h>

#include <charconv>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>

#include "engine/net/Cipher.h"
#include "service/DefaultSeasonImage.h"
#include "service/TagCheck.h"
#include "service/TagKey.h"
#include "service/TagSuggester.h"

namespace tsubaro::service {

namespace {

Reply Text(std::string body, int status = 200) {
    return Reply{status, "text/plain; charset=utf-8", std::move(body)};
}

Reply BadRequest(std::string_view reason) {
    return Text("bad request: " + std::string(reason), 400);
}

// The value of a field that must be there exactly once.
std::optional<std::string> Single(const Fields& fields, std::string_view name) {
    // A second match gives nothing at all, so a repeated field looks like a missing one and no
    // caller has to choose between two values.
    std::optional<std::string> found;
    for (const auto& [key, value] : fields) {
        if (key != name) continue;
        if (found) return std::nullopt;
        found = value;
    }
    return found;
}

// A score as the game writes it: decimal digits only, at most a signed 32-bit value.
std::optional<int32_t> ParseScore(std::string_view text) {
    // Ten digits is the length of INT32_MAX, and any ten-digit number fits into 64 bits, so
    // from_chars cannot overflow. 2147483648 passes the digit test and fails the comparison below;
    // a sign of either kind fails the digit test.
    if (text.empty() || text.size() > 10) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    if (value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(value);
}

// 64 lower-case hex digits, as RunUploads::NewTicket makes them.
bool IsTicketText(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// The ticket and the recording as UploadRun takes them.
std::optional<std::string> TicketOf(const Request& request) {
    auto ticket = Single(request.form, "ticket");
    // A ticket that is missing, repeated or of another form counts as none, and the upload goes on
    // without it.
    if (!ticket || !IsTicketText(*ticket)) return std::nullopt;
    return ticket;
}
std::optional<std::string> RunFieldOf(const Request& request) {
    auto run = Single(request.form, "run");
    if (!run || run->empty()) return std::nullopt;
    return run;
}
// An upload with nothing to look up or replay: its row can be kept with its score.
bool IsPlainUpload(const Request& request) {
    return !TicketOf(request) && !RunFieldOf(request);
}

bool IsGet(const Request& r) {
    // HEAD is let in wherever GET is; only SendVibration and Writes tell the two apart.
    return r.method == "GET" || r.method == "HEAD";
}

}  // namespace

FileBody::~FileBody() {
    // The body owns its descriptor and closes it at the end of its life; a negative value means
    // that it holds none.
    if (fd >= 0) ::close(fd);
}

// m_vibrationRate is set up from the member m_vibrations, as the parameter has been moved from by
// then. Members are initialised in the order of their declaration, so m_vibrations has to be
// declared first.
Endpoints::Endpoints(Storage& storage, std::string passPhrase, std::array<uint8_t, 16> iv,
                     Limits limits, VibrationSettings vibrations)
    : m_storage(storage),
      m_passPhrase(std::move(passPhrase)),
      m_iv(iv),
      m_limits(limits),
      m_vibrations(std::move(vibrations)),
      m_vibrationRate(m_vibrations.perMinute, m_vibrations.burst, m_vibrations.perDay,
                      m_vibrations.clients),
      m_random(std::random_device{}()) {}

std::string Endpoints::Encrypt(std::string_view text) const {
    return engine::Cipher::Encrypt(m_passPhrase, m_iv, text);
}

// There are three outcomes: no field gives neither a key nor an error, a good field gives the key,
// and anything else gives an error for the caller to return at once.
Endpoints::InstallKeyField Endpoints::ReadInstallKey(const Request& request) const {
    // Presence is tested on its own because Single gives nothing for a missing field and for a
    // repeated one, and only the missing one is allowed.
    bool present = false;
    for (const auto& [name, value] : request.form) {
        if (name == "installKey") present = true;
    }
    if (!present) return {};
    const auto field = Single(request.form, "installKey");
    if (!field) return {std::nullopt, BadRequest("installKey more than once")};
    auto key = engine::Cipher::Decrypt(m_passPhrase, m_iv, *field);
    if (!key) return {std::nullopt, BadRequest("cannot decrypt")};
    if (!IsInstallKey(*key)) return {std::nullopt, BadRequest("installKey is not an install key")};
    return {std::move(key), std::nullopt};
}

// This is more than a check: for a player with no key yet, a request that brings one binds it.
// Callers therefore finish checking the request before they ask.
bool Endpoints::MayActFor(const std::optional<std::string>& key, const Player& player) {
    if (!player.installKey) {
        if (!key) return true;  // as before keys, until its own game sends one
        // Two installs claiming it at once: the first binding stands, the other is refused.
        const auto bound = m_storage.BindInstallKey(player.id, HashInstallKey(*key));
        // `bound` is the key that holds after the call, which may be another install's, so it is
        // compared and not taken as a success.
        return bound && InstallKeyMatches(*bound, *key);
    }
    // Once a player has a key, a request without one is refused as well.
    return key && InstallKeyMatches(*player.installKey, *key);
}

std::string Endpoints::Season() {
    // A season that was never set reads the same as one the operator closed: BuildRanking then
    // lists no rows and UploadRun takes no run.
    return m_storage.GetValue(kCurrentSeasonKey).value_or("none");
}

Reply Endpoints::Handle(const Request& request) {
    // Counts and lengths are checked before any look-up or decryption, so the limits bound the
    // work that a request can cause.
    if (request.query.size() > m_limits.fields || request.form.size() > m_limits.fields) {
        return BadRequest("too many fields");
    }
    for (const Fields* fields : {&request.query, &request.form}) {
        for (const auto& [key, value] : *fields) {
            // Only the recording sent with a score gets the larger limit. A field called "run" in
            // the query, or one sent to another script, has the ordinary one.
            const size_t limit =
                fields == &request.form && key == "run" && request.script == "set_score.php"
                    ? m_limits.runField
                    : m_limits.field;
            if (key.size() > m_limits.field || value.size() > limit) {
                return BadRequest("field too long");
            }
        }
    }

    const std::string& s = request.script;
    // Without m_runs the ticket script is unknown and gets a 404, so RunTicket, which uses m_runs
    // unchecked, is not reached.
    const bool tickets = m_runs && s == "get_run_ticket.php";
    const bool post = s == "set_score.php" || s == "set_player_tag.php" || tickets;
    const bool known = post || s == "get_current_season.php" || s == "get_app_url.php" ||
                       s == "season_top_image.jpg" || s == "get_ranking.php" ||
                       s == "suggest_name.php" || s == "get_credits.php" ||
                       s == "TBX_sendVibration.php";
    if (!known) return Text("not found", 404);
    // The name was tested first, so an unknown script gets a 404 whatever its method. Sending a
    // vibration is a GET although it stores a row.
    if (post ? request.method != "POST" : !IsGet(request)) {
        return Text("method not allowed", 405);
    }

    if (s == "get_current_season.php") return CurrentSeason();
    if (s == "set_score.php") return SetScore(request);
    if (tickets) return RunTicket(request);
    if (s == "get_app_url.php") return AppUrl(request);
    if (s == "season_top_image.jpg") return SeasonImage();
    if (s == "get_ranking.php") return GetRanking();
    if (s == "suggest_name.php") return SuggestName();
    if (s == "set_player_tag.php") return SetPlayerTag(request);
    if (s == "get_credits.php") return Credits();
    // Only the vibration script is left at this point. A script added to `known` needs its own
    // branch above, or its requests would be stored as vibrations.
    return SendVibration(request);
}

// Goes by the script, because a vibration writes on a GET. A new script that writes has to be
// added here as well as in Handle.
bool Endpoints::Writes(const Request& request) {
    const std::string& s = request.script;
    return s == "set_score.php" || s == "set_player_tag.php" || s == "get_run_ticket.php" ||
           (s == "TBX_sendVibration.php" && request.method != "HEAD");
}

Reply Endpoints::CurrentSeason() {
    return Text(Season());
}

Reply Endpoints::SetScore(const Request& request) {
    const auto scoreField = Single(request.form, "score");
    const auto tagField = Single(request.form, "playerTag");
    const auto phraseField = Single(request.form, "phrase");
    if (!scoreField || !tagField || !phraseField) {
        return BadRequest("needs score, playerTag and phrase once each");
    }
    const auto scoreText = engine::Cipher::Decrypt(m_passPhrase, m_iv, *scoreField);
    const auto tag = engine::Cipher::Decrypt(m_passPhrase, m_iv, *tagField);
    const auto phrase = engine::Cipher::Decrypt(m_passPhrase, m_iv, *phraseField);
    if (!scoreText || !tag || !phrase) return BadRequest("cannot decrypt");
    // The phrase ties the two values together: the score 120 for the tag Crane needs "120,Crane",
    // exactly as the score was written.
    if (*phrase != *scoreText + "," + *tag) return BadRequest("phrase does not match");
    const auto score = ParseScore(*scoreText);
    if (!score) return BadRequest("score is not a non-negative 32-bit number");
    if (tag->empty()) return BadRequest("no player tag");
    const auto key = TagKey(*tag);
    if (!key) return BadRequest("unknown player tag");
    const auto installKey = ReadInstallKey(request);
    if (installKey.error) return *installKey.error;
    // The look-up and the install's check, as the verified ranking and a first key need them.
    const auto allowedPlayer = [&]() -> std::variant<int64_t, Reply> {
        // Gives either the player's id or a finished refusal, so that both uses below answer in
        // the same words.
        const auto player = m_storage.FindPlayer(*tag, *key);
        if (!player) return BadRequest("unknown player tag");
        if (!MayActFor(installKey.key, *player)) {
            return Text("refused: the tag belongs to another install", 403);
        }
        return player->id;
    };
    // Under the verified ranking no score is counted here. The run goes to UploadRun, and its
    // reply is the final one.
    if (m_runs && m_runs->VerifiedRanking()) {
        auto player = allowedPlayer();
        if (auto* refused = std::get_if<Reply>(&player)) return std::move(*refused);
        return UploadRun(request, *tag, std::get<int64_t>(player), *score);
    }
    // The last value lets storage keep the run's row along with the score when there is nothing to
    // replay. outcome.runKept tells whether it did, and UploadRun is then left out.
    const ScoreSubmit submit{*tag, *key, *score, installKey.key, m_runs && IsPlainUpload(request)};
    ScoreOutcome outcome = m_storage.SubmitScoreAs(submit);
    if (outcome.result == ScoreWrite::Unbound) {
        // The player's first key: bound here (one install wins a race), then submitted again.
        auto player = allowedPlayer();
        if (auto* refused = std::get_if<Reply>(&player)) return std::move(*refused);
        // Tried a second time only: if the player is unbound yet again, the switch below refuses
        // instead of looping.
        outcome = m_storage.SubmitScoreAs(submit);
    }
    switch (outcome.result) {
        case ScoreWrite::UnknownPlayer:
            return BadRequest("unknown player tag");
        case ScoreWrite::OtherInstall:
        case ScoreWrite::Unbound:  // released again meanwhile by the operator
            return Text("refused: the tag belongs to another install", 403);
        case ScoreWrite::NoSeason:
            return BadRequest("no season is open");
        case ScoreWrite::NotBetter:
            return Text("not stored: not better than the best of this season");
        case ScoreWrite::Stored:
            break;
    }
    const std::string& season = outcome.season;
    if (m_runs && !outcome.runKept) {
        UploadRun(request, *tag, outcome.playerId, *score, season);  // replayed afterwards
    }
    // A better score than the player's own is above the hundredth only if it enters the rows.
    const auto shown = m_ranking.load();
    // With the hundredth score at 500, a new 480 or 500 leaves the shown rows as they are and 510
    // calls for a rebuild. With no ranking yet, another season or free places, every stored score
    // does.
    if (!shown || shown->season != season || !shown->hundredth || *score > *shown->hundredth) {
        ShowWrite();
    }
    return Text("success");
}

Reply Endpoints::RunTicket(const Request& request) {
    const auto tagField = Single(request.form, "playerTag");
    if (!tagField) return BadRequest("needs playerTag once");
    const auto tag = engine::Cipher::Decrypt(m_passPhrase, m_iv, *tagField);
    if (!tag) return BadRequest("cannot decrypt");
    const auto installKey = ReadInstallKey(request);
    if (installKey.error) return *installKey.error;
    const auto key = TagKey(*tag);
    // An empty tag is treated as unknown, and storage is asked only when there is a key.
    const auto player = key && !tag->empty() ? m_storage.FindPlayer(*tag, *key) : std::nullopt;
    if (!player) return BadRequest("unknown player tag");
    if (!MayActFor(installKey.key, *player)) {
        return Text("refused: the tag belongs to another install", 403);
    }
    // The ticket is made for this player's id, the same id that UploadRun later hands over
    // together with the ticket.
    return Text(m_runs->NewTicket(player->id));
}

// Keeps the upload's run for its replay. Under the verified ranking the reply is the upload's
// only one; under "all" the score was already counted and this reply is not sent.
Reply Endpoints::UploadRun(const Request& request, const std::string& tag, int64_t playerId,
                           int32_t score, std::optional<std::string> season) {
    RunUpload upload;
    upload.tag = tag;
    upload.score = score;
    // Tells m_runs whether the score already counts or still depends on the run.
    upload.rankedAtUpload = !m_runs->VerifiedRanking();
    // Only a ticket of the service's own form is looked up; anything else is none.
    if (const auto ticket = TicketOf(request)) upload.ticket = *ticket;
    // A missing run is no error here: the recording stays empty and Add decides. A run that is
    // sent but does not decode is refused before anything is kept.
    if (const auto run = RunFieldOf(request)) {
        auto bytes = engine::Cipher::FromBase64(*run);
        if (!bytes || bytes->empty()) return BadRequest("the run is not Base64");
        upload.recording = std::move(*bytes);
    }
    upload.playerId = playerId;
    // A score counted at once names its season; the run is that season's.
    upload.season = season ? std::move(*season) : Season();
    // Tested before Add, so that no run is kept while the ranking is closed.
    if (upload.season == "none") return BadRequest("no season is open");
    // Queued and Stored give the same reply, so the player is not told whether a replay follows.
    // The refusals here are ordinary 200 replies with a text; only a malformed upload or a closed
    // season gets a 400.
    switch (m_runs->Add(upload)) {
        case RunAdmission::Queued:
        case RunAdmission::Stored:
            return Text("success");
        case RunAdmission::NotBetter:
            return Text("not stored: not better than the best of this season");
        case RunAdmission::Duplicate:
            return Text("not stored: this run was uploaded before");
        case RunAdmission::BadTicket:
            return Text("not stored: the run ticket is not valid");
        case RunAdmission::Busy:
            return Text("not stored: earlier runs of this tag still wait for their replay");
    }
    return Text("success");
}

Reply Endpoints::AppUrl(const Request& request) {
    std::string platform;
    // If the parameter is repeated, the last value counts. Without it the platform stays empty,
    // which is a valid choice with its own stored address.
    for (const auto& [key, value] : request.query) {
        if (key == "platform") platform = value;
    }
    if (platform != "android" && platform != "iOS" && !platform.empty()) {
        return BadRequest("unknown platform");
    }
    // Until the admin names one, the game's store page: never an empty address.
    return Text(m_storage.GetValue(AppUrlKey(platform)).value_or(kDefaultAppUrl));
}

Reply Endpoints::SeasonImage() {
    auto image = m_storage.GetValue(kSeasonImageKey);
    // The built-in picture is used only while none is stored. The stored one is moved into the
    // reply, which spares a copy of a large body.
    return Reply{200, "image/jpeg", image ? std::move(*image) : std::string(DefaultSeasonImage())};
}

// Called with m_buildMutex held, by ShowWrite and GetRanking alike, so two builds cannot publish
// in the wrong order.
std::shared_ptr<const Endpoints::BuiltRanking> Endpoints::BuildRanking() {
    auto built = std::make_shared<BuiltRanking>();
    built->built = std::chrono::steady_clock::now();
    // Read before the rows, as is the time above. A write that lands in between may be in the rows
    // without being counted, which costs at most one more build; counting afterwards could claim a
    // write that the rows lack.
    built->writes = m_rankingWrites.load();
    built->season = Season();
    std::string rows;
    if (built->season != "none") {
        const auto entries = m_storage.Ranking(built->season, kRankingRows);
        // Set only when all the places are taken, from the last row. While there are free places
        // it stays empty, and SetScore then rebuilds for any stored score.
        if (entries.size() >= static_cast<size_t>(kRankingRows)) {
            built->hundredth = entries.back().score;
        }
        for (const auto& row : entries) {
            // The rows are single JSON objects with a semicolon between them, not a JSON array:
            // two rows give {...};{...}.
            if (!rows.empty()) rows += ';';
            const nlohmann::json object = {{"ID_RANKING", row.id},
                                           {"SCORE", row.score},
                                           {"PLAYER_TAG", row.tag},
                                           {"DATE", row.date}};
            rows += object.dump();
        }
    }
    // With no season or no rows the empty text is encrypted too, so the game can decrypt the reply
    // in every case.
    built->body = Encrypt(rows);
    std::shared_ptr<const BuiltRanking> published = std::move(built);
    // The new ranking replaces the old one as a whole; a request still using the old one keeps it
    // alive through its own pointer.
    m_ranking.store(published);
    return published;
}

void Endpoints::ShowWrite() {
    // Callers have stored their write before they come here. If writes 5, 6 and 7 wait for the
    // lock together, the first one in builds with the count at 7 and the other two return without
    // building.
    const uint64_t write = ++m_rankingWrites;
    std::lock_guard lock(m_buildMutex);
    const auto shown = m_ranking.load();
    if (shown && shown->writes >= write) return;  // built after the write: holds it
    // The caller's write has succeeded by now, so a storage failure in the rebuild must not turn
    // its reply into an error.
    try {
        BuildRanking();
    } catch (const StorageError&) {
        // The write is stored; the next read builds (and reports the failure if it lasts).
        m_ranking.store(nullptr);
    }
}

Reply Endpoints::GetRanking() {
    // Not even the season is read on this path: that query would cost more than the whole reply.
    auto shown = m_ranking.load();
    // `shown` is captured by reference, so the age follows each reload below. It may be asked for
    // only after `shown` was tested.
    const auto age = [&] { return std::chrono::steady_clock::now() - shown->built; };
    if (shown && age() < kRankingRefresh) return Text(shown->body);
    if (shown && age() < kRankingReuse) {
        // Still within its time: whoever does not get to rebuild serves it meanwhile.
        std::unique_lock lock(m_buildMutex, std::try_to_lock);
        if (!lock) return Text(shown->body);
        // Another thread may have finished a build between the first load and the lock. Without
        // this second look, the same ranking would be built twice in a row.
        shown = m_ranking.load();
        if (shown && age() < kRankingRefresh) return Text(shown->body);
        return Text(BuildRanking()->body);
    }
    // Nothing recent enough is left to serve, so everyone waits here; the first one builds and the
    // rest find its result.
    std::lock_guard lock(m_buildMutex);
    shown = m_ranking.load();
    if (shown && age() < kRankingReuse) return Text(shown->body);  // built while this one waited
    return Text(BuildRanking()->body);
}

Reply Endpoints::SuggestName() {
    std::optional<std::string> tag;
    {
        std::lock_guard lock(m_randomMutex);
        // The random generator cannot be shared between threads, so the lock covers the whole
        // search, the storage look-ups included.
        tag = SuggestTag(m_random, [this](const std::string& candidate) {
            const auto key = TagKey(candidate);
            // The tag is free only at this moment and is not reserved. If someone else registers
            // it first, SetPlayerTag reports it as taken.
            return key && !m_storage.FindPlayer(candidate, *key);
        });
    }
    if (!tag) return Text("no free tag found", 503);
    return Text(Encrypt(*tag));
}

Reply Endpoints::SetPlayerTag(const Request& request) {
    const auto oldField = Single(request.form, "oldPlayerTag");
    const auto newField = Single(request.form, "playerTag");
    const auto phraseField = Single(request.form, "phrase");
    if (!oldField || !newField || !phraseField) {
        return BadRequest("needs oldPlayerTag, playerTag and phrase once each");
    }
    const auto oldTag = engine::Cipher::Decrypt(m_passPhrase, m_iv, *oldField);
    const auto newTag = engine::Cipher::Decrypt(m_passPhrase, m_iv, *newField);
    const auto phrase = engine::Cipher::Decrypt(m_passPhrase, m_iv, *phraseField);
    if (!oldTag || !newTag || !phrase) return BadRequest("cannot decrypt");
    if (*phrase != *oldTag + "," + *newTag) return BadRequest("phrase does not match");
    if (auto refusal = CheckTag(*newTag)) return Text("refused: " + refusal->reason, 400);
    const auto newKey = TagKey(*newTag);
    if (!newKey) return BadRequest("tag is not UTF-8");
    // Only characters that fold away, such as zero-width spaces: an invisible tag.
    if (newKey->empty()) return Text("refused: invisible tag", 400);
    // Read after the tag has passed its checks and before MayActFor, which can bind the key: a
    // malformed request binds nothing.
    const auto installKey = ReadInstallKey(request);
    if (installKey.error) return *installKey.error;

    std::optional<Player> player;
    // An empty old tag is a first registration. An old tag that nobody holds ends the same way:
    // `player` stays empty and the new tag is added.
    if (!oldTag->empty()) {
        if (const auto oldKey = TagKey(*oldTag)) player = m_storage.FindPlayer(*oldTag, *oldKey);
    }
    // Another install's tag is held by another player: the one refusal the game knows.
    if (player && !MayActFor(installKey.key, *player)) return Text("player tag already exists");
    // Its own tag again: nothing to write (a player whose key took a suffix would clash).
    if (player && player->tag == *newTag) return Text("success");
    // A new player is bound to the sender's key at once, or stays unbound if none was sent. A
    // rename needs no key here, because MayActFor has already settled that.
    const auto bindTo = [&]() -> std::optional<KeyHash> {
        if (!installKey.key) return std::nullopt;
        return HashInstallKey(*installKey.key);
    };
    TagWrite result = player ? m_storage.RenamePlayer(player->id, *newTag, *newKey)
                             : m_storage.AddPlayer(*newTag, *newKey, bindTo());
    if (result == TagWrite::UnknownPlayer) {
        // Removed between the look-up and the rename: register the tag afresh.
        result = m_storage.AddPlayer(*newTag, *newKey, bindTo());
    }
    if (result == TagWrite::Taken) return Text("player tag already exists");
    // A player registered for the first time has no score yet, so the shown rows do not change for
    // it.
    if (player && result == TagWrite::Done) ShowWrite();  // a rename shows in the rows
    return Text("success");
}

Reply Endpoints::Credits() {
    // Credits that were never set are an empty text with status 200, not an error.
    return Text(m_storage.GetValue(kCreditsKey).value_or(""));
}

Reply Endpoints::SendVibration(const Request& request) {
    // A HEAD asks only what a GET would answer: it stores nothing.
    if (request.method == "HEAD") return Text("success");
    VibrationRow row;
    // No parameter is required: a missing one stays empty, an unknown one is passed over, and of a
    // repeated one the last value counts.
    for (const auto& [key, value] : request.query) {
        if (key == "duration")
            row.duration = value;
        else if (key == "isVibration")
            row.isVibration = value;
        else if (key == "action")
            row.action = value;
        else if (key == "user")
            row.user = value;
        else if (key == "date")
            row.date = value;
    }
    // Handle has bounded each value alone; this bounds the five together, which is what a stored
    // row takes up.
    if (row.duration.size() + row.isVibration.size() + row.action.size() + row.user.size() +
            row.date.size() >
        m_vibrations.rowBytes) {
        return BadRequest("vibration row too long");
    }
    const std::string client =
        ClientKey(request.peer, request.forwardedFor, m_vibrations.trustedProxies);
    // Asked only after the size check, so a row that is too long does not use up the client's
    // allowance.
    if (!m_vibrationRate.Take(client)) return Text("too many vibrations: try again later", 429);
    // The day is the last 24 hours counted back from now, not the calendar day, so the caps do not
    // start afresh at midnight.
    const auto dayStart = UtcText(std::chrono::system_clock::now() - std::chrono::hours(24));
    if (!m_storage.AddVibration(row, m_vibrations.caps, dayStart)) {
        return Text("too many vibrations stored: try again later", 429);
    }
    return Text("success");
}

}  // namespace tsubaro::service
