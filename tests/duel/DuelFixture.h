#pragma once
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "TestWorld.h"
#include "duel/Action.h"
#include "duel/ActionTimeBar.h"
#include "duel/Goal.h"
#include "duel/GoalsAction.h"
#include "duel/InputsController.h"
#include "engine/core/Engine.h"
#include "engine/input/InputService.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "framework/events/GameEvent.h"
#include "framework/events/GameEventListener.h"
#include "framework/variables/Variables.h"

// A duel test scene in code: a camera framing 10 world units of height over a 540 x 960 screen
// (96 pixels a unit), the finger point on the touch layer and the input controller's shared
// variables, with touches fed frame by frame through the input service.
class DuelFixture : public TestWorld {
protected:
    using GameEvent = Velmora_Utils::GameEvent::GameEvent;
    static constexpr int kTouchLayer = 9;
    static constexpr int kFinger = 0;

    DuelFixture() {
        eng->GetService<engine::InputService>();
        eng->GetService<engine::Physics2D>();
        auto* camObject = Make("Main Camera");
        camObject->transform().SetLocalPosition({0, 0, -10});
        camera = camObject->AddComponent<engine::Camera>();
    }
    ~DuelFixture() override { eng.reset(); }

    engine::InputService& input() { return eng->GetService<engine::InputService>(); }

    // --- points
    engine::Vec2 Screen(engine::Vec2 world) const {
        engine::Vec3 s = camera->WorldToScreenPoint({world.x, world.y, 0});
        return {s.x, s.y};
    }
    engine::Vec2 fingerScreen() const { return m_at; }

    // --- touches: each call feeds the finger and runs the frame that reads it
    void Press(engine::Vec2 screen) {
        m_at = screen;
        input().InjectTouch(kFinger, engine::InputService::TouchAction::Down, screen);
        Frames(1);
    }
    void MoveTo(engine::Vec2 screen) {
        m_at = screen;
        input().InjectTouch(kFinger, engine::InputService::TouchAction::Move, screen);
        Frames(1);
    }
    void Lift() {
        input().InjectTouch(kFinger, engine::InputService::TouchAction::Up, m_at);
        Frames(1);
    }
    // Slides the held finger to `to` at `pixelsPerSecond`, one move per frame. Stops early, after
    // the frame in which `until` first holds. Returns the frames run.
    int Slide(engine::Vec2 to, float pixelsPerSecond, const std::function<bool()>& until = {}) {
        const float step = pixelsPerSecond * eng->config().fixedDeltaTime;
        int frames = 0;
        while (true) {
            engine::Vec2 d = to - m_at;
            float left = d.Length();
            engine::Vec2 next = left <= step ? to : m_at + d * (step / left);
            MoveTo(next);
            ++frames;
            if ((until && until()) || next == to) return frames;
        }
    }
    void PressAt(engine::Vec2 world) { Press(Screen(world)); }
    int SlideTo(engine::Vec2 world, float unitsPerSecond, const std::function<bool()>& until = {}) {
        return Slide(Screen(world), unitsPerSecond * 96, until);
    }

    // --- events with a counting listener
    GameEvent* Event(const std::string& name) {
        GameEvent& e = m_events[name];
        if (!m_raised.count(name)) {
            m_raised[name] = 0;
            engine::Engine::BuildScope scope(*eng);
            auto* o = Make("listener " + name);
            auto* l = o->AddComponent<Velmora_Utils::GameEvent::GameEventListener>();
            l->Event = &e;
            l->Response.Add([this, name] {
                ++m_raised[name];
                order.push_back(name);
            });
        }
        return &e;
    }
    void ClearRaised() {
        for (auto& [name, n] : m_raised) n = 0;
        order.clear();
    }
    int Raised(const std::string& name) const {
        auto it = m_raised.find(name);
        return it == m_raised.end() ? 0 : it->second;
    }

    // --- duel pieces
    engine::GameObject* MakeFingerPoint(float radius = 0.1f) {
        engine::Engine::BuildScope scope(*eng);
        auto* o = Make("FingerPoint");
        o->layer = kTouchLayer;
        o->AddComponent<engine::CircleCollider2D>()->radius = radius;
        o->AddComponent<Velmora::Tsubaro::FingerPoint>()->m_onPointerReleased = Event("released");
        o->SetActive(false);
        return o;
    }

    // The input controller over these actions (ordinary ones first, the crazy tap last).
    Velmora::Tsubaro::InputsController* MakeInputs(std::vector<engine::GameObject*> actions) {
        if (!finger) finger = MakeFingerPoint();
        engine::Engine::BuildScope scope(*eng);
        auto* ic = Make("InputsController")->AddComponent<Velmora::Tsubaro::InputsController>();
        ic->m_inputEnabled = &inputEnabled;
        ic->m_fingerPoint = finger;
        ic->m_actions = std::move(actions);
        ic->m_currentAction = &currentAction;
        return ic;
    }

    // An inactive action object with the success and fail events "success" and "fail".
    template <class A>
    A* MakeAction(const std::string& name, float actionTime = 2) {
        engine::Engine::BuildScope scope(*eng);
        auto* o = Make(name);
        auto* a = o->AddComponent<A>();
        a->m_inputEnabled = &inputEnabled;
        a->onSuccess = Event("success");
        a->onFail = Event("fail");
        a->m_actionTime = actionTime;
        o->SetActive(false);
        return a;
    }

    // Goals at world points, in sequence order, as children of the action.
    template <class G = Velmora::Tsubaro::Goal>
    std::vector<G*> AddGoals(Velmora::Tsubaro::GoalsAction* action,
                             const std::vector<engine::Vec2>& at,
                             engine::Vec2 size = {0.8f, 0.8f}) {
        engine::Engine::BuildScope scope(*eng);
        std::vector<G*> goals;
        std::vector<Velmora::Tsubaro::Goal*> all;
        for (std::size_t i = 0; i < at.size(); ++i) {
            auto* o = Make(action->gameObject().name + " goal " + std::to_string(i),
                           &action->gameObject());
            o->transform().SetLocalPosition({at[i].x, at[i].y, 0});
            o->AddComponent<engine::BoxCollider2D>()->size = size;
            G* g = o->template AddComponent<G>();
            g->m_goalsActionParent = action;
            g->m_orderInSequence = static_cast<int>(i);
            goals.push_back(g);
            all.push_back(g);
        }
        action->SetGoals(all);
        return goals;
    }

    // A time bar of full width `width` with its renderer.
    Velmora::Tsubaro::ActionTimeBar* MakeTimeBar(float width = 2) {
        engine::Engine::BuildScope scope(*eng);
        auto* o = Make("TimeBar");
        o->transform().SetLocalScale({width, 0.2f, 1});
        o->AddComponent<engine::SpriteRenderer>();
        auto* bar = o->AddComponent<Velmora::Tsubaro::ActionTimeBar>();
        bar->m_currentBarState = &barState;
        o->SetActive(false);
        return bar;
    }

    engine::Camera* camera = nullptr;
    engine::GameObject* finger = nullptr;
    Velmora_Utils::Variables::BoolVariable inputEnabled;
    Velmora_Utils::Variables::StringVariable currentAction;
    Velmora_Utils::Variables::FloatVariable barState;
    std::vector<std::string> order;  // the events raised, in order

private:
    std::map<std::string, GameEvent> m_events;
    std::map<std::string, int> m_raised;
    engine::Vec2 m_at{};
};
