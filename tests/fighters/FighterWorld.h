#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TestWorld.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSystem.h"
#include "engine/device/Haptics.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/SpriteSheets.h"
#include "framework/audio/AudioManager.h"
#include "framework/audio/AudioManagerBuilder.h"
#include "framework/audio/EventPaths.h"
#include "framework/events/GameEvent.h"
#include "framework/events/GameEventListener.h"
#include "framework/variables/Variables.h"
#include "framework/vibration/VibrationManager.h"
#include "framework/vibration/VibrationsContainer.h"

namespace fightertest {

namespace Paths = Velmora_Utils::AudioManagement::EventPaths;
using Velmora_Utils::GameEvent::GameEvent;

// A clip of one sprite with events at known times.
inline std::shared_ptr<engine::AnimationClip> Clip(
    const std::string& name, const std::string& sprite, float length, bool loop,
    std::vector<std::pair<float, std::string>> events = {}) {
    auto c = std::make_shared<engine::AnimationClip>();
    c->name = name;
    c->length = length;
    c->loop = loop;
    c->AddFrame(0, sprite);
    for (auto& [t, fn] : events) c->AddEvent(t, fn);
    return c;
}

// The level's sound and vibration managers on recording backends. Each vibration pattern the
// fighters use is one row shorter than a frame, of its own length in milliseconds (1 to 4), so
// a vibrator call names its pattern.
class FighterWorld : public TestWorld {
protected:
    FighterWorld() {
        Velmora_Utils::AudioManagement::BuildGameAudioManager(*eng);
        for (auto [id, seconds] : {std::pair{"NINJA_WINS", 0.001f},
                                   {"NINJA_WINS_MULTI", 0.002f},
                                   {"SAMURAI_BLOCKS", 0.003f},
                                   {"NINJA_FAILS", 0.004f}})
            patterns.m_vibrationPlayables.push_back({id, {{seconds, true}}});
        engine::Engine::BuildScope build(*eng);
        auto* v = Make("VibrationManager")
                      ->AddComponent<Velmora_Utils::VibrationModule::VibrationManager>();
        v->m_vibrationsContainer = &patterns;
    }
    ~FighterWorld() override { eng.reset(); }

    engine::RecordingAudioBackend& rec() {
        return *eng->GetService<engine::AudioSystem>().recording();
    }
    engine::RecordingHaptics& haptics() { return *eng->GetService<engine::Haptics>().recording(); }
    // How many times the event started since the last ClearHeard.
    int Heard(const std::string& path) { return rec().Count("start " + path + " #"); }
    void ClearHeard() {
        rec().ClearCalls();
        haptics().Clear();
    }
    // The patterns felt, by their first row in milliseconds.
    std::vector<std::int64_t> Felt() {
        std::vector<std::int64_t> out;
        for (auto& c : haptics().calls())
            if (c.kind == engine::RecordingHaptics::Kind::Vibrate) out.push_back(c.milliseconds);
        return out;
    }
    engine::AudioEventEmitter* MainTrack() {
        return Velmora_Utils::AudioManagement::AudioManager::Instance->GetEvent(Paths::MainTrack);
    }
    static float Param(engine::AudioEventEmitter* e, const std::string& name) {
        for (auto& p : e->m_params)
            if (p.name == name) return p.value;
        return -1;
    }
    // Journals "name" each time the event is raised.
    void Listen(GameEvent& event, const std::string& name) {
        engine::Engine::BuildScope build(*eng);
        auto* l =
            Make("listen " + name)->AddComponent<Velmora_Utils::GameEvent::GameEventListener>();
        l->Event = &event;
        l->Response.Add([this, name] { j.Add(name); });
    }

    Velmora_Utils::VibrationModule::VibrationsContainer patterns;
};

}  // namespace fightertest
