#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationSystem.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"

namespace engine {

namespace {
const std::string kNone;
constexpr int kMostCyclesPerFrame = 8;
}  // namespace

Animator::~Animator() {
    for (Guard* g = m_guard; g; g = g->outer) g->alive = false;
}

void Animator::Awake() {
    m_system = &gameObject().engine().GetService<AnimationSystem>();
    m_system->Add(this);
}

void Animator::OnEnable() {
    if (m_system) m_system->SetOn(this, true);
}

void Animator::OnDestroy() {
    if (auto* s = gameObject().engine().FindService<AnimationSystem>()) s->Remove(this);
    m_system = nullptr;
}

// A controller switched off starts again from its entry, with fresh parameters. Clearing
// here rather than on enable keeps what a sibling sets in its own OnEnable.
void Animator::OnDisable() {
    if (m_system) m_system->SetOn(this, false);
    m_needsEntry = true;
    m_ints.clear();
    m_selectorSettled = false;
    m_triggers.clear();
}

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    if (m_guard && m_controller) {
        Guard* outermost = m_guard;
        while (outermost->outer) outermost = outermost->outer;
        outermost->kept.push_back(std::move(m_controller));
    }
    m_controller = std::move(controller);
    m_selectorSettled = false;  // another controller may read another parameter
    m_resolved.clear();         // its clips are other clips
    ++m_lookups;
    m_lastResolved = 0;
    ForgetShown();
    Prepare();
    m_clip = nullptr;
    m_state = -1;
    m_time = 0;
    m_needsEntry = true;
    ++m_generation;
}

void Animator::Prepare() {
    if (!m_controller) return;
    // Room made with the controller, so that a clip first shown late in a run (the crazy tap's)
    // or a trigger first set then asks the heap for nothing. The sprites stay looked up as they
    // first show.
    std::size_t triggers = m_controller->anyState().size();
    for (const AnimatorState& s : m_controller->states()) triggers += s.triggers.size();
    m_triggers.reserve(triggers);
    if (!m_spriteShow) return;
    m_resolved.reserve(m_controller->states().size());
    for (const AnimatorState& s : m_controller->states()) {
        const AnimationClip* c = s.clip.get();
        if (!c || c->frames().empty()) continue;
        if (std::any_of(m_resolved.begin(), m_resolved.end(),
                        [c](const Resolved& r) { return r.clip == c; }))
            continue;
        m_resolved.emplace_back(c);
    }
}

void Animator::SetInteger(const std::string& name, int value) {
    m_selectorSettled = false;
    for (auto& [n, v] : m_ints)
        if (n == name) {
            v = value;
            return;
        }
    m_ints.emplace_back(name, value);
}

int Animator::GetInteger(const std::string& name) const {
    for (auto& [n, v] : m_ints)
        if (n == name) return v;
    return 0;
}

void Animator::SetTrigger(const std::string& name) {
    if (std::find(m_triggers.begin(), m_triggers.end(), name) == m_triggers.end())
        m_triggers.push_back(name);
}

void Animator::Play(const std::string& state) {
    int i = m_controller ? m_controller->Find(state) : -1;
    if (i < 0) {
        Debug::LogWarning("Animator on '" + gameObject().name + "' has no state '" + state + "'");
        return;
    }
    if (m_needsEntry) {
        m_needsEntry = false;
        m_appliedValue = GetInteger(m_controller->parameter);
    }
    Enter(i);
}

void Animator::Rebind() {
    m_ints.clear();
    m_selectorSettled = false;
    m_triggers.clear();
    if (!m_controller) return;
    EnterFromEntry();
}

const std::string& Animator::currentState() const {
    return m_state >= 0 ? m_controller->states()[m_state].name : kNone;
}

const std::string& Animator::sprite() const {
    const AnimationClip* c = clip();
    return c ? c->SpriteAt(m_time) : kNone;
}

void Animator::BindSprite(std::function<void(const std::string&)> sink, Component* owner) {
    m_spriteResolve = nullptr;
    m_spriteShow = nullptr;
    m_resolved.clear();
    ++m_lookups;
    ForgetShown();
    m_spriteSink = std::move(sink);
    m_spriteOwner = owner;
    m_spriteHasOwner = owner != nullptr;
}

void Animator::BindLookup(std::function<const void*(const std::string&)> resolve,
                          std::function<void(const void*)> show, Component* owner) {
    m_spriteSink = nullptr;
    m_spriteResolve = std::move(resolve);
    m_spriteShow = std::move(show);
    m_resolved.clear();
    ++m_lookups;
    m_lastResolved = 0;
    ForgetShown();
    Prepare();
    m_spriteOwner = owner;
    m_spriteHasOwner = owner != nullptr;
}

void Animator::BindEvent(const std::string& function, std::function<void()> fn, Component* owner) {
    m_bindings.push_back({function, Weak<Component>(owner), owner != nullptr, std::move(fn)});
}

void Animator::Enter(int state) {
    m_state = state;
    m_clip = m_controller->states()[state].clip.get();
    m_time = 0;
    m_ended = false;
    ++m_generation;
}

void Animator::EnterFromEntry() {
    m_needsEntry = false;
    m_appliedValue = GetInteger(m_controller->parameter);
    int i = m_controller->FindByValue(m_appliedValue);
    Enter(i >= 0 ? i : m_controller->DefaultIndex());
}

// One transition a frame: a change of the selector first, else the first set trigger that
// leads somewhere from here.
void Animator::TakeTransition() {
    // Once looked at, the selector holds the applied value until a parameter is written.
    if (!m_selectorSettled) {
        m_selectorSettled = true;
        int value = GetInteger(m_controller->parameter);
        if (value != m_appliedValue) {
            m_appliedValue = value;
            int to = m_controller->FindByValue(value);
            if (to >= 0 && to != m_state) {
                Enter(to);
                return;
            }
        }
    }
    for (std::size_t i = 0; i < m_triggers.size(); ++i) {
        int to = m_controller->TriggerTarget(m_state, m_triggers[i]);
        if (to < 0) continue;
        m_triggers.erase(m_triggers.begin() + static_cast<std::ptrdiff_t>(i));
        Enter(to);
        return;
    }
}

void Animator::Tick(float deltaTime) {
    // A state is only ever entered on a controller that has states.
    if (m_state < 0 && (!m_controller || m_controller->states().empty())) return;
    // A speed that is not a finite number freezes the clip rather than breaking its time.
    double amount = static_cast<double>(deltaTime) * std::max(0.0f, m_speed);
    if (!std::isfinite(amount)) amount = 0;
    // Most frames: nothing to enter or take, and the clip moves on inside itself past no
    // event. That is all Advance would do then, and nothing of the clip's can run meanwhile.
    if (!m_needsEntry && m_selectorSettled && m_triggers.empty() && m_clip && !m_ended) {
        const double to = m_time + amount;
        if (to < m_clip->length && !m_clip->MayHaveEventsIn(m_time, to)) {
            m_time = to;
            Output();
            return;
        }
    }
    TickThroughChanges(amount);
}

void Animator::TickThroughChanges(double amount) {
    Guard guard(*this);  // an event may swap the controller while its clip plays, or free us
    if (m_needsEntry) EnterFromEntry();
    TakeTransition();
    if (!Advance(amount)) {
        if (!guard.alive || !isActiveAndEnabled()) return;
    }
    Output();
}

bool Animator::Advance(double amount) {
    // Chained clips that end at once cannot spin for ever.
    for (int hop = 0;; ++hop) {
        const AnimationClip* c = clip();
        if (!c || m_ended) return true;
        const double length = c->length;
        double from = m_time;
        double to = m_time + amount;
        if (c->loop && length > 0) {
            // A frame that spans many cycles (a huge speed, a tiny clip) plays the events of a
            // few of them and skips the rest: the loop ends on every input.
            for (int cycle = 0; to >= length; ++cycle) {
                if (cycle == kMostCyclesPerFrame) {
                    to = std::fmod(to, length);
                    from = 0;
                    break;
                }
                m_time = length;
                if (!FireEvents(*c, from, length, true)) return false;
                to -= length;
                from = 0;
            }
            m_time = to;
            return FireEvents(*c, from, to, false);
        }
        if (to < length) {
            m_time = to;
            return FireEvents(*c, from, to, false);
        }
        m_time = length;
        m_ended = true;
        if (!FireEvents(*c, from, length, true)) return false;
        int next = c->next.empty() ? -1 : m_controller->Find(c->next);
        if (next < 0) return true;  // holds the last frame
        amount = to - length;
        Enter(next);
        if (hop >= static_cast<int>(m_controller->states().size())) return true;
    }
}

// Events in [from, to), or [from, to] when the clip reaches its end.
bool Animator::FireEventsIn(const std::vector<AnimationEvent>& events, double from, double to,
                            bool includeEnd) {
    for (std::size_t i = 0; i < events.size(); ++i) {
        const double t = events[i].time;
        if (t < from) continue;
        if (t > to || (t == to && !includeEnd)) break;
        if (!Fire(events[i])) return false;
    }
    return true;
}

bool Animator::Fire(const AnimationEvent& e) {
    Guard guard(*this);
    const std::uint64_t generation = m_generation;
    auto playing = [&] {
        return guard.alive && isActiveAndEnabled() && m_generation == generation;
    };
    if (e.callback) {
        e.callback(*this);
        if (!playing()) return false;
    }
    if (e.function.empty()) return true;
    bool received = false;
    for (std::size_t i = 0; i < m_bindings.size(); ++i) {
        const Binding& b = m_bindings[i];
        if (b.function != e.function || (b.hasOwner && !b.owner.alive())) continue;
        received = true;
        b.fn();  // bindings it adds go to the back and move nothing
        if (!playing()) return false;
    }
    if (!received && !e.callback)
        Debug::LogWarning("Animation event '" + e.function + "' on '" + gameObject().name +
                          "' has no receiver");
    return true;
}

void Animator::Output() {
    const AnimationClip* c = clip();
    if (!c) return;
    if (!c->scales().empty()) transform().SetLocalScale(c->ScaleAt(m_time));
    if (c->frames().empty() || (m_spriteHasOwner && !m_spriteOwner.alive())) return;
    // A sink and a show are never bound together.
    if (!m_spriteShow) {
        if (m_spriteSink) m_spriteSink(c->SpriteAt(m_time));
        return;
    }
    if (c == m_shownClip && m_time >= m_shownFrom && m_time < m_shownTo) {
        if (m_shownSprite) m_spriteShow(m_shownSprite);
        return;
    }
    if (m_lastResolved >= m_resolved.size() || m_resolved[m_lastResolved].clip != c) {
        m_lastResolved = 0;
        while (m_lastResolved < m_resolved.size() && m_resolved[m_lastResolved].clip != c)
            ++m_lastResolved;
        if (m_lastResolved == m_resolved.size()) m_resolved.emplace_back(c);
    }
    const std::size_t slot = m_lastResolved;
    const std::size_t i = c->FrameIndexAt(m_time, m_resolved[slot].lastFrame);
    m_resolved[slot].lastFrame = i;
    if (!m_resolved[slot].known[i]) {
        // Called from outside its member: the lookup may bind another lookup, or another
        // controller, in its place. Its answer then belongs to a binding that is gone, and the
        // new one shows from the next frame.
        const std::uint64_t lookups = m_lookups;
        auto resolve = std::move(m_spriteResolve);
        m_spriteResolve = nullptr;
        const void* sprite = resolve(c->frames()[i].sprite);
        if (lookups != m_lookups) return;
        m_spriteResolve = std::move(resolve);
        m_resolved[slot].sprites[i] = sprite;
        m_resolved[slot].known[i] = true;
    }
    Resolved& r = m_resolved[slot];
    {
        const auto& frames = c->frames();
        m_shownClip = c;
        m_shownSprite = r.sprites[i];
        m_shownFrom = i == 0 ? -HUGE_VAL : frames[i].time;
        m_shownTo = i + 1 == frames.size() ? HUGE_VAL : frames[i + 1].time;
    }
    if (r.sprites[i]) m_spriteShow(r.sprites[i]);
}

}  // namespace engine
