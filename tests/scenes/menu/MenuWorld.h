#pragma once
#include <string>

#include "TestWorld.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/render/Camera.h"
#include "engine/storage/Settings.h"
#include "engine/ui/UI.h"
#include "scenes/GameScenes.h"

// The game's scenes with the run's persistent managers up (Boot), then the main menu; what the
// tests press they press through the UI at the control's place on screen.
class MenuWorld : public TestWorld {
protected:
    void SetUp() override {
        tsubaro::RegisterGameScenes(*eng);
        Prepare();
        eng->LoadSceneImmediate(tsubaro::kBootScene);
        eng->LoadSceneImmediate("MainMenu");
        Frames(2);
    }
    // Settings stored before the menu starts.
    virtual void Prepare() {}

    engine::Settings& store() { return eng->settings(); }
    engine::RecordingAudioBackend& rec() {
        return *eng->GetService<engine::AudioSystem>().recording();
    }
    engine::GameObject* Shown(const std::string& name) { return eng->Find(name); }
    bool Click(const std::string& name) {
        engine::GameObject* o = eng->Find(name);
        if (!o) return false;
        engine::Vec3 s = engine::Camera::main()->WorldToScreenPoint(o->transform().position());
        return engine::UI::Of(*eng).Click({s.x, s.y});
    }
    bool StepUntilScene(const std::string& name, int maxFrames = 600) {
        for (int f = 0; f < maxFrames && eng->activeScene().name != name; ++f) eng->Step(1.0f / 60);
        return eng->activeScene().name == name;
    }
};
