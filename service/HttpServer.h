#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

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
    unsigned connectionLimit = 4096;
    unsigned idleTimeoutSeconds = 120;
};

// libmicrohttpd in epoll mode: a few event loops hold thousands of keep-alive connections.
class HttpServer {
public:
    using Handler = std::function<Reply(const Request&)>;

    HttpServer(ServerOptions options, Limits limits, Handler handler);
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
    void Completed(void** state);
    bool takingConnections() const { return !m_stopping.load(); }

private:
    ServerOptions m_options;
    Limits m_limits;
    Handler m_handler;
    MHD_Daemon* m_daemon = nullptr;
    uint16_t m_port = 0;
    std::atomic<int> m_inFlight{0};
    std::atomic<bool> m_stopping{false};
};

}  // namespace tsubaro::service
