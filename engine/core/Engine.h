#pragma once
#include <bit>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/CreationList.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Service.h"

namespace engine {

class RoutineScheduler;
class Settings;

// The frame clock as it stands between two frames: what a replay restores so that its frames
// are numbered, timed and fixed-stepped as the recorded ones were.
struct FrameClock {
    std::int64_t frame = 0;
    double time = 0;
    double fixedAccumulator = 0;
    float deltaTime = 0;
};

struct EngineConfig {
    float fixedDeltaTime = 1.0f / 60.0f;
    float maximumDeltaTime = 1.0f / 3.0f;
    std::uint32_t seed = 0;
};

// The platform: owns every scene object, runs the frame loop, loads scenes.
// One engine is current at a time; components reach it through the static accessors.
class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static bool HasCurrent();

    // --- objects
    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    const CreationList<std::unique_ptr<GameObject>>& objects() const { return m_objects; }
    // Moves on whenever a component listening for OnBecameInvisible comes or goes.
    std::uint64_t invisibleListenerChanges() const { return m_invisibleListenerChanges; }
    void NoteInvisibleListenerChange() { ++m_invisibleListenerChanges; }
    std::vector<GameObject*> RootObjects() const;
    // The first object of that name in creation order; active ones only unless asked.
    GameObject* Find(const std::string& name, bool includeInactive = false) const;

    template <class T>
    T* FindObjectOfType() const {
        for (auto& o : m_objects)
            if (o->activeInHierarchy())
                if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> out;
        for (auto& o : m_objects)
            if (o->activeInHierarchy())
                for (T* t : o->GetComponents<T>()) out.push_back(t);
        return out;
    }

    // While a build is open, newly added components wait; when the outermost build closes they
    // are awoken and enabled in creation order, so a builder can set fields first.
    void BeginBuild() { ++m_buildDepth; }
    void EndBuild();
    struct BuildScope {
        explicit BuildScope(Engine& e) : engine(e) { e.BeginBuild(); }
        ~BuildScope() { engine.EndBuild(); }
        Engine& engine;
    };

    // --- frame loop
    void Step(float rawDeltaTime);
    // A recorded frame: steps `stepped` (clamped all the same) and keeps `measured` as the
    // frame's measured time.
    void StepAs(float stepped, float measured);
    void StepFrames(int frames, float dt = -1);  // dt < 0: the fixed step
    void StepSeconds(double seconds, float dt = -1);
    float deltaTime() const { return m_deltaTime; }
    // What the last Step was given, before the clamp: the frame's measured time.
    float measuredDeltaTime() const { return m_measuredDeltaTime; }
    // The stepped time a measured frame time gives.
    float ClampDeltaTime(float measured) const;
    FrameClock clock() const { return {m_frameCount, m_time, m_fixedAccumulator, m_deltaTime}; }
    void SetClock(const FrameClock& clock);
    double time() const { return m_time; }
    std::int64_t frameCount() const { return m_frameCount; }
    const EngineConfig& config() const { return m_config; }
    void SetFixedDeltaTime(float dt) { m_config.fixedDeltaTime = dt; }

    // --- scenes
    void RegisterScene(const std::string& name, SceneBuilder builder);
    bool HasScene(const std::string& name) const;
    void LoadScene(const std::string& name);  // takes effect at the end of the frame
    std::shared_ptr<AsyncLoad> LoadSceneAsync(const std::string& name);
    // Loads now, outside a frame: for the first scene of a run and for tests.
    void LoadSceneImmediate(const std::string& name);
    const Scene& activeScene() const { return m_activeScene; }
    using SceneLoadedHandler = std::function<void(const Scene&, LoadSceneMode)>;
    int AddSceneLoaded(SceneLoadedHandler handler);
    void RemoveSceneLoaded(int id);
    // Called with a scene's name just before its builder runs (the old scene already gone).
    using SceneBuildingHandler = std::function<void(const std::string&)>;
    int AddSceneBuilding(SceneBuildingHandler handler);
    void RemoveSceneBuilding(int id);

    // --- application
    void Quit() { m_quitRequested = true; }
    bool quitRequested() const { return m_quitRequested; }
    bool stopped() const { return m_stopped; }

    Random& random() { return m_random; }
    RoutineScheduler& routines() { return *m_routines; }
    Settings& settings();
    void SetSettings(std::unique_ptr<Settings> settings);

    template <class T>
    T& GetService() {
        // The last engine that asked for T, and its T: most asks need no lookup.
        static std::uint64_t lastEngine = 0;
        static T* last = nullptr;
        if (lastEngine == m_instance && m_instance != 0) return *last;
        T* found;
        auto it = m_serviceIndex.find(typeid(T));
        if (it != m_serviceIndex.end()) {
            found = static_cast<T*>(m_services[it->second].get());
        } else {
            auto s = std::make_unique<T>(*this);
            found = s.get();
            m_serviceIndex[typeid(T)] = m_services.size();
            for (auto& list : m_hooked) list.push_back(found);
            m_services.push_back(std::move(s));
        }
        lastEngine = m_instance;
        last = found;
        return *found;
    }
    template <class T>
    T* FindService() {
        auto it = m_serviceIndex.find(typeid(T));
        return it == m_serviceIndex.end() ? nullptr : static_cast<T*>(m_services[it->second].get());
    }

    // Called by GameObject and Component.
    void Register(Component* c);
    void Activate(Component* c);
    void Deactivate(Component* c);
    void MarkDestroy(GameObject* o);
    void MarkDestroy(Component* c);
    void MarkPersistent(GameObject* o);
    bool building() const { return m_buildDepth > 0; }

private:
    void RunUpdates();
    // Calls one hook of every service that takes part in it, in creation order; services made
    // during the walk join it.
    template <class Call>
    void EachService(Service::Hook hook, Call&& call) {
        std::vector<Service*>& list = m_hooked[std::countr_zero(static_cast<unsigned>(hook))];
        bool anyIdle = false;
        for (std::size_t i = 0; i < list.size(); ++i) {
            Service* s = list[i];
            call(*s);
            anyIdle = anyIdle || s->idle(hook);
        }
        // One that turned out to do nothing leaves the hook's list, so none in it is idle.
        if (anyIdle) std::erase_if(list, [hook](const Service* s) { return s->idle(hook); });
    }
    void RunLateUpdates();
    void EndOfFrame();
    void FlushDestroyed();
    void UnloadNonPersistent();
    void BuildScene(const std::string& name);
    void NotifyQuit();
    void DeliverDestroy(Component* c);

    // The enabled components that may want one callback, in registration order. Walked with a
    // cursor on the order, so components enabled or disabled by a callback are met exactly as a
    // walk over every component would meet them.
    struct PhaseList {
        std::vector<Component*> items;
        std::uint32_t version = 0;  // bumped when an entry moves
    };
    static void Insert(PhaseList& list, Component* c);
    static void Remove(PhaseList& list, Component* c);
    template <class Fn>
    static void Walk(PhaseList& list, std::uint64_t limit, Fn&& fn);

    EngineConfig m_config;
    std::uint64_t m_instance;  // unique for the process; 0 once the engine is going
    Engine* m_previous = nullptr;
    CreationList<std::unique_ptr<GameObject>> m_objects;  // by serial
    CreationList<Component*> m_components;                // by order
    std::vector<Component*> m_pendingActivation;
    std::deque<std::vector<Component*>> m_activationLists;  // deque: places stay put
    std::size_t m_endBuildNesting = 0;
    PhaseList m_toStart;  // on and not yet started
    PhaseList m_toUpdate;
    PhaseList m_toLateUpdate;
    PhaseList m_doomed;  // components waiting for destruction, in creation order
    std::vector<GameObject*> m_doomedObjects;
    std::vector<Component*> m_flushComponents;
    std::vector<GameObject*> m_flushObjects;
    std::vector<std::unique_ptr<GameObject>> m_freed;
    std::uint64_t m_componentOrder = 0;
    int m_buildDepth = 0;
    bool m_anyDestroyPending = false;
    std::uint64_t m_serial = 0;
    std::uint64_t m_invisibleListenerChanges = 0;

    float m_deltaTime = 0;
    float m_measuredDeltaTime = 0;
    double m_time = 0;
    double m_fixedAccumulator = 0;
    std::int64_t m_frameCount = 0;

    std::map<std::string, SceneBuilder> m_sceneBuilders;
    std::map<std::string, int> m_sceneIndex;
    Scene m_activeScene;
    std::string m_pendingScene;
    std::shared_ptr<AsyncLoad> m_asyncLoad;
    std::vector<std::pair<int, SceneLoadedHandler>> m_sceneLoaded;
    std::vector<std::pair<int, SceneBuildingHandler>> m_sceneBuilding;
    int m_nextHandlerId = 1;

    bool m_quitRequested = false;
    bool m_quitNotified = false;
    bool m_stopped = false;

    Random m_random;
    std::unique_ptr<RoutineScheduler> m_routines;
    std::unique_ptr<Settings> m_settings;
    std::vector<std::unique_ptr<Service>> m_services;
    // Per hook, in creation order, the services not yet known to do nothing there.
    std::vector<Service*> m_hooked[Service::kHooks];
    std::map<std::type_index, std::size_t> m_serviceIndex;
};

}  // namespace engine
