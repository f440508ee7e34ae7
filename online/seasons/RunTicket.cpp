#include "online/seasons/RunTicket.h"

#include <string>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/net/HttpAwait.h"
#include "engine/net/HttpClient.h"
#include "engine/storage/Settings.h"
#include "framework/recording/RunRecorder.h"
#include "online/Encryptor.h"
#include "online/OnlineSettings.h"
#include "online/ReplyText.h"
#include "online/StaticData.h"
#include "online/tags/PlayerTagForm.h"
#include "online/tags/TagRegistration.h"

namespace Velmora::Tsubaro {

namespace {
// The service's tickets: 64 lowercase hex digits. Anything else (an error page) is no ticket.
bool IsTicket(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}
}  // namespace

void RunTicketRequest::Start() {
    AskRunTicket(gameObject().engine());
}

void AskRunTicket(engine::Engine& engine) {
    if (!OnlineSettings::Current()) return;
    const int before = Velmora_Utils::RunRecorder::Of(engine).finishedRuns();
    engine::HttpClient::Of(engine).PersistentOwner().StartRoutine(RequestRunTicket(engine, before));
}

namespace {
int s_inFlight = 0;
struct InFlight {
    InFlight() { ++s_inFlight; }
    ~InFlight() { --s_inFlight; }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
};
}  // namespace

bool RunTicketInFlight() {
    return s_inFlight > 0;
}

engine::Routine RequestRunTicket(engine::Engine& engine, int finishedRunsBefore) {
    const InFlight inFlight;
    // A first start's registration still on its way: the ticket is for the tag it carries.
    while (TagRegistration::InFlight()) co_await engine::NextFrame{};
    const std::string tag = engine.settings().GetString("PlayerTag");
    if (tag.empty()) {
        engine::Debug::Log("get_run_ticket.php: no player tag yet, so no ticket for this run");
        co_return;
    }
    engine::FormFields form = {{"playerTag", Encryptor::EncryptString(tag)}};
    AddInstallKey(form);
    engine::HttpResult r =
        co_await engine::HttpPostForm(StaticData::URL_ROOT() + "get_run_ticket.php", form);
    if (!r.answered() || !IsTicket(r.text)) {
        engine::Debug::Log("get_run_ticket.php: no ticket for this run: " +
                           (r.answered() ? QuoteReply(r.text) : r.error));
        co_return;
    }
    // The level may still be loading when the answer comes: the run's recording starts with it.
    // A duel shorter than the ticket's way back has ended: the run just ended takes it.
    Velmora_Utils::RunRecorder& recorder = Velmora_Utils::RunRecorder::Of(engine);
    for (int frames = 0; !recorder.recording() && frames < 600; ++frames) {
        if (recorder.finishedRuns() != finishedRunsBefore) break;
        co_await engine::NextFrame{};
    }
    const int ended = recorder.finishedRuns() - finishedRunsBefore;
    if (!(ended == 0 && recorder.recording()) && !(ended == 1 && !recorder.recording())) {
        engine::Debug::Log("get_run_ticket.php: the ticket came after its run had ended");
        co_return;
    }
    recorder.SetTicket(r.text);
    engine::Debug::Log("get_run_ticket.php: this run has its ticket");
}

}  // namespace Velmora::Tsubaro
