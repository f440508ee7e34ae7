/*
 * Measures how fast whole duel turns simulate and how much they allocate, with a scripted swipe as
 * the player. The scene builds a camera, a finger, one arrow with three goals and the controller,
 * then listens to the success and fail events. A turn deals, injects touches and steps the engine
 * until a listener raises one of two counters, which is how the script learns of the verdict. The
 * benchmark warms a scene up before it times and counts, and reports an error unless every
 * measured turn succeeded.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>

#include "AllocCounter.h"
#include "duel/ArrowAction.h"
#include "duel/Goal.h"
#include "duel/InputsController.h"
#include "engine/core/ClassState.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/input/InputService.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "framework/events/GameEvent.h"
#include "framework/events/GameEventListener.h"
#include "framework/variables/Variables.h"

namespace {

using engine::GameObject;
using engine::InputService;
using engine::Vec2;
using namespace Velmora::Tsubaro;

constexpr int kTurns = 10000;
constexpr int kWarmupTurns = 100;

// One right-arrow action of three goals, dealt every turn and swiped by a script.
struct DuelScene {
    engine::Engine eng;
    Velmora_Utils::Variables::BoolVariable inputEnabled;
    Velmora_Utils::Variables::StringVariable currentAction;
    Velmora_Utils::GameEvent::GameEvent onSuccess, onFail;
    InputsController* inputs = nullptr;
    engine::Camera* camera = nullptr;
    int successes = 0, fails = 0;

    DuelScene() {
        engine::ClassState::ResetAll();
        engine::Debug::SetConsole(false);
        eng.GetService<InputService>();
        eng.GetService<engine::Physics2D>();
        // Stays open to the end of the constructor, so the listeners are built inside it too.
        engine::Engine::BuildScope scope(eng);
        GameObject* cam = eng.CreateObject("Main Camera");
        cam->transform().SetLocalPosition({0, 0, -10});
        camera = cam->AddComponent<engine::Camera>();

        GameObject* finger = eng.CreateObject("FingerPoint");
        finger->layer = 9;
        finger->AddComponent<engine::CircleCollider2D>()->radius = 0.1f;
        finger->AddComponent<FingerPoint>();
        finger->SetActive(false);

        GameObject* arrowObject = eng.CreateObject("Right");
        auto* arrow = arrowObject->AddComponent<ArrowAction>();
        arrow->m_type = ArrowAction::ArrowType::Right;
        arrow->m_inputEnabled = &inputEnabled;
        arrow->onSuccess = &onSuccess;
        arrow->onFail = &onFail;
        arrow->m_actionTime = 1.5f;
        std::vector<Goal*> goals;
        for (int i = 0; i < 3; ++i) {
            GameObject* g = eng.CreateObject("goal", arrowObject);
            // Centres fall at x = -1, 0 and 1; with boxes 0.6 wide the first spans -1.3 to -0.7.
            // Order in sequence rises with x, so a swipe to the right meets the goals in order.
            g->transform().SetLocalPosition({static_cast<float>(i - 1), 0, 0});
            g->AddComponent<engine::BoxCollider2D>()->size = {0.6f, 0.6f};
            Goal* goal = g->AddComponent<Goal>();
            goal->m_goalsActionParent = arrow;
            goal->m_orderInSequence = i;
            goals.push_back(goal);
        }
        arrow->SetGoals(goals);
        arrowObject->SetActive(false);
        GameObject* crazy = eng.CreateObject("CrazyTap");
        crazy->SetActive(false);

        inputs = eng.CreateObject("InputsController")->AddComponent<InputsController>();
        inputs->m_inputEnabled = &inputEnabled;
        inputs->m_fingerPoint = finger;
        inputs->m_actions = {arrowObject, crazy};
        inputs->m_currentAction = &currentAction;

        Listen(onSuccess, &successes);
        Listen(onFail, &fails);
    }
    // The console switch is static and outlives the scene, so it is turned back on here.
    ~DuelScene() { engine::Debug::SetConsole(true); }

    void Listen(Velmora_Utils::GameEvent::GameEvent& e, int* count) {
        auto* l = eng.CreateObject("listener")
                      ->AddComponent<Velmora_Utils::GameEvent::GameEventListener>();
        l->Event = &e;
        // Count first, then close the input: Turn sees the verdict as a change in the sum of both
        // counters.
        l->Response.Add(inputs, [this, count] {
            ++*count;
            inputs->DisableInput();
        });
    }
    // Takes a world point on the z = 0 plane and gives the screen point that touches are injected
    // in, so the script can steer in world units.
    Vec2 Screen(float x, float y) const {
        auto s = camera->WorldToScreenPoint({x, y, 0});
        return {s.x, s.y};
    }

    // One turn: deal, press left of the arrow, swipe right until judged, lift.
    // Returns the frames it took.
    int Turn() {
        auto& in = eng.GetService<InputService>();
        const int judged = successes + fails;
        int frames = 0;
        inputs->OnPrepareForQTE();
        // With a radius of 0.1 the finger reaches to -1.7, clear of the first goal's left edge at
        // -1.3.
        float x = -1.8f;
        in.InjectTouch(0, InputService::TouchAction::Down, Screen(x, 0));
        eng.Step(1.0f / 60);
        ++frames;
        // The cap of 120 frames ends a turn that is never judged; neither counter moves then, and
        // the benchmark's success check catches it.
        while (successes + fails == judged && frames < 120) {
            x += 0.1f;  // 6 units a second
            in.InjectTouch(0, InputService::TouchAction::Move, Screen(x, 0));
            eng.Step(1.0f / 60);
            ++frames;
        }
        in.InjectTouch(0, InputService::TouchAction::Up, Screen(x, 0));
        // Two frames run with the finger lifted before the next deal, and they count in the
        // result: a loop left at 25 frames returns 27.
        eng.StepFrames(2);
        return frames + 2;
    }
};

void BM_DuelTurnsWithAScriptedSwipe(benchmark::State& state) {
    for (auto _ : state) {
        DuelScene scene;
        scene.eng.StepFrames(1);
        // Warm-up keeps first-time allocations out of the count. Its successes are subtracted
        // through the snapshot below, but a fail here still trips the check, which wants zero
        // fails overall.
        for (int i = 0; i < kWarmupTurns; ++i) scene.Turn();
        const int before = scene.successes;
        long frames = 0;
        bench::AllocScope allocs;
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kTurns; ++i) frames += scene.Turn();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Read before the counters are filled, since adding entries to that map may allocate.
        const std::size_t allocations = allocs.count();
        if (scene.successes - before != kTurns || scene.fails != 0)
            state.SkipWithError("a scripted swipe was not judged a success");
        // Uses its own clock, because the benchmark's time per iteration also covers building the
        // scene and warming up. Each iteration overwrites these counters, so the last one's
        // figures are reported.
        state.counters["sim_frames_per_s"] = static_cast<double>(frames) / seconds;
        state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
        state.counters["frames_per_turn"] = static_cast<double>(frames) / kTurns;
    }
}
BENCHMARK(BM_DuelTurnsWithAScriptedSwipe)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
