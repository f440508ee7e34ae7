#include "scenes/autoplay/Autoplayer.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/input/InputService.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/Camera.h"
#include "engine/ui/UI.h"

namespace tsubaro {

using engine::Vec2;

namespace {
constexpr int kFinger = 0;
// Frames a finger rests on a target: one to move the finger point, one for the contact step.
constexpr int kHold = 3;
// The crazy tap's drumming: down two frames, up two frames, fifteen taps a second.
constexpr int kQuickHold = 2;
// How long a player looks at the menu, and at the lesson, before pressing on.
constexpr int kMenuLook = 30;
// A human-like player watches the whole lesson once (its five demonstrations take 13.3 s).
constexpr int kLessonLook = 90, kLessonLookHuman = 810;
}  // namespace

std::optional<Autoplayer::Mode> Autoplayer::ParseMode(const std::string& t) {
    if (t == "perfect") return Mode::Perfect;
    if (t == "human") return Mode::Human;
    if (t == "idle") return Mode::Idle;
    return std::nullopt;
}

Autoplayer::Autoplayer(engine::Engine& engine, Mode mode, std::uint32_t seed)
    : m_engine(engine), m_mode(mode), m_random(seed ^ 0x9e3779b9u) {}

engine::GameObject* Autoplayer::Named(engine::Weak<engine::GameObject>& cache,
                                      const char* name) const {
    engine::GameObject* o = cache.get();
    if (!o || o->destroyed()) {
        o = m_engine.Find(name, true);
        cache = o;
    }
    return o;
}

engine::GameObject* Autoplayer::ActiveAction() {
    engine::GameObject* actions = Named(m_actionsRoot, "Actions");
    if (!actions) return nullptr;
    for (engine::GameObject* a : actions->children())
        if (a->activeInHierarchy() && !a->destroyed()) return a;
    return nullptr;
}

Vec2 Autoplayer::ScreenOf(const engine::GameObject& o) const {
    engine::Camera* cam = engine::Camera::main();
    engine::Vec3 w = const_cast<engine::GameObject&>(o).transform().position();
    if (auto* c = o.GetComponent<engine::Collider2D>())
        w = w + engine::Vec3{c->offset.x, c->offset.y, 0};
    if (!cam) return {w.x, w.y};
    engine::Vec3 s = cam->WorldToScreenPoint(w);
    return {s.x, s.y};
}

int Autoplayer::ReactionFrames() {
    if (m_mode == Mode::Perfect) return 6;  // a tenth of a second
    return m_random.Range(12, 40);          // 0.2 to 0.65 s
}

void Autoplayer::PlanTaps(Vec2 at, int count, int start, int hold) {
    int f = start;
    for (int i = 0; i < count; ++i) {
        m_script.push_back({f, Op::Down, at});
        m_script.push_back({f + hold, Op::Up, at});
        f += 2 * hold;
    }
}

void Autoplayer::PlanSwipe(const std::vector<Vec2>& goals, int start, bool reverse) {
    std::vector<Vec2> path = goals;
    if (reverse) std::reverse(path.begin(), path.end());
    if (path.empty()) return;
    int f = start;
    m_script.push_back({f, Op::Down, path.front()});
    f += kHold;
    // Slide from goal to goal in small steps so the finger point passes through each one.
    constexpr int kStepsBetween = 3;
    for (std::size_t i = 1; i < path.size(); ++i) {
        for (int s = 1; s <= kStepsBetween; ++s) {
            float t = static_cast<float>(s) / kStepsBetween;
            Vec2 p = path[i - 1] + (path[i] - path[i - 1]) * t;
            m_script.push_back({f++, Op::Move, p});
        }
        f += 1;
    }
    // Keep moving past the head so the swipe is judged while the finger moves, then lift.
    Vec2 beyond = path.size() > 1 ? path.back() + (path.back() - path[path.size() - 2]) * 0.3f
                                  : path.back() + Vec2{4, 0};
    m_script.push_back({f++, Op::Move, beyond});
    m_script.push_back({f + 2, Op::Up, beyond});
}

void Autoplayer::PlanCrazyTap(engine::GameObject& action) {
    m_crazyTap = true;
    PlanTaps(ScreenOf(action), 1, ReactionFrames(), kQuickHold);
}

void Autoplayer::Plan(engine::GameObject& action) {
    m_script.clear();
    m_next = 0;
    m_frame = 0;
    if (action.name == "CrazyTap") {
        PlanCrazyTap(action);
        return;
    }
    m_crazyTap = false;
    std::vector<std::pair<std::string, Vec2>> goals;
    for (engine::GameObject* g : action.children())
        if (g->name.rfind("Goal", 0) == 0) goals.emplace_back(g->name, ScreenOf(*g));
    std::sort(goals.begin(), goals.end(), [](auto& a, auto& b) {
        return std::stoi(a.first.substr(4)) < std::stoi(b.first.substr(4));
    });
    std::vector<Vec2> points;
    for (auto& g : goals) points.push_back(g.second);
    if (points.empty()) return;
    int start = ReactionFrames();
    bool mistake = m_mode == Mode::Human && m_random.Range(0, 100) < 12;
    if (action.name == "Tap" || action.name == "TapDouble") {
        int count = action.name == "Tap" ? 1 : 2;
        if (mistake) count += 1;  // one tap too many
        PlanTaps(points.front(), count, start, kHold);
    } else {
        PlanSwipe(points, start, mistake);
    }
}

void Autoplayer::Inject(const Op& op) {
    if (hand) {
        m_down = op.kind != Op::Up;
        if (op.kind == Op::Down) ++m_taps;
        hand(static_cast<Press>(op.kind), op.pos);
        return;
    }
    auto& input = m_engine.GetService<engine::InputService>();
    switch (op.kind) {
        case Op::Down:
            input.InjectTouch(kFinger, engine::InputService::TouchAction::Down, op.pos);
            m_down = true;
            ++m_taps;
            break;
        case Op::Move:
            input.InjectTouch(kFinger, engine::InputService::TouchAction::Move, op.pos);
            break;
        case Op::Up:
            input.InjectTouch(kFinger, engine::InputService::TouchAction::Up, op.pos);
            m_down = false;
            break;
    }
}

bool Autoplayer::PressWhenSeen(engine::GameObject* control, int frames) {
    if (control != m_seen.get()) {
        m_seen = control;
        m_seenFrames = 0;
    }
    if (++m_seenFrames < frames) return false;
    m_seenFrames = 0;
    return engine::UI::Of(m_engine).Click(ScreenOf(*control));
}

bool Autoplayer::NavigateMenu() {
    if (m_engine.activeScene().name != "MainMenu") return false;
    // A season dialog over the menu is put away first, as a player would.
    if (engine::GameObject* later = m_engine.Find("SeasonDialogClose"))
        return PressWhenSeen(later, kMenuLook);
    // The lesson's OK, which keeps the lesson on: the store may be the player's own, and a
    // demonstration must not turn off what the player has not seen yet.
    if (engine::GameObject* ok = m_engine.Find("HowToPlayOK")) {
        const bool watch = m_mode == Mode::Human && !m_lessonWatched;
        if (!PressWhenSeen(ok, watch ? kLessonLookHuman : kLessonLook)) return false;
        m_lessonWatched = true;
        return true;
    }
    if (engine::GameObject* play = m_engine.Find("PlayButton"))
        return PressWhenSeen(play, kMenuLook);
    m_seen = nullptr;
    return false;
}

void Autoplayer::BeforeFrame() {
    if (NavigateMenu()) return;
    if (m_mode == Mode::Idle) return;
    engine::GameObject* action = ActiveAction();
    if (action != m_action.get()) {
        if (m_down && !m_script.empty()) Inject({0, Op::Up, m_script.back().pos});
        m_script.clear();
        m_next = 0;
        m_action = action;
        if (action) Plan(*action);
    }
    if (!action) return;
    while (m_next < m_script.size() && m_script[m_next].frame <= m_frame)
        Inject(m_script[m_next++]);
    // The crazy tap goes on until its bar is won: tap again whenever the last tap is done.
    if (m_crazyTap && m_next >= m_script.size()) {
        m_script.clear();
        m_next = 0;
        m_frame = 0;
        int gap = m_mode == Mode::Perfect ? kQuickHold : m_random.Range(kQuickHold, 8);
        PlanTaps(ScreenOf(*action), 1, gap, kQuickHold);
    }
    ++m_frame;
}

bool Autoplayer::gameOverShowing() {
    engine::GameObject* b = ReplayButton();
    return b && b->activeInHierarchy();
}

engine::GameObject* Autoplayer::ReplayButton() {
    // Found while the game-over menu is hidden too: it is the menu's child.
    engine::GameObject* menu = Named(m_menu, "GameOverMenu");
    return menu ? menu->FindChild("ReplayButton") : nullptr;
}

bool Autoplayer::PressReplay() {
    return PressGameOver("ReplayButton");
}

bool Autoplayer::PressMainMenu() {
    return PressGameOver("MainMenuButton");
}

bool Autoplayer::PressGameOver(const char* control) {
    if (!gameOverShowing()) {
        m_gameOverFrames = 0;
        return false;
    }
    if (++m_gameOverFrames < 30) return false;
    m_gameOverFrames = 0;
    engine::GameObject* menu = Named(m_menu, "GameOverMenu");
    engine::GameObject* b = menu ? menu->FindChild(control) : nullptr;
    return b && engine::UI::Of(m_engine).Click(ScreenOf(*b));
}

}  // namespace tsubaro
