#include "online/seasons/ScoreUpload.h"

#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/net/Cipher.h"
#include "engine/net/HttpAwait.h"
#include "engine/net/HttpClient.h"
#include "engine/storage/Settings.h"
#include "framework/recording/RunRecorder.h"
#include "online/Encryptor.h"
#include "online/OnlineSettings.h"
#include "online/ReplyText.h"
#include "online/StaticData.h"
#include "online/seasons/RunTicket.h"
#include "online/tags/PlayerTagForm.h"
#include "online/tags/TagRegistration.h"

namespace Velmora::Tsubaro {

namespace {
// The recording of the run that made `score`, with the ticket it carries, for the service to
// replay; nothing (an upload as before) when the last run made another score or has no ticket.
// Says in the debug log which it is.
void AddRunRecording(engine::FormFields& form, const std::string& score) {
    const auto& last = Velmora_Utils::RunRecorder::Of(engine::Engine::Current()).LastRun();
    if (!last || !last->gameOver || std::to_string(last->score) != score) {
        engine::Debug::Log(
            "set_score.php: the best score is not the last run's; sent without "
            "a recording");
        return;
    }
    Velmora_Utils::RunRecording run;
    std::size_t offset = 0;
    std::string error;
    if (!Velmora_Utils::DecodeRun(last->bytes, offset, run, error) || run.header.ticket.empty()) {
        engine::Debug::Log("set_score.php: the run has no ticket; sent without a recording");
        return;
    }
    form.push_back({"ticket", run.header.ticket});
    form.push_back(
        {"run", engine::Cipher::ToBase64(std::string_view(
                    reinterpret_cast<const char*>(last->bytes.data()), last->bytes.size()))});
    engine::Debug::Log("set_score.php: the run's recording goes with the score (" +
                       std::to_string(last->bytes.size()) + " bytes)");
}

// "1200:3" gives "1200" and "3"; an empty text gives one empty piece, so the result is never
// empty.
std::vector<std::string> SplitAtColons(const std::string& text) {
    std::vector<std::string> pieces(1);
    for (char c : text) {
        if (c == ':')
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    return pieces;
}
}  // namespace

ScoreController::ScoreUploadSeam ScoreUploadToService() {
    if (!OnlineSettings::Current()) return {};
    return [](ScoreController& score) -> engine::Routine {
        engine::Engine& engine = score.gameObject().engine();
        engine::HttpClient& client = engine::HttpClient::Of(engine);
        client.PersistentOwner().StartRoutine(UploadBestScore(
            score.m_currentSeasonNumber, engine.FindObjectOfType<SeasonNumberManager>()));
        return {};  // nothing for the score itself to wait for
    };
}

namespace {
int s_uploading = 0;
struct Uploading {
    Uploading() { ++s_uploading; }
    ~Uploading() { --s_uploading; }
    Uploading(const Uploading&) = delete;
    Uploading& operator=(const Uploading&) = delete;
};
}  // namespace

bool ScoreUploadInFlight() {
    return s_uploading > 0;
}

engine::Routine UploadBestScore(const Velmora_Utils::Variables::StringVariable* currentSeason,
                                engine::Weak<SeasonNumberManager> season) {
    // Counted from the start: an upload waiting for the season, a tag or a ticket is on its way.
    const Uploading uploading;
    while (SeasonNumberManager* asking = season.get()) {
        if (asking->finished()) break;
        co_await engine::NextFrame{};
    }
    // A first start's registration still on its way: the score waits for the tag it carries.
    while (TagRegistration::InFlight()) co_await engine::NextFrame{};
    // A duel shorter than its ticket's way back: the recording takes the ticket as it comes.
    while (RunTicketInFlight()) co_await engine::NextFrame{};
    engine::Settings& store = engine::Settings::Current();
    const std::vector<std::string> best = SplitAtColons(store.GetString("LocalScore_1"));
    if (best.size() < 2) co_return;
    if (best[1] != (currentSeason ? currentSeason->value : std::string())) {
        engine::Debug::LogWarning(
            "App is not updated to the latest version. Score won't be uploaded to the world "
            "ranking");
        co_return;
    }
    const std::string& score = best[0];
    const std::string tag = store.GetString("PlayerTag");
    engine::FormFields form = {{"score", Encryptor::EncryptString(score)},
                               {"playerTag", Encryptor::EncryptString(tag)},
                               {"phrase", Encryptor::EncryptString(score + "," + tag)}};
    AddInstallKey(form);
    AddRunRecording(form, score);
    engine::HttpResult r =
        co_await engine::HttpPostForm(StaticData::URL_ROOT() + "set_score.php", form);
    if (!r.answered())
        engine::Debug::Log("set_score.php: " + r.error);
    else if (r.text == "success")
        engine::Debug::Log("Score successfully uploaded to server");
    // Quoted and cut short: the reply may be anything, an error page too.
    engine::Debug::Log("set_score.php answered " + QuoteReply(r.text));
}

}  // namespace Velmora::Tsubaro
