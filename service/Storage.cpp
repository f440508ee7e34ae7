/*
 * Lets a score submit through to SubmitScoreByTag only if its install key fits the one its player
 * is bound to, or both are absent.
 */
#include "service/Storage.h"

#include "service/TagCheck.h"

namespace tsubaro::service {

ScoreOutcome Storage::SubmitScoreAs(const ScoreSubmit& submit) {
    const auto player = FindPlayer(submit.tag, submit.tagKey);
    if (!player) return {};
    ScoreOutcome outcome;
    if (!player->installKey) {
        if (submit.installKey) outcome.result = ScoreWrite::Unbound;
    } else if (!submit.installKey || !InstallKeyMatches(*player->installKey, *submit.installKey)) {
        outcome.result = ScoreWrite::OtherInstall;
    }
    // UnknownPlayer is the outcome's initial value; here it means no refusal was set.
    if (outcome.result == ScoreWrite::UnknownPlayer) {
        outcome = SubmitScoreByTag(submit.tag, submit.tagKey, submit.score);
    }
    outcome.playerId = player->id;
    return outcome;
}

}  // namespace tsubaro::service
