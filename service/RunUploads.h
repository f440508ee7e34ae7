#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "service/RunStore.h"

namespace tsubaro::service {

struct RunUploadSettings {
    // Verified: a score counts once its replay agrees. All: at once, as before, and it is
    // replayed afterwards.
    bool verifiedRanking = true;
    int ticketsKept = 8;                              // unused tickets kept per player
    int64_t ticketLifeMs = int64_t{6} * 3600 * 1000;  // a duel longer than this is not one
};

// The endpoints' side of run tickets and uploaded runs.
class RunUploads {
public:
    // `queued` is called after a run went into the queue (to wake a replay worker).
    RunUploads(RunStore& store, RunUploadSettings settings, std::function<void()> queued = {});

    // A fresh single-use ticket for the player: 64 lowercase hex characters.
    std::string NewTicket(int64_t playerId);
    RunAdmission Add(const RunUpload& upload);
    bool VerifiedRanking() const { return m_settings.verifiedRanking; }

private:
    RunStore& m_store;
    RunUploadSettings m_settings;
    std::function<void()> m_queued;
};

}  // namespace tsubaro::service
