#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A small HTTP server on 127.0.0.1 that answers each connection with whatever bytes the test
// chooses, or holds it open and never answers: real sockets, so the client meets what a broken
// service would really send.
class LoopbackServer {
public:
    // Given the raw request, the raw bytes to send back (then the connection closes), or
    // nothing to hold the connection without a word until the server goes.
    using Reply = std::function<std::optional<std::string>(const std::string& request)>;

    explicit LoopbackServer(Reply reply);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return m_port; }
    std::string Url(const std::string& path) const;
    std::vector<std::string> requests() const;
    int accepted() const { return m_accepted; }
    // Replies go out this many bytes at a time with this pause between: a slow or stalled line.
    void Trickle(std::size_t bytes, std::chrono::milliseconds every) {
        m_pieceBytes = bytes;
        m_pause = every;
    }

    // A whole HTTP/1.1 reply with Content-Length.
    static std::string Response(int status, const std::string& reason, const std::string& body,
                                const std::string& type = "text/plain; charset=utf-8");
    // The same body sent in chunks, with no length up front.
    static std::string Chunked(const std::string& body, std::size_t chunk = 65536);
    // A loopback port where nothing listens: connecting is refused.
    static int ClosedPort();

private:
    void AcceptLoop();
    void Serve(int fd);

    Reply m_reply;
    int m_listen = -1;
    int m_port = 0;
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stop = false;
    std::vector<int> m_connections;
    std::vector<std::thread> m_workers;
    std::vector<std::string> m_requests;
    std::atomic<int> m_accepted{0};
    std::atomic<std::size_t> m_pieceBytes{0};  // 0: all at once
    std::chrono::milliseconds m_pause{0};
};

// A loopback port whose backlog is full: a connection is never taken up, as with a host that
// has gone away without a word.
class UnreachableHost {
public:
    UnreachableHost();
    ~UnreachableHost();
    UnreachableHost(const UnreachableHost&) = delete;
    UnreachableHost& operator=(const UnreachableHost&) = delete;
    std::string Url(const std::string& path) const;

private:
    int m_listen = -1;
    int m_filler = -1;
    int m_port = 0;
};
