/*
 * Turns the outcome of one replay into a verdict on the uploaded run, working only from its
 * arguments. The checks run in a fixed order and the first that fails gives the reason: first the
 * endings without an answer, then the shape of the answer's JSON line, then its values against
 * those of the job. A run that passes them all is agreed, and may still carry a flag for the
 * operator.
 */
#include "service/RunJudge.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

namespace tsubaro::service {

namespace {

// The verdict is a refusal because `agreed` keeps its default of false.
RunVerdict Refused(std::string reason, std::string replay) {
    RunVerdict verdict;
    verdict.reason = std::move(reason);
    verdict.replay = std::move(replay);
    return verdict;
}

// The replayer's text in a reason, cut short and without control characters.
std::string Quoted(const std::string& text) {
    std::string out;
    // The comparison is unsigned, so that bytes from 0x80 up, as in UTF-8 text, are kept and not
    // taken for negative control characters. The cut at 160 counts bytes.
    for (char c : text.substr(0, 160)) out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    return out;
}

}  // namespace

RunVerdict Judge(const RunJob& job, const ReplayResult& replay, const JudgeSettings& settings) {
    using End = ReplayResult::End;
    switch (replay.end) {
        case End::NotStarted:
            return Refused("the replayer did not start: " + replay.error, "");
        case End::Stopped:
            return Refused("the service stopped during the replay", "");
        case End::TimedOut:
            return Refused(
                fmt::format("the replay did not end within {} s", settings.deadlineSeconds), "");
        case End::OutOfCpu:
            return Refused("the replay ran out of CPU time", "");
        case End::Crashed:
            return Refused(fmt::format("the replayer crashed (signal {})", replay.signal), "");
        case End::Answered:
            break;
    }
    // With false as the third argument a malformed line gives a discarded value instead of an
    // exception, which the next test turns into a refusal.
    const auto json = nlohmann::json::parse(replay.line, nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("ok") ||
        !json["ok"].is_boolean()) {
        return Refused("the replayer's answer is not its JSON line: " + Quoted(replay.line),
                       Quoted(replay.line));
    }
    if (!json["ok"].get<bool>()) {
        const auto error = json.value("error", std::string("no reason given"));
        return Refused("the recording does not replay: " + Quoted(error), replay.line);
    }
    const auto text = [&](const char* key) {
        return json.contains(key) && json[key].is_string() ? json[key].get<std::string>()
                                                           : std::string();
    };
    const auto number = [&](const char* key, double fallback) {
        return json.contains(key) && json[key].is_number() ? json[key].get<double>() : fallback;
    };
    const bool gameOver = json.value("gameOver", false);
    const double score = number("score", -1);
    const double measured = number("measuredSeconds", -1);
    // The fallback of -1 works differently per check: a missing violation count is not 0 and
    // refuses the run, a missing measured time is negative and refuses it too, while a missing
    // reaction merely sets no flag.
    const double violations = number("clampViolations", -1);
    const double reaction = number("fastestReactionSeconds", -1);

    if (!gameOver) return Refused("the replay did not reach a game over", replay.line);
    if (score != job.score) {
        return Refused(fmt::format("the replay scored {}, the upload claims {}", score, job.score),
                       replay.line);
    }
    if (text("tag") != job.tag) {
        return Refused(
            fmt::format("the recording is of tag \"{}\", not the uploader's", Quoted(text("tag"))),
            replay.line);
    }
    if (text("ticket") != job.ticket) {
        return Refused("the recording holds another run ticket than the upload's", replay.line);
    }
    if (text("currentSeason") != job.season) {
        return Refused(fmt::format("the recording is of season \"{}\", the upload came in \"{}\"",
                                   Quoted(text("currentSeason")), job.season),
                       replay.line);
    }
    if (violations != 0) {
        return Refused(
            fmt::format("{} frames step another time than their measured one", violations),
            replay.line);
    }
    // This has to come before the subtraction, which dereferences the optional.
    if (!job.ticketIssuedMs) return Refused("no run ticket came with it", replay.line);
    const double wall = static_cast<double>(job.uploadedMs - *job.ticketIssuedMs) / 1000.0;
    // With the default settings and 600 s between ticket and upload, the limit is 600 * 0.9 = 540
    // s. Frames that measured 510 s just pass, as 510 + 30 is not below 540; 509 s are refused.
    if (measured < 0 ||
        measured + settings.clockSlackSeconds < wall * (1 - settings.clockTolerance)) {
        return Refused(fmt::format("its frames measured {:.1f} s while {:.1f} s passed between its "
                                   "ticket and its upload: a slowed clock",
                                   measured, wall),
                       replay.line);
    }
    RunVerdict verdict;
    verdict.agreed = true;
    verdict.replay = replay.line;
    // A flag leaves `agreed` set, so the score can still be ranked. A reaction exactly at the
    // floor is not flagged.
    if (reaction >= 0 && reaction < settings.reactionFloorSeconds) {
        verdict.flagged = fmt::format("a reaction in {:.3f} s, below the human floor of {:.3f} s",
                                      reaction, settings.reactionFloorSeconds);
    }
    return verdict;
}

}  // namespace tsubaro::service
