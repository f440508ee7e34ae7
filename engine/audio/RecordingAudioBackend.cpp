/*
 * Keeps a log and a live picture of submitted commands and, once RenderTo has made a mixer, also
 * plays them offline. Submit records a started instance first, because Describe looks paths up in
 * those records, then updates the state for the command and hands it to the mixer last. Advance
 * turns simulated seconds into rendered frames for the sink. Records travel as whole map nodes
 * between the live map and the spare list, so a path's buffer survives reuse.
 */
#include "engine/audio/RecordingAudioBackend.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Mixer.h"
#include "engine/core/NumberText.h"

namespace engine {

RecordingAudioBackend::RecordingAudioBackend(std::shared_ptr<const AudioProject> project)
    : m_project(std::move(project)) {
    // Records for as many sounds as the mixer plays at once, each with room for the longest
    // path, are made up front: a record is then taken, never made, in the middle of a duel.
    std::size_t longest = 0;
    // A null project leaves the global table empty and the spare paths without reserved room.
    if (m_project) {
        for (const auto& e : m_project->events) longest = std::max(longest, e.path.size());
        for (const auto& s : m_project->sources) longest = std::max(longest, s.path.size());
        m_globals.resize(static_cast<std::size_t>(m_project->globalSlots()));
    }
    m_spareRecords.reserve(2 * Mixer::MaxVoices);
    for (int i = 0; i < Mixer::MaxVoices; ++i) {
        // A map node can only be made by inserting it, so each one goes in under key 0 and comes
        // straight out again. Submit gives it its real key later, and the live map ends up empty.
        auto node = m_instances.extract(m_instances.try_emplace(0).first);
        node.mapped().path.reserve(longest);
        m_spareRecords.push_back(std::move(node));
    }
}

// An instance without a record is shown as "?", but the parameter case needs one, since at()
// throws when it is absent.
std::string RecordingAudioBackend::Describe(const AudioCommand& c) const {
    const AudioProject& p = *m_project;
    auto who = [&]() -> std::string {
        auto it = m_instances.find(c.instance);
        std::string path = it == m_instances.end() ? "?" : it->second.path;
        return path + " #" + std::to_string(c.instance);
    };
    switch (c.type) {
        case AudioCommandType::Start:
            return "start " + who();
        case AudioCommandType::Stop:
            return "stop " + who() + (c.flag ? " fade" : " immediate");
        case AudioCommandType::Release:
            return "release " + who();
        // The index counts within one event's or source's own parameters, so the recorded path is
        // resolved back to its description to find the name.
        case AudioCommandType::SetParam: {
            const auto& rec = m_instances.at(c.instance);
            const auto& ev = rec.source ? p.sources : p.events;
            int e = rec.source ? p.FindSource(rec.path) : p.FindEvent(rec.path);
            return "param " + who() + " " + ev[e].params[c.index].name + "=" + FloatText(c.value) +
                   (c.flag ? " instant" : "");
        }
        case AudioCommandType::SetGlobal:
            return "global " + p.slot(c.index).name + "=" + FloatText(c.value) +
                   (c.flag ? " instant" : "");
        case AudioCommandType::SetBusVolume:
            return "bus " + p.buses[c.index].path + " volume=" + FloatText(c.value);
        case AudioCommandType::StopAll:
            return "stop all " + p.buses[c.index].path + (c.flag ? " fade" : " immediate");
    }
    return "?";
}

// Takes effect in a fixed order: record the start, log, update state, mix. A command sent before
// RenderTo never reaches the mixer made there.
void RecordingAudioBackend::Submit(const AudioCommand& c) {
    const AudioProject& p = *m_project;
    if (c.type == AudioCommandType::Start) {
        auto it = m_instances.find(c.instance);
        if (it == m_instances.end() && !m_spareRecords.empty()) {
            // A forgotten record, cleared in place: its path keeps its room.
            Records::node_type node = std::move(m_spareRecords.back());
            m_spareRecords.pop_back();
            // The key may be changed only while the node is outside the map. Source and path are
            // not reset here because the lines after this block set them for every start.
            node.key() = c.instance;
            InstanceRecord& r = node.mapped();
            r.starts = r.stops = 0;
            r.lastStopFaded = r.released = false;
            r.params.clear();
            r.instant.clear();
            it = m_instances.insert(std::move(node)).position;
        } else if (it == m_instances.end()) {
            it = m_instances.try_emplace(c.instance).first;
            // Room for every record made so far to wait as a spare: forgetting never grows it.
            if (!m_keepHistory && m_spareRecords.capacity() < m_instances.size())
                m_spareRecords.reserve(2 * m_instances.size());
        }
        // A second Start under a live number lands on the same record: its start count goes up and
        // its earlier stops and parameters stay.
        auto& rec = it->second;
        rec.source = c.flag != 0;
        rec.path = rec.source ? p.sources[c.index].path : p.events[c.index].path;
        ++rec.starts;
    }
    if (m_keepHistory) {
        m_calls.push_back(Describe(c));
        m_commands.push_back(c);
    }
    switch (c.type) {
        // A stop for an unknown number creates an empty record through operator[], so it is still
        // counted.
        case AudioCommandType::Stop: {
            auto& rec = m_instances[c.instance];
            ++rec.stops;
            rec.lastStopFaded = c.flag != 0;
            break;
        }
        case AudioCommandType::Release:
            // Without history a released instance is forgotten, so a long run stays small.
            if (m_keepHistory)
                m_instances[c.instance].released = true;
            else if (auto it = m_instances.find(c.instance); it != m_instances.end())
                m_spareRecords.push_back(m_instances.extract(it));
            break;
        case AudioCommandType::SetParam: {
            auto& rec = m_instances[c.instance];
            const auto& ev =
                rec.source ? p.sources[p.FindSource(rec.path)] : p.events[p.FindEvent(rec.path)];
            // Both maps are keyed by parameter name and keep only the latest set.
            rec.params[ev.params[c.index].name] = c.value;
            rec.instant[ev.params[c.index].name] = c.flag != 0;
            break;
        }
        case AudioCommandType::SetGlobal:
            // An index beyond the table is left out of the recorded state, though the command
            // still goes on to the mixer. The counter is raised before use, so the first set gets
            // order 1 and 0 stays free to mean never set.
            if (c.index < m_globals.size())
                m_globals[static_cast<std::size_t>(c.index)] = {c.value, ++m_globalSets};
            break;
        case AudioCommandType::SetBusVolume:
            m_busVolumes[p.buses[c.index].path] = c.value;
            break;
        default:
            break;
    }
    if (m_mixer) m_mixer->Apply(c);
}

// The target comes from the total clock, not from each step, so rounding errors do not add up. At
// 44100 Hz, ten steps of 0.001 s reach 441 frames, where rounding every step to 44 would give 440.
// Without a mixer the clock stands still.
void RecordingAudioBackend::Advance(double seconds) {
    if (!m_mixer) return;
    m_clock += seconds;
    const auto target = static_cast<std::int64_t>(std::llround(m_clock * m_mixer->sampleRate()));
    while (m_rendered < target) {
        // Long steps are cut up to bound the buffer: 2500 frames go out as 1024, 1024 and 452.
        const int n = static_cast<int>(std::min<std::int64_t>(target - m_rendered, 1024));
        m_block.resize(static_cast<std::size_t>(n) * 2);
        m_mixer->Render(m_block.data(), n);
        if (m_sink) m_sink(m_block.data(), n);
        m_rendered += n;
    }
}

// Each call replaces the mixer, so a pointer taken from mixer() before it is no longer valid.
// Clock and frame count return to zero together; otherwise the next Advance would render too much
// or too little.
void RecordingAudioBackend::RenderTo(Sink sink, int sampleRate) {
    m_mixer = std::make_unique<Mixer>(m_project, sampleRate);
    m_sink = std::move(sink);
    m_clock = 0;
    m_rendered = 0;
}

// Returns null when there is no record. With history off, the record behind the pointer may later
// be reused for another instance once this one is released.
const RecordingAudioBackend::InstanceRecord* RecordingAudioBackend::instance(
    std::uint32_t id) const {
    auto it = m_instances.find(id);
    return it == m_instances.end() ? nullptr : &it->second;
}

float RecordingAudioBackend::global(const std::string& name, float fallback) const {
    const GlobalSet* last = nullptr;
    // Several slots may share a name, so the highest order decides: if two such slots were set as
    // the 3rd and the 7th set, the 7th answers.
    for (std::size_t s = 0; s < m_globals.size(); ++s)
        if (m_globals[s].order != 0 && (!last || m_globals[s].order > last->order) &&
            m_project->slot(static_cast<int>(s)).name == name)
            last = &m_globals[s];
    return last ? last->value : fallback;
}

float RecordingAudioBackend::busVolume(const std::string& path, float fallback) const {
    auto it = m_busVolumes.find(path);
    return it == m_busVolumes.end() ? fallback : it->second;
}

// Searching backwards from position 0 can match only at the start of the line, which makes this a
// prefix test. "start event:/a" therefore also counts "start event:/ab #2", and an empty prefix
// counts every call.
int RecordingAudioBackend::Count(const std::string& prefix) const {
    int n = 0;
    for (auto& c : m_calls) n += c.rfind(prefix, 0) == 0;
    return n;
}

// Only the log is emptied; instance records, globals and bus volumes stay.
void RecordingAudioBackend::ClearCalls() {
    m_calls.clear();
    m_commands.clear();
}

}  // namespace engine
