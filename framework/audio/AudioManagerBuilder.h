#pragma once
#include <string>
#include <vector>

#include "engine/audio/AudioProject.h"
#include "engine/core/Engine.h"
#include "framework/audio/AudioManager.h"

namespace Velmora_Utils::AudioManagement {

// The audio manager's scene object as a scene builds it: a root object with the manager and
// one child per event of the project, each with its emitter (fade-out on stop as the event
// declares). The manager wakes when the outermost build closes, fields already set.
AudioManager* BuildAudioManager(engine::Engine& engine, const engine::AudioProject& project,
                                std::vector<SceneAudiosContainer> records,
                                const std::string& name = "AudioManager");
// The game's project and the game's per-scene records.
AudioManager* BuildGameAudioManager(engine::Engine& engine);

}  // namespace Velmora_Utils::AudioManagement
