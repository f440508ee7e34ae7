#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "service/Endpoints.h"

struct MHD_Daemon;
struct MHD_Connection;

namespace tsubaro::service {

struct ServerOptions {
    std::string host = "127.0.0.1";
    uint16_t port = 0;       // 0 picks a free one
    std::string root = "/";  // the scripts live under this path
    bool tls = true;
    std::string certPem, keyPem;
    std::string tlsPriorities;  // GnuTLS priority string; empty: libmicrohttpd's own
    unsigned threads = 4;       // each runs its own epoll loop, blocked while a handler runs
    // Threads that run the requests the handler's owner marks as writes, so that a loop never
    // waits for a commit: their writes share one. 0: writes run on the loops too.
    unsigned writers = 0;
    // No client may hold what the others need: connections past these are closed at accept.
    unsigned connectionLimit = 4096;  // open connections in all; 0: no limit
    unsigned perAddressLimit = 64;    // open connections from one IP address; 0: no limit
    // Due from the accept (TLS handshake included) or from the previous reply, not restarted by
    // a trickle of bytes.
    std::chrono::milliseconds headDeadline{10000};   // the first request's whole head
    std::chrono::milliseconds keepAliveIdle{15000};  // a later request's whole head
    unsigned idleTimeoutSeconds = 30;  // silence allowed while a body comes in or a reply goes out
};

// A root path as the server serves it: one slash in front and one at the end.
std::string NormalRoot(std::string root);

// libmicrohttpd in epoll mode: a few event loops hold thousands of keep-alive connections.
class HttpServer {
public:
    using Handler = std::function<Reply(const Request&)>;
    // True for a request that goes to the writer threads rather than running on its loop.
    using Writes = std::function<bool(const Request&)>;

    HttpServer(ServerOptions options, Limits limits, Handler handler, Writes writes = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    uint16_t Port() const { return m_port; }
    std::string UrlRoot() const;

    // Stops taking connections, lets the requests in flight finish (up to `grace`), then closes.
    void Stop(std::chrono::milliseconds grace = std::chrono::seconds(10));

    // Called from the server's threads.
    struct Exchange;
    int Serve(MHD_Connection* connection, const char* url, const char* method,
              const char* uploadData, size_t* uploadSize, void** state);
    void Completed(MHD_Connection* connection, void** state, bool kept);
    bool TakesConnection() const;
    struct Peer;
    void Opened(MHD_Connection* connection, void** socketContext);
    void Closed(void** socketContext);

private:
    ServerOptions m_options;
    Limits m_limits;
    Handler m_handler;
    Writes m_writes;
    MHD_Daemon* m_daemon = nullptr;
    uint16_t m_port = 0;
    std::atomic<int> m_inFlight{0};
    std::atomic<int> m_answering{0};  // writes that ran, their answers not yet sent
    std::atomic<bool> m_stopping{false};

    // Every open connection, for the sweep that closes those whose head is overdue.
    std::mutex m_peersMutex;
    std::unordered_set<Peer*> m_peers;
    std::atomic<unsigned> m_open{0};
    bool m_sweeping = true;
    std::condition_variable m_sweepWake;
    std::thread m_sweeper;
    void Sweep();

    Reply Run(const Request& request);
    // A score upload may carry its run's recording; every other body stays small.
    size_t BodyLimit(std::string_view url) const;

    // Suspended connections whose request waits for a writer thread; each is resumed with its
    // reply, and all are before the daemon stops.
    struct Job {
        MHD_Connection* connection;
        Exchange* exchange;
        Request request;
    };
    std::mutex m_jobsMutex;
    std::condition_variable m_jobsWake;
    std::deque<Job> m_jobs;
    bool m_writersStopping = false;
    std::vector<std::thread> m_writers;
    void Write();
};

}  // namespace tsubaro::service
