#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Service.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/HttpWorker.h"

namespace engine {

class Engine;
class Component;

// The engine's HTTP client. Requests run on a worker thread, so no frame waits on the
// network; what finished is handed over at the start of the next frame and every completion
// that arrived is delivered in that frame, on the main thread. Routines await requests with
// HttpGet and friends (HttpAwait.h).
class HttpClient : public Service {
public:
    using Callback = std::function<void(HttpResult&)>;

    explicit HttpClient(Engine& engine);
    ~HttpClient() override;  // requests in flight are dropped; returns at once
    static HttpClient& Of(Engine& engine);

    // The callback runs once, on the main thread, unless the request is cancelled first.
    std::uint64_t Send(HttpRequest request, Callback onDone);
    // The same, dropped unless owner is still enabled on an active object when it arrives.
    std::uint64_t Send(HttpRequest request, Component* owner, Callback onDone);
    // Its completion never comes; the transfer stops.
    void Cancel(std::uint64_t id);
    std::size_t inFlight() const { return m_pending.size(); }
    // Blocks the calling frame until a request has finished (its completion then comes at the
    // start of the next frame) or until `until`; false when nothing is in flight or time ran
    // out. For a screen that has nothing to show until an answer is in.
    bool WaitForCompletion(std::chrono::steady_clock::time_point until);

    // HTTPS trusts this CA file instead of the system's store (empty: the system's).
    void SetCaFile(std::string path);
    const std::string& caFile() const { return m_caFile; }
    // The time limits of the requests sent from now on; the defaults until then.
    void SetTimeouts(HttpTimeouts timeouts);
    const HttpTimeouts& timeouts() const { return m_timeouts; }

    // A component on a hidden object that survives scene loads: a routine started on it
    // keeps its request when the screen that asked has gone.
    Component& PersistentOwner();

    void Input() override;

    std::weak_ptr<char> LifeToken() const { return m_life; }

    // Bodies and images larger than these are network errors.
    static HttpLimits Limits() { return {}; }

private:
    struct Pending {
        Callback onDone;
        bool owned = false;
        Weak<Component> owner;
    };
    Engine& m_engine;
    std::string m_caFile;
    HttpTimeouts m_timeouts;
    std::unique_ptr<HttpWorker> m_worker;
    std::map<std::uint64_t, Pending> m_pending;
    std::uint64_t m_nextId = 1;
    Weak<Component> m_persistent;
    std::shared_ptr<char> m_life = std::make_shared<char>(0);
};

}  // namespace engine
