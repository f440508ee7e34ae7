#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

Mixer::Mixer(std::shared_ptr<const AudioProject> project, int sampleRate)
    : m_project(std::move(project)),
      m_rate(sampleRate),
      m_limiterRelease(1.0f - std::exp(-1.0f / (LimiterReleaseSeconds * sampleRate))) {
    for (int s = 0; s < m_project->globalSlots(); ++s)
        m_globals[s].Set(m_project->slot(s).defaultValue, true);
    std::fill(std::begin(m_busVolume), std::end(m_busVolume), 1.0f);
    std::fill(std::begin(m_busGain), std::end(m_busGain), 1.0f);
}

Voice* Mixer::Find(std::uint32_t instance) {
    for (Voice& v : m_voices)
        if (v.active() && v.instance() == instance) return &v;
    return nullptr;
}

const Voice* Mixer::Find(std::uint32_t instance) const {
    for (const Voice& v : m_voices)
        if (v.active() && v.instance() == instance) return &v;
    return nullptr;
}

// A free voice, else the oldest one-shot, else the oldest of all.
Voice& Mixer::Allocate() {
    Voice* oldest = nullptr;
    Voice* oldestShot = nullptr;
    for (Voice& v : m_voices) {
        if (!v.active()) return v;
        if (!oldest || v.order() < oldest->order()) oldest = &v;
        if (!v.event()->looping && (!oldestShot || v.order() < oldestShot->order()))
            oldestShot = &v;
    }
    Voice& victim = oldestShot ? *oldestShot : *oldest;
    victim.Deactivate();
    return victim;
}

bool Mixer::Under(int bus, int ancestor) const {
    for (int b = bus; b >= 0; b = m_project->buses[b].parent)
        if (b == ancestor) return true;
    return false;
}

void Mixer::Apply(const AudioCommand& c) {
    const AudioProject& p = *m_project;
    switch (c.type) {
        case AudioCommandType::Start: {
            const auto& list = c.flag ? p.sources : p.events;
            if (c.index >= list.size()) return;
            Voice* v = Find(c.instance);
            if (!v) v = &Allocate();
            v->Begin(&list[c.index], c.instance, ++m_order, static_cast<float>(m_rate));
            break;
        }
        case AudioCommandType::Stop:
            if (Voice* v = Find(c.instance)) v->Stop(c.flag != 0);
            break;
        case AudioCommandType::Release:
            break;  // a released voice plays on to its end
        case AudioCommandType::SetParam:
            if (Voice* v = Find(c.instance)) v->SetParam(c.index, c.value, c.flag != 0);
            break;
        case AudioCommandType::SetGlobal:
            if (c.index < p.globalSlots()) m_globals[c.index].Set(c.value, c.flag != 0);
            break;
        case AudioCommandType::SetBusVolume:
            if (c.index < p.buses.size()) m_busVolume[c.index] = c.value;
            break;
        case AudioCommandType::StopAll:
            for (Voice& v : m_voices)
                if (v.active() && Under(v.event()->bus, c.index)) v.Stop(c.flag != 0);
            break;
    }
}

void Mixer::Render(float* out, int frames) {
    const AudioProject& p = *m_project;
    const int buses = static_cast<int>(p.buses.size());
    while (frames > 0) {
        const int n = std::min(frames, kMixBlock);
        const float seconds = static_cast<float>(n) / m_rate;
        for (int s = 0; s < p.globalSlots(); ++s) m_globals[s].Advance(seconds);
        for (int b = 0; b < buses; ++b) {  // parents come before their children
            const BusDesc& d = p.buses[b];
            float g = m_busVolume[b];
            if (d.volumeSlot >= 0) g *= std::max(0.0f, m_globals[d.volumeSlot].current);
            m_busGain[b] = d.parent >= 0 ? g * m_busGain[d.parent] : g;
        }
        std::fill(m_left, m_left + n, 0.0f);
        std::fill(m_right, m_right + n, 0.0f);
        for (Voice& v : m_voices)
            if (v.active()) v.Render(m_left, m_right, n, m_globals, m_busGain[v.event()->bus]);
        Limit(out, n);
        out += 2 * n;
        frames -= n;
    }
}

// The master bus. Both channels share one gain so that a loud left never shifts the image. The
// gain drops in the very sample a peak would pass the ceiling, so nothing is ever clipped, and
// recovers smoothly: the last-life heartbeat over the music is held down without crackle, and
// a mix under the ceiling is only lowered by the fixed headroom.
void Mixer::Limit(float* out, int n) {
    float g = m_limiterGain;
    const float release = m_limiterRelease;
    for (int k = 0; k < n; ++k) {
        const float l = m_left[k] * MasterHeadroom, r = m_right[k] * MasterHeadroom;
        g += (1.0f - g) * release;
        const float peak = std::max(std::fabs(l), std::fabs(r)) * g;
        if (peak > MasterCeiling) g *= MasterCeiling / peak;
        // A hair of rounding must not reach full scale either.
        out[2 * k] = std::clamp(l * g, -MasterCeiling, MasterCeiling);
        out[2 * k + 1] = std::clamp(r * g, -MasterCeiling, MasterCeiling);
    }
    m_limiterGain = g;
}

int Mixer::activeVoices() const {
    int n = 0;
    for (const Voice& v : m_voices) n += v.active();
    return n;
}

bool Mixer::IsSounding(std::uint32_t instance) const {
    return Find(instance) != nullptr;
}

int Mixer::SectionOf(std::uint32_t instance) const {
    const Voice* v = Find(instance);
    return v ? v->section() : -1;
}

float Mixer::LocalValue(std::uint32_t instance, int slot) const {
    const Voice* v = Find(instance);
    return v ? v->param(slot) : 0.0f;
}

}  // namespace engine
