/*
 * Keeps the main thread's account of event and source instances and turns changes to them into
 * AudioCommands for the backend. A sound is created from the project as an Idle instance, then
 * started, stopped and released by id; its state and parameters are held here, so queries never
 * ask the backend. Send makes a recording backend if there is none yet. EndOfFrame counts down the
 * time left, forgets released instances that have ended, then advances the backend by the same
 * delta time. Global and mixer parameters share one slot array.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/audio/Mixer.h"
#include "engine/audio/SdlAudioBackend.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"

namespace engine {

AudioSystem::AudioSystem(Engine& engine) : m_engine(engine) {
    // Instances for as many sounds as the mixer can play at once are made up front: a duel
    // that reaches a new high of sounds at once takes a spare rather than asking the heap.
    m_spareNodes.reserve(2 * Mixer::MaxVoices);
    // Each node is extracted before the next is made, so key 0 is free again on every turn; Create
    // gives the node its real id.
    for (int i = 0; i < Mixer::MaxVoices; ++i)
        m_spareNodes.push_back(m_instances.extract(m_instances.try_emplace(0).first));
}

AudioSystem::~AudioSystem() {
    FinishWav();
    m_backend.reset();
}

AudioSystem& AudioSystem::Current() {
    return Engine::Current().GetService<AudioSystem>();
}

// ---------------------------------------------------------------- project and output

void AudioSystem::SetProject(std::shared_ptr<const AudioProject> project) {
    // Whether a device was playing must be read before the backend is reset, since it decides if
    // one is reopened below.
    const bool device = m_backend && !dynamic_cast<RecordingAudioBackend*>(m_backend.get());
    // Instances point into the old project's descriptions, so they go before m_project lets go of
    // it.
    m_instances.clear();
    m_project = std::move(project);
    m_backend.reset();
    for (int s = 0; s < m_project->globalSlots(); ++s)
        m_globals[s] = m_project->slot(s).defaultValue;
    std::fill(std::begin(m_busVolume), std::end(m_busVolume), 1.0f);
    if (device) OpenDevice();
}

const AudioProject& AudioSystem::project() {
    if (!m_project) SetProject(AudioProject::Game());
    return *m_project;
}

void AudioSystem::EnsureBackend() {
    project();
    if (!m_backend) m_backend = std::make_unique<RecordingAudioBackend>(m_project);
}

AudioBackend& AudioSystem::backend() {
    EnsureBackend();
    return *m_backend;
}

RecordingAudioBackend* AudioSystem::recording() {
    EnsureBackend();
    return dynamic_cast<RecordingAudioBackend*>(m_backend.get());
}

// On failure a recording backend is installed before false is returned, so callers can go on
// sending commands.
bool AudioSystem::OpenDevice() {
    project();
    std::string error;
    auto device = SdlAudioBackend::Open(m_project, &error);
    if (!device) {
        UseRecording(error.empty() ? "the audio device did not open" : error);
        return false;
    }
    m_backend = std::move(device);
    return true;
}

void AudioSystem::UseRecording(const std::string& reason) {
    project();
    m_backend = std::make_unique<RecordingAudioBackend>(m_project);
    if (!reason.empty())
        Debug::Log("Audio: no audio device (" + reason + "); sounds are recorded, not played");
}

void AudioSystem::RenderOffline(RecordingAudioBackend::Sink sink) {
    UseRecording();
    recording()->RenderTo(std::move(sink));
}

bool AudioSystem::RenderToWav(const std::string& path) {
    if (!m_wav.Open(path, Mixer::DefaultSampleRate)) {
        Debug::LogError("Audio: cannot write " + path);
        return false;
    }
    RenderOffline([this](const float* stereo, int frames) { m_wav.Write(stereo, frames); });
    return true;
}

bool AudioSystem::FinishWav() {
    return m_wav.Close();
}

void AudioSystem::Send(const AudioCommand& c) {
    EnsureBackend();
    m_backend->Submit(c);
}

// ---------------------------------------------------------------- instances

AudioSystem::InstanceId AudioSystem::Create(bool source, int index) {
    InstanceId id = m_nextId++;
    Instances::iterator at;
    if (m_spareNodes.empty()) {
        at = m_instances.try_emplace(m_instances.end(), id);
        // Room for every node made so far to wait as a spare: forgetting never grows the list.
        if (m_spareNodes.capacity() < m_instances.size())
            m_spareNodes.reserve(2 * m_instances.size());
    } else {
        Instances::node_type node = std::move(m_spareNodes.back());
        m_spareNodes.pop_back();
        // A key may be changed only while its node is outside the map. The fresh Instance wipes
        // the last user's state, released flag and parameters.
        node.key() = id;
        node.mapped() = Instance{};
        at = m_instances.insert(m_instances.end(), std::move(node));
    }
    Instance& in = at->second;
    in.source = source;
    in.index = index;
    in.desc = source ? &m_project->sources[index] : &m_project->events[index];
    for (std::size_t i = 0; i < in.desc->params.size(); ++i)
        in.params[i] = in.desc->params[i].defaultValue;
    return id;
}

AudioSystem::InstanceId AudioSystem::CreateInstance(const std::string& path) {
    int e = project().FindEvent(path);
    return e < 0 ? 0 : Create(false, e);
}

AudioSystem::InstanceId AudioSystem::CreateSourceInstance(const std::string& name) {
    int s = project().FindSource(name);
    return s < 0 ? 0 : Create(true, s);
}

AudioSystem::Instance* AudioSystem::Find(InstanceId id) {
    auto it = m_instances.find(id);
    return it == m_instances.end() ? nullptr : &it->second;
}

const AudioSystem::Instance* AudioSystem::Find(InstanceId id) const {
    auto it = m_instances.find(id);
    return it == m_instances.end() ? nullptr : &it->second;
}

// Also restarts: the time left goes back to the full length and the mixer begins the voice of the
// same id anew. Parameters set while Idle or Stopped reach the mixer here.
void AudioSystem::Start(InstanceId id) {
    Instance* in = Find(id);
    if (!in) return;
    in->state = PlaybackState::Playing;
    in->remaining = in->desc->length;
    AudioCommand c;
    c.type = AudioCommandType::Start;
    c.instance = id;
    c.index = static_cast<std::uint16_t>(in->index);
    c.flag = in->source;
    // Start goes ahead of the parameters because the mixer drops SetParam for an instance with no
    // active voice.
    Send(c);
    // The mixer's voice starts from the defaults: bring it to the instance's values at once.
    for (std::size_t i = 0; i < in->desc->params.size(); ++i) {
        if (in->params[i] == in->desc->params[i].defaultValue) continue;
        AudioCommand p;
        p.type = AudioCommandType::SetParam;
        p.instance = id;
        p.index = static_cast<std::uint16_t>(i);
        p.value = in->params[i];
        p.flag = 1;
        Send(p);
    }
}

void AudioSystem::Stop(InstanceId id, StopMode mode) {
    Instance* in = Find(id);
    if (!in || in->state == PlaybackState::Idle || in->state == PlaybackState::Stopped) return;
    // A fade needs all three: the caller allows it, the event asks for it and its time is above
    // zero. With a fadeOut of 0.5 such a stop stays Stopping for half a second; an Immediate one
    // is Stopped at once.
    const bool fade =
        mode == StopMode::AllowFadeout && in->desc->stopFadesOut && in->desc->fadeOut > 0;
    // A second fading stop must not restart the countdown; an Immediate one passes and cuts the
    // fade short.
    if (in->state == PlaybackState::Stopping && fade) return;
    AudioCommand c;
    c.type = AudioCommandType::Stop;
    c.instance = id;
    c.flag = mode == StopMode::AllowFadeout;
    Send(c);
    if (fade) {
        in->state = PlaybackState::Stopping;
        in->remaining = in->desc->fadeOut;
    } else {
        in->state = PlaybackState::Stopped;
    }
}

void AudioSystem::Release(InstanceId id) {
    Instance* in = Find(id);
    if (!in || in->released) return;
    in->released = true;
    AudioCommand c;
    c.type = AudioCommandType::Release;
    c.instance = id;
    Send(c);
    // EndOfFrame forgets only Stopped instances, so an Idle one has to go here. One still sounding
    // is left to EndOfFrame or StopAll.
    if (in->state == PlaybackState::Idle || in->state == PlaybackState::Stopped)
        Forget(m_instances.find(id));
}

PlaybackState AudioSystem::State(InstanceId id) const {
    const Instance* in = Find(id);
    return in ? in->state : PlaybackState::Stopped;
}

bool AudioSystem::IsPlaying(InstanceId id) const {
    PlaybackState s = State(id);
    return s == PlaybackState::Playing || s == PlaybackState::Stopping;
}

bool AudioSystem::IsOneShot(InstanceId id) const {
    const Instance* in = Find(id);
    return in && !in->desc->looping;
}

// The value is clamped to the parameter's range and kept: with a range of 0 to 1, 1.5 is stored as
// 1. False means an unknown id or name, not a clamped value.
bool AudioSystem::SetParameter(InstanceId id, const std::string& name, float value, bool instant) {
    Instance* in = Find(id);
    if (!in) return false;
    int slot = in->desc->FindParam(name);
    if (slot < 0) return false;
    const ParamDesc& d = in->desc->params[slot];
    value = std::clamp(value, d.min, d.max);
    in->params[slot] = value;
    if (in->state == PlaybackState::Idle || in->state == PlaybackState::Stopped) return true;
    AudioCommand c;
    c.type = AudioCommandType::SetParam;
    c.instance = id;
    c.index = static_cast<std::uint16_t>(slot);
    c.value = value;
    c.flag = instant;
    Send(c);
    return true;
}

// Gives the last value set, not where a glide stands. An unknown id or name gives NaN, which must
// be tested with std::isnan because it equals nothing, itself included.
float AudioSystem::GetParameter(InstanceId id, const std::string& name) const {
    const Instance* in = Find(id);
    int slot = in ? in->desc->FindParam(name) : -1;
    return slot < 0 ? std::numeric_limits<float>::quiet_NaN() : in->params[slot];
}

// Releasing right after the start lets the instance go by itself when its length runs out. A
// looping event has no such end and, with no id handed back, plays until its bus is stopped.
bool AudioSystem::PlayOneShot(const std::string& path) {
    InstanceId id = CreateInstance(path);
    if (!id) return false;
    Start(id);
    Release(id);
    return true;
}

AudioSystem::Instances::iterator AudioSystem::Forget(Instances::iterator it) {
    auto next = std::next(it);
    m_spareNodes.push_back(m_instances.extract(it));
    return next;
}

void AudioSystem::EndOfFrame() {
    const double dt = m_engine.deltaTime();
    for (auto it = m_instances.begin(); it != m_instances.end();) {
        Instance& in = it->second;
        if (in.state == PlaybackState::Playing || in.state == PlaybackState::Stopping) {
            // An infinite length stays infinite here, so a looping event leaves Playing only
            // through Stop or StopAll.
            in.remaining -= dt;
            // The tolerance absorbs rounding: taking 0.1 from 1.0 ten times in doubles leaves
            // about 1.4e-16, not 0, which would cost one more frame.
            if (in.remaining <= 1e-9) in.state = PlaybackState::Stopped;
        }
        if (in.released && in.state == PlaybackState::Stopped)
            it = Forget(it);
        else
            ++it;
    }
    if (m_backend) m_backend->Advance(dt);
}

// ---------------------------------------------------------------- globals and buses

bool AudioSystem::SetSlot(int slot, float value, bool instant) {
    // A negative slot means the name was not found. m_project is used directly below, so callers
    // get their slot through project(), which loads it first.
    if (slot < 0) return false;
    const ParamDesc& d = m_project->slot(slot);
    value = std::clamp(value, d.min, d.max);
    m_globals[slot] = value;
    AudioCommand c;
    c.type = AudioCommandType::SetGlobal;
    c.index = static_cast<std::uint16_t>(slot);
    c.value = value;
    c.flag = instant;
    Send(c);
    return true;
}

bool AudioSystem::SetParameterByName(const std::string& name, float value, bool instant) {
    return SetSlot(project().FindGlobal(name), value, instant);
}

// Being const, this cannot load the project: until something else has, every name is unknown.
float AudioSystem::GetParameterByName(const std::string& name) const {
    int slot = m_project ? m_project->FindGlobal(name) : -1;
    return slot < 0 ? std::numeric_limits<float>::quiet_NaN() : m_globals[slot];
}

// Mixer parameters sit after the globals in m_globals: with 3 globals the first of them is slot 3.
// The change is sent without the instant flag.
bool AudioSystem::SetMixerFloat(const std::string& name, float value) {
    return SetSlot(project().FindMixerParam(name), value, false);
}

bool AudioSystem::GetMixerFloat(const std::string& name, float& value) const {
    int slot = m_project ? m_project->FindMixerParam(name) : -1;
    if (slot < 0) return false;
    value = m_globals[slot];
    return true;
}

Bus AudioSystem::GetBus(const std::string& path) {
    Bus b;
    int index = project().FindBus(path);
    if (index < 0) return b;
    b.m_system = this;
    b.m_index = index;
    return b;
}

// Climbs the parent links, counting a bus as under itself. If 2 is a child of 1 and 1 of root 0,
// Under(2, 0) visits 2, 1, 0 and is true; Under(1, 2) runs off the root at -1 and is false.
bool AudioSystem::Under(int bus, int ancestor) const {
    for (int b = bus; b >= 0; b = m_project->buses[b].parent)
        if (b == ancestor) return true;
    return false;
}

void AudioSystem::StopAll(int bus, StopMode mode) {
    AudioCommand c;
    c.type = AudioCommandType::StopAll;
    c.index = static_cast<std::uint16_t>(bus);
    c.flag = mode == StopMode::AllowFadeout;
    // One command covers the whole bus, as the mixer picks out its own voices; the loop then
    // brings the instances here into step.
    Send(c);
    for (auto it = m_instances.begin(); it != m_instances.end();) {
        Instance& in = it->second;
        bool live = in.state == PlaybackState::Playing || in.state == PlaybackState::Stopping;
        if (live && Under(in.desc->bus, bus)) {
            bool fade =
                mode == StopMode::AllowFadeout && in.desc->stopFadesOut && in.desc->fadeOut > 0;
            // A fade already running keeps its time left. Without a fade the instance ends now
            // and, if released, is forgotten in this same pass.
            if (fade && in.state == PlaybackState::Playing) {
                in.state = PlaybackState::Stopping;
                in.remaining = in.desc->fadeOut;
            } else if (!fade) {
                in.state = PlaybackState::Stopped;
            }
        }
        if (in.released && in.state == PlaybackState::Stopped)
            it = Forget(it);
        else
            ++it;
    }
}

// The volume is stored as given, without clamping. The mixer multiplies in the parents: leaving
// volume parameters aside, 0.5 under a parent at 0.5 sounds at 0.25, yet volume() still gives 0.5.
bool Bus::setVolume(float volume) {
    if (!isValid()) return false;
    m_system->m_busVolume[m_index] = volume;
    AudioCommand c;
    c.type = AudioCommandType::SetBusVolume;
    c.index = static_cast<std::uint16_t>(m_index);
    c.value = volume;
    m_system->Send(c);
    return true;
}

float Bus::volume() const {
    return isValid() ? m_system->m_busVolume[m_index] : 0.0f;
}

bool Bus::stopAllEvents(StopMode mode) {
    if (!isValid()) return false;
    m_system->StopAll(m_index, mode);
    return true;
}

bool AudioMixer::SetFloat(const std::string& name, float value) {
    return m_system->SetMixerFloat(name, value);
}
bool AudioMixer::GetFloat(const std::string& name, float& value) const {
    return m_system->GetMixerFloat(name, value);
}

}  // namespace engine
