/*
 * Owns the scene objects and services, steps frames and swaps scenes. StepAs clamps the time, then
 * runs input, fixed steps, starts and updates, routines, animation, late updates and rendering,
 * and ends in EndOfFrame, where destroyed objects are freed and a requested scene is built.
 * Components sit in lists sorted by registration order, which callbacks may change while they are
 * walked. Destroying only marks; FlushDestroyed frees, so marked objects can still be reached
 * until that flush. BuildScene relies on its callers having checked HasScene.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "engine/core/Debug.h"
#include "engine/core/Time.h"
#include "engine/routine/Routine.h"
#include "engine/storage/Settings.h"

namespace engine {

namespace {
Engine* g_current = nullptr;
}

namespace {
// Ids start at 1, leaving 0 for an engine being destroyed. GetService compares ids rather than
// addresses, since a new engine may get the address of an old one.
std::uint64_t g_nextInstance = 0;
}

Engine::Engine(EngineConfig config)
    : m_config(config),
      m_instance(++g_nextInstance),
      m_random(config.seed),
      m_routines(std::make_unique<RoutineScheduler>(*this)) {
    // Engines nest: the newest is current and gives the place back when destroyed, so they must go
    // in the reverse order of their making.
    m_previous = g_current;
    g_current = this;
}

Engine::~Engine() {
    m_instance = 0;  // services asked for while going are looked up, never taken from a cache
    NotifyQuit();
    // Everything goes, persistent objects too, with disable and destroy callbacks.
    for (int pass = 0; pass < 8 && !m_objects.empty(); ++pass) {
        // Callbacks may create objects while the old ones go, hence the repeated passes; the limit
        // of eight ends the loop even if they keep creating.
        for (auto& o : m_objects) MarkDestroy(o.get());
        FlushDestroyed();
    }
    m_routines->Clear();
    for (auto& list : m_hooked) list.clear();
    m_services.clear();
    m_objects.clear();
    m_settings.reset();
    // Put back last, so the callbacks and destructors above still find this engine through
    // Current().
    g_current = m_previous;
}

Engine& Engine::Current() {
    if (!g_current) throw std::logic_error("no engine is running");
    return *g_current;
}
bool Engine::HasCurrent() {
    return g_current != nullptr;
}

float Time::deltaTime() {
    return Engine::Current().deltaTime();
}
float Time::fixedDeltaTime() {
    return Engine::Current().config().fixedDeltaTime;
}
double Time::time() {
    return Engine::Current().time();
}
std::int64_t Time::frameCount() {
    return Engine::Current().frameCount();
}

Settings& Engine::settings() {
    if (!m_settings) m_settings = Settings::InMemory();
    return *m_settings;
}
void Engine::SetSettings(std::unique_ptr<Settings> s) {
    m_settings = std::move(s);
}

// ---------------------------------------------------------------- objects

GameObject* Engine::CreateObject(std::string name, GameObject* parent) {
    auto o = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* raw = o.get();
    raw->m_serial = ++m_serial;
    m_objects.Add(raw->m_serial, std::move(o));
    if (parent) raw->SetParent(parent);
    return raw;
}

std::vector<GameObject*> Engine::RootObjects() const {
    std::vector<GameObject*> out;
    for (auto& o : m_objects)
        if (!o->parent() && !o->destroyed()) out.push_back(o.get());
    return out;
}

GameObject* Engine::Find(const std::string& name, bool includeInactive) const {
    for (auto& o : m_objects)
        if ((includeInactive ? !o->destroyed() : o->activeInHierarchy()) && o->name == name)
            return o.get();
    return nullptr;
}

void Engine::Register(Component* c) {
    c->m_order = ++m_componentOrder;
    m_components.Add(c->m_order, c);
}

// Keeps the list sorted by m_order and free of duplicates. With orders 2 and 5, adding 7 appends,
// while adding 3 moves 5 along and bumps the version so that a walk in progress finds its place
// again.
void Engine::Insert(PhaseList& list, Component* c) {
    auto& v = list.items;
    if (v.empty() || v.back()->m_order < c->m_order) {
        v.push_back(c);  // the usual case; no entry moves
        return;
    }
    auto at = std::lower_bound(v.begin(), v.end(), c->m_order,
                               [](const Component* a, std::uint64_t o) { return a->m_order < o; });
    if (at != v.end() && *at == c) return;
    v.insert(at, c);
    ++list.version;
}

void Engine::Remove(PhaseList& list, Component* c) {
    auto& v = list.items;
    auto at = std::lower_bound(v.begin(), v.end(), c->m_order,
                               [](const Component* a, std::uint64_t o) { return a->m_order < o; });
    if (at == v.end() || *at != c) return;
    v.erase(at);
    ++list.version;
}

// Calls fn for entries with an order below limit, while fn may insert or remove entries. When the
// version changes, the position is found again from the last order visited. With orders 1, 2, 3,
// if the call for 2 removes 1, the old index 2 is past the end; searching for the first order
// above 2 gives index 1, so 3 is still met.
template <class Fn>
void Engine::Walk(PhaseList& list, std::uint64_t limit, Fn&& fn) {
    std::size_t i = 0;
    std::uint64_t last = 0;
    std::uint32_t seen = list.version;
    for (;;) {
        if (list.version != seen) {
            seen = list.version;
            i = static_cast<std::size_t>(
                std::upper_bound(
                    list.items.begin(), list.items.end(), last,
                    [](std::uint64_t o, const Component* a) { return o < a->m_order; }) -
                list.items.begin());
        }
        if (i >= list.items.size()) return;
        Component* c = list.items[i];
        if (c->m_order >= limit) return;
        last = c->m_order;
        ++i;
        fn(c);
    }
}

void Engine::Activate(Component* c) {
    if (c->m_destroyPending) return;
    if (m_buildDepth > 0) {
        m_pendingActivation.push_back(c);
        return;
    }
    if (!c->m_awoken) {
        c->m_awoken = true;
        c->Awake();
    }
    // Awake may have destroyed, disabled or already enabled the component, so its state is read
    // again here.
    if (c->m_enabled && !c->m_on && !c->m_destroyPending && c->m_gameObject->activeInHierarchy()) {
        c->m_on = true;
        if (!c->m_started) Insert(m_toStart, c);
        if (!c->m_noUpdate) Insert(m_toUpdate, c);
        if (!c->m_noLateUpdate) Insert(m_toLateUpdate, c);
        // The lists are filled before OnEnable, so an OnEnable that disables its own component
        // gets it taken out again by Deactivate.
        c->OnEnable();
    }
}

void Engine::Deactivate(Component* c) {
    if (!c->m_on) return;
    c->m_on = false;
    Remove(m_toStart, c);
    Remove(m_toUpdate, c);
    Remove(m_toLateUpdate, c);
    m_routines->StopAll(c);
    c->OnDisable();
}

void Engine::EndBuild() {
    if (--m_buildDepth > 0) return;
    // One list per nesting level (a component awoken here may build more), kept with its room.
    if (m_endBuildNesting == m_activationLists.size()) m_activationLists.emplace_back();
    std::vector<Component*>& pending = m_activationLists[m_endBuildNesting++];
    // The swap leaves the shared queue empty, so a build opened by an Awake below queues and
    // awakens only its own components.
    pending.swap(m_pendingActivation);
    for (Component* c : pending)
        if (!c->m_destroyPending && c->m_gameObject->activeInHierarchy()) Activate(c);
    pending.clear();
    --m_endBuildNesting;
}

void Engine::MarkDestroy(GameObject* o) {
    if (!o || o->m_destroyPending) return;
    o->m_destroyPending = true;
    m_doomedObjects.push_back(o);
    for (auto& c : o->m_components) MarkDestroy(c.get());
    for (GameObject* child : o->m_children) MarkDestroy(child);
    m_anyDestroyPending = true;
}

void Engine::MarkDestroy(Component* c) {
    if (!c || c->m_destroyPending) return;
    c->m_destroyPending = true;
    // Kept sorted, so the callbacks in FlushDestroyed run in creation order whatever the order of
    // marking. Routines stop right here, while OnDisable waits for the flush.
    Insert(m_doomed, c);
    m_routines->StopAll(c);
    m_anyDestroyPending = true;
}

void Engine::MarkPersistent(GameObject* o) {
    o->root()->m_persistent = true;
}

void Engine::DeliverDestroy(Component* c) {
    if (c->m_destroyDelivered) return;
    c->m_destroyDelivered = true;
    if (c->m_awoken) c->OnDestroy();
}

void Engine::FlushDestroyed() {
    // Callbacks may destroy more: repeat until nothing is pending.
    while (m_anyDestroyPending) {
        // Cleared before the walks, so anything marked during them sets it again and the pass is
        // repeated before anything is freed. The repeat skips components already handled, by m_on
        // and m_destroyDelivered.
        m_anyDestroyPending = false;
        // Every doomed component is disabled first, then all are destroyed, so disable
        // callbacks may still reach other doomed objects. Each walk meets, in creation order,
        // those doomed before it passes them.
        const auto all = std::numeric_limits<std::uint64_t>::max();
        Walk(m_doomed, all, [this](Component* c) { Deactivate(c); });
        Walk(m_doomed, all, [this](Component* c) { DeliverDestroy(c); });
        if (m_anyDestroyPending) continue;

        // Copied out, so that both lists keep their room for the next frame.
        std::vector<Component*>& doomed = m_flushComponents;
        doomed.assign(m_doomed.items.begin(), m_doomed.items.end());
        m_doomed.items.clear();
        ++m_doomed.version;
        for (Component* c : doomed) m_components.Take(c->m_order);
        // A doomed component may still be waiting for a build to close; EndBuild would otherwise
        // read it after it is freed.
        m_pendingActivation.erase(
            std::remove_if(m_pendingActivation.begin(), m_pendingActivation.end(),
                           [](Component* c) { return c->m_destroyPending; }),
            m_pendingActivation.end());
        // Components that go while their object stays.
        for (Component* c : doomed) {
            GameObject* o = c->m_gameObject;
            if (o->m_destroyPending) continue;
            auto& comps = o->m_components;
            for (auto it = comps.begin(); it != comps.end(); ++it)
                if (it->get() == c) {
                    if (c->m_listensInvisible) {
                        --o->m_invisibleListeners;
                        NoteInvisibleListenerChange();
                    }
                    comps.erase(it);  // frees it
                    break;
                }
        }
        std::vector<GameObject*>& objects = m_flushObjects;
        objects.assign(m_doomedObjects.begin(), m_doomedObjects.end());
        m_doomedObjects.clear();
        std::sort(objects.begin(), objects.end(),
                  [](GameObject* a, GameObject* b) { return a->m_serial < b->m_serial; });
        for (GameObject* o : objects)
            if (o->m_parent && !o->m_parent->m_destroyPending) {
                // Only the top of a doomed tree is unlinked from a surviving parent; below it the
                // parent goes as well.
                auto& sib = o->m_parent->m_children;
                sib.erase(std::remove(sib.begin(), sib.end(), o), sib.end());
            }
        // Taken out of the list first, then freed in creation order.
        std::vector<std::unique_ptr<GameObject>>& freed = m_freed;
        for (GameObject* o : objects)
            if (auto taken = m_objects.Take(o->m_serial)) freed.push_back(std::move(taken));
        freed.clear();
    }
}

// ---------------------------------------------------------------- frame loop

float Engine::ClampDeltaTime(float raw) const {
    float dt = raw < 0 ? 0 : raw;
    if (dt > m_config.maximumDeltaTime) dt = m_config.maximumDeltaTime;
    return dt;
}

void Engine::SetClock(const FrameClock& c) {
    m_frameCount = c.frame;
    m_time = c.time;
    m_fixedAccumulator = c.fixedAccumulator;
    m_deltaTime = c.deltaTime;
}

void Engine::Step(float raw) {
    StepAs(raw, raw);
}

void Engine::StepAs(float stepped, float measured) {
    if (m_stopped) return;
    const float dt = ClampDeltaTime(stepped);
    m_measuredDeltaTime = measured;
    m_deltaTime = dt;
    m_time += dt;
    ++m_frameCount;

    EachService(Service::kInput, [](Service& s) { s.Input(); });

    const double fixed = m_config.fixedDeltaTime;
    m_fixedAccumulator += dt;
    // A small tolerance so that 60 frames of 1/60 s run exactly 60 steps.
    while (m_fixedAccumulator + 1e-7 >= fixed) {
        m_fixedAccumulator -= fixed;
        EachService(Service::kFixedStep,
                    [fixed](Service& s) { s.FixedStep(static_cast<float>(fixed)); });
    }
    // The tolerance may take slightly more than was there. In float precision a 0.05 s frame is
    // about 2e-9 short of three default steps; it still runs three, and the tiny negative rest
    // becomes 0.
    if (m_fixedAccumulator < 0) m_fixedAccumulator = 0;

    RunUpdates();
    m_routines->ResumeFrame();
    EachService(Service::kAfterRoutines, [](Service& s) { s.AfterRoutines(); });
    EachService(Service::kAnimate, [](Service& s) { s.Animate(); });
    RunLateUpdates();
    EachService(Service::kRender, [](Service& s) { s.Render(); });
    if (m_settings) m_settings->Tick();  // writes that found the store busy
    EndOfFrame();
}

void Engine::StepFrames(int frames, float dt) {
    if (dt < 0) dt = m_config.fixedDeltaTime;
    for (int i = 0; i < frames && !m_stopped; ++i) Step(dt);
}

void Engine::StepSeconds(double seconds, float dt) {
    if (dt < 0) dt = m_config.fixedDeltaTime;
    // Whole frames are stepped until the end is reached: 0.1 s at a dt of 0.04 takes three and
    // ends near 0.12. The 1e-9 keeps rounding from adding one more frame.
    double end = m_time + seconds - 1e-9;
    while (m_time < end && !m_stopped) Step(dt);
}

void Engine::RunUpdates() {
    // Components added by a Start are started in the same walk; those added by an Update wait.
    Walk(m_toStart, std::numeric_limits<std::uint64_t>::max(), [this](Component* c) {
        if (c->m_destroyPending) return;
        // Set and taken off the list before Start, so a Start that disables and enables its own
        // component does not queue it again.
        c->m_started = true;
        Remove(m_toStart, c);
        c->Start();
    });
    // The limit is fixed as the walk begins: with 12 components registered it is 13, so one made
    // by an Update, numbered 13, is left for a later frame.
    Walk(m_toUpdate, m_componentOrder + 1, [this](Component* c) {
        if (!c->m_on || !c->m_started || c->m_destroyPending) return;
        c->Update();
        if (c->m_noUpdate) Remove(m_toUpdate, c);
    });
}

void Engine::RunLateUpdates() {
    Walk(m_toLateUpdate, m_componentOrder + 1, [this](Component* c) {
        if (!c->m_on || !c->m_started || c->m_destroyPending) return;
        c->LateUpdate();
        if (c->m_noLateUpdate) Remove(m_toLateUpdate, c);
    });
}

void Engine::EndOfFrame() {
    EachService(Service::kEndOfFrame, [](Service& s) { s.EndOfFrame(); });
    FlushDestroyed();

    // From 0, the progress goes to 0.3, 0.6 and 0.9 over three frame ends and stays at 0.9 until
    // allowSceneActivation is true. A scene already pending holds it back.
    if (m_asyncLoad && m_pendingScene.empty()) {
        AsyncLoad& a = *m_asyncLoad;
        if (a.progress < 0.9f) a.progress = std::min(0.9f, a.progress + 0.3f);
        if (a.progress >= 0.9f && a.allowSceneActivation) m_pendingScene = a.sceneName;
    }
    if (!m_pendingScene.empty()) {
        std::string name;
        // Emptied before the build, so a LoadScene called by the builder or a handler is kept for
        // the next frame end.
        name.swap(m_pendingScene);
        UnloadNonPersistent();
        BuildScene(name);
        if (m_asyncLoad && m_asyncLoad->sceneName == name && m_asyncLoad->progress >= 0.9f) {
            m_asyncLoad->progress = 1.0f;
            m_asyncLoad->isDone = true;
            m_asyncLoad.reset();
        }
    }
    // Quitting comes after the scene change, so the new scene's components hear of it too;
    // m_stopped then makes later steps return at once.
    if (m_quitRequested) {
        NotifyQuit();
        m_stopped = true;
    }
}

void Engine::NotifyQuit() {
    if (m_quitNotified) return;
    m_quitNotified = true;
    // By place: one made by a quit callback is met too.
    for (std::size_t i = 0; i < m_components.places(); ++i)
        if (Component* c = m_components.at(i); c && !c->m_destroyPending) c->OnApplicationQuit();
}

// ---------------------------------------------------------------- scenes

void Engine::RegisterScene(const std::string& name, SceneBuilder builder) {
    // The right side is evaluated first, so size() does not yet count the new name: the first
    // scene gets 0, the second 1. Registering a name again keeps its index and replaces its
    // builder.
    if (!m_sceneIndex.count(name)) m_sceneIndex[name] = static_cast<int>(m_sceneIndex.size());
    m_sceneBuilders[name] = std::move(builder);
}

bool Engine::HasScene(const std::string& name) const {
    return m_sceneBuilders.count(name) > 0;
}

void Engine::LoadScene(const std::string& name) {
    if (!HasScene(name)) {
        Debug::LogError("Scene '" + name + "' couldn't be loaded: no scene of that name");
        return;
    }
    m_pendingScene = name;
}

std::shared_ptr<AsyncLoad> Engine::LoadSceneAsync(const std::string& name) {
    auto op = std::make_shared<AsyncLoad>();
    op->sceneName = name;
    if (!HasScene(name)) {
        Debug::LogError("Scene '" + name + "' couldn't be loaded: no scene of that name");
        // An unknown scene is reported as done at once, so code waiting on isDone does not wait
        // for ever.
        op->isDone = true;
        return op;
    }
    m_asyncLoad = op;
    return op;
}

void Engine::LoadSceneImmediate(const std::string& name) {
    if (!HasScene(name)) {
        Debug::LogError("Scene '" + name + "' couldn't be loaded: no scene of that name");
        return;
    }
    // Objects already marked go first, since UnloadNonPersistent flushes only when it marks
    // something itself.
    FlushDestroyed();
    UnloadNonPersistent();
    BuildScene(name);
}

void Engine::UnloadNonPersistent() {
    for (int pass = 0; pass < 8; ++pass) {
        bool any = false;
        for (auto& o : m_objects)
            if (!o->m_destroyPending && !o->persistent()) {
                MarkDestroy(o.get());
                any = true;
            }
        if (!any) break;
        FlushDestroyed();
    }
}

void Engine::BuildScene(const std::string& name) {
    // A copy is walked, so a handler may add or remove handlers; the change takes effect from the
    // next build.
    auto building = m_sceneBuilding;
    for (auto& [id, h] : building) h(name);
    m_activeScene = Scene{name, m_sceneIndex[name]};
    {
        // The scope closes before the loaded handlers run, so unless an outer build is still open
        // they find active components awoken but not yet started.
        BuildScope scope(*this);
        m_sceneBuilders[name](*this);
    }
    // Handlers added during this loop wait for the next load; one removed by an earlier handler is
    // skipped.
    auto handlers = m_sceneLoaded;
    // The binding goes into the lambda by an init-capture: clang 14 captures no bindings.
    for (auto& [id, h] : handlers) {
        bool stillThere = std::any_of(m_sceneLoaded.begin(), m_sceneLoaded.end(),
                                      [&, id = id](auto& p) { return p.first == id; });
        if (stillThere) h(m_activeScene, LoadSceneMode::Single);
    }
}

// Both kinds of handler draw ids from one counter starting at 1, so an id names one handler, and
// removing an unknown id does nothing.
int Engine::AddSceneLoaded(SceneLoadedHandler handler) {
    int id = m_nextHandlerId++;
    m_sceneLoaded.emplace_back(id, std::move(handler));
    return id;
}

int Engine::AddSceneBuilding(SceneBuildingHandler handler) {
    int id = m_nextHandlerId++;
    m_sceneBuilding.emplace_back(id, std::move(handler));
    return id;
}

void Engine::RemoveSceneBuilding(int id) {
    std::erase_if(m_sceneBuilding, [&](auto& p) { return p.first == id; });
}

void Engine::RemoveSceneLoaded(int id) {
    m_sceneLoaded.erase(std::remove_if(m_sceneLoaded.begin(), m_sceneLoaded.end(),
                                       [&](auto& p) { return p.first == id; }),
                        m_sceneLoaded.end());
}

}  // namespace engine
