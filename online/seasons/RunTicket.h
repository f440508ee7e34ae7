#pragma once
#include "engine/core/Component.h"
#include "engine/routine/Routine.h"

namespace engine {
class Engine;
}

namespace Velmora::Tsubaro {

// Asks "get_run_ticket.php" for the duel that starts now and stamps the answer into its
// recording (RunRecorder::SetTicket): the service measures the run's clock from the ticket's
// issue to the score's upload. Runs on the HTTP client's persistent owner; a ticket that comes
// after its duel ended is dropped. Nothing while the online features are off.
void AskRunTicket(engine::Engine& engine);

// Asks as its level starts: a level built while another scene still runs (a background load)
// must not start the request before it is the one being played.
class RunTicketRequest : public engine::Component {
public:
    void Start() override;
};

// A ticket request is on its way: the score upload of a short duel waits for its ticket.
bool RunTicketInFlight();

engine::Routine RequestRunTicket(engine::Engine& engine, int finishedRunsBefore);

}  // namespace Velmora::Tsubaro
