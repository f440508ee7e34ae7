#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/HttpRequest.h"

namespace engine {

struct HttpLimits {
    std::size_t maxBodyBytes = 8u << 20;
    int maxImageSide = 4096;
};

// How long an exchange may take before it ends as a network error: a silent or lost service
// fails like an absent one instead of holding its screen for ever.
struct HttpTimeouts {
    double connectSeconds = 5;  // until the connection (and TLS) is up
    double stallSeconds = 10;   // with not one byte arriving; counted in whole seconds
    double totalSeconds = 30;   // the whole exchange, however steadily it trickles
};

// The network side of the HTTP client: one libcurl multi handle on a thread of its own.
// The main thread hands it jobs and cancellations and takes finished results; nothing else
// is shared. Stopping never waits on the network: a thread still stuck (in a name lookup,
// say) is left to finish alone, and the state it works on is shared with it.
class HttpWorker {
public:
    struct Job {
        std::uint64_t id;
        HttpRequest request;
    };
    struct Done {
        std::uint64_t id;
        HttpResult result;
    };

    HttpWorker(HttpLimits limits, std::string caFile, HttpTimeouts timeouts = {});
    ~HttpWorker();  // stops; waits a few milliseconds at most
    HttpWorker(const HttpWorker&) = delete;
    HttpWorker& operator=(const HttpWorker&) = delete;

    void Submit(Job job);
    void Cancel(std::uint64_t id);
    // Everything finished since the last call, in the order it finished.
    std::vector<Done> TakeFinished();
    // Blocks until something has finished that was not yet taken, or until `until`.
    bool WaitFinished(std::chrono::steady_clock::time_point until);
    void SetCaFile(std::string path);
    // For the requests submitted from now on.
    void SetTimeouts(HttpTimeouts timeouts);

private:
    struct Shared;
    static void Run(std::shared_ptr<Shared> shared);
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

}  // namespace engine
