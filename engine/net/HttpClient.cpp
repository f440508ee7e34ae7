#include "engine/net/HttpClient.h"

#include <SDL_image.h>

#include <mutex>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace engine {

namespace {
// Keeps requests that must outlive the screen that made them.
struct PersistentRequests : Component {};

std::once_flag g_imageInit;
}  // namespace

HttpClient::HttpClient(Engine& engine) : m_engine(engine) {
    // The decoders load here, on the main thread, before the worker ever decodes.
    std::call_once(g_imageInit, [] { IMG_Init(IMG_INIT_JPG | IMG_INIT_PNG); });
    m_worker = std::make_unique<HttpWorker>(Limits(), m_caFile, m_timeouts);
}

HttpClient::~HttpClient() {
    m_pending.clear();
    m_worker.reset();
}

HttpClient& HttpClient::Of(Engine& engine) {
    return engine.GetService<HttpClient>();
}

std::uint64_t HttpClient::Send(HttpRequest request, Callback onDone) {
    std::uint64_t id = m_nextId++;
    m_pending[id] = Pending{std::move(onDone), false, {}};
    m_worker->Submit(HttpWorker::Job{id, std::move(request)});
    return id;
}

std::uint64_t HttpClient::Send(HttpRequest request, Component* owner, Callback onDone) {
    std::uint64_t id = Send(std::move(request), std::move(onDone));
    m_pending[id].owned = true;
    m_pending[id].owner = owner;
    return id;
}

void HttpClient::Cancel(std::uint64_t id) {
    if (m_pending.erase(id)) m_worker->Cancel(id);
}

void HttpClient::SetCaFile(std::string path) {
    m_caFile = path;
    m_worker->SetCaFile(std::move(path));
}

void HttpClient::SetTimeouts(HttpTimeouts timeouts) {
    m_timeouts = timeouts;
    m_worker->SetTimeouts(timeouts);
}

Component& HttpClient::PersistentOwner() {
    Component* c = m_persistent.get();
    if (!c || c->destroyed()) {
        GameObject* o = m_engine.CreateObject("HttpRequests");
        DontDestroyOnLoad(o);
        c = o->AddComponent<PersistentRequests>();
        m_persistent = c;
    }
    return *c;
}

bool HttpClient::WaitForCompletion(std::chrono::steady_clock::time_point until) {
    if (m_pending.empty()) return false;
    return m_worker->WaitFinished(until);
}

void HttpClient::Input() {
    // With nothing waiting, whatever finished was cancelled and goes unread: it is taken, and
    // dropped, at the next frame that waits for something.
    if (m_pending.empty()) return;
    // An owner that went away takes its transfer with it.
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        Component* owner = it->second.owner.get();
        if (it->second.owned && (!owner || !owner->isActiveAndEnabled())) {
            m_worker->Cancel(it->first);
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    for (HttpWorker::Done& done : m_worker->TakeFinished()) {
        auto it = m_pending.find(done.id);
        if (it == m_pending.end()) continue;  // cancelled after it finished
        Pending p = std::move(it->second);
        m_pending.erase(it);
        if (p.owned) {
            Component* owner = p.owner.get();
            if (!owner || !owner->isActiveAndEnabled()) continue;
        }
        if (p.onDone) p.onDone(done.result);
    }
}

}  // namespace engine
