#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace {
// Port 0 lets the system choose a free port, which getsockname then reports through the parameter.
// The caller owns the returned descriptor.
int BindLoopback(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket");
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        throw std::runtime_error("bind");
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

// The request's head and, when it states a length, its body.
bool ReadRequest(int fd, std::string& out) {
    char buf[4096];
    // Stays npos until the blank line after the head has arrived, then holds the total size to
    // wait for.
    std::size_t need = std::string::npos;
    for (;;) {
        if (need == std::string::npos) {
            std::size_t end = out.find("\r\n\r\n");
            if (end != std::string::npos) {
                std::size_t length = 0;
                std::size_t at = out.find("Content-Length:");
                if (at == std::string::npos) at = out.find("content-length:");
                // A match behind the head belongs to the body and is ignored. 15 is the length of
                // "Content-Length:".
                if (at != std::string::npos && at < end)
                    length = std::strtoul(out.c_str() + at + 15, nullptr, 10);
                // With the blank line at 120 and a stated length of 30, the request is complete at
                // 154 bytes.
                need = end + 4 + length;
            }
        }
        if (need != std::string::npos && out.size() >= need) return true;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return false;
        out.append(buf, static_cast<std::size_t>(n));
    }
}
}  // namespace

LoopbackServer::LoopbackServer(Reply reply) : m_reply(std::move(reply)) {
    m_listen = BindLoopback(m_port);
    ::listen(m_listen, 64);
    m_acceptor = std::thread([this] { AcceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
    {
        // Under one lock, so a new connection is either listed already and shut down here, or its
        // acceptor sees m_stop and closes it.
        std::lock_guard lock(m_mutex);
        m_stop = true;
        for (int fd : m_connections) ::shutdown(fd, SHUT_RDWR);
    }
    m_stopped.notify_all();
    ::shutdown(m_listen, SHUT_RDWR);
    m_acceptor.join();
    ::close(m_listen);
    // Only the acceptor adds workers, so after its join the list no longer changes. The lock must
    // not be held here, as the workers take it to finish. A reply callback that never returns
    // would block this join.
    for (auto& w : m_workers) w.join();
}

void LoopbackServer::AcceptLoop() {
    for (;;) {
        int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        std::lock_guard lock(m_mutex);
        if (m_stop) {
            if (fd >= 0) ::close(fd);
            return;
        }
        if (fd < 0) continue;
        ++m_accepted;
        m_connections.push_back(fd);
        m_workers.emplace_back([this, fd] { Serve(fd); });
    }
}

void LoopbackServer::Serve(int fd) {
    std::string request;
    if (ReadRequest(fd, request)) {
        {
            std::lock_guard lock(m_mutex);
            // Recorded before the callback runs, so that a test can see a request whose reply is
            // still held back.
            m_requests.push_back(request);
        }
        std::optional<std::string> reply = m_reply(request);
        if (reply) {
            const std::size_t piece = m_pieceBytes ? m_pieceBytes.load() : reply->size();
            std::size_t sent = 0;
            while (sent < reply->size()) {
                if (sent > 0 && m_pieceBytes) {
                    std::unique_lock lock(m_mutex);
                    // True only when the server is stopping, so teardown cuts a long pause short.
                    if (m_stopped.wait_for(lock, m_pause, [this] { return m_stop; })) break;
                }
                const std::size_t end = std::min(reply->size(), sent + piece);
                while (sent < end) {
                    // May take only part of the piece, hence the loop. Without MSG_NOSIGNAL,
                    // writing to a client that has hung up would raise SIGPIPE and end the test
                    // process.
                    ssize_t n = ::send(fd, reply->data() + sent, end - sent, MSG_NOSIGNAL);
                    if (n <= 0) break;
                    sent += static_cast<std::size_t>(n);
                }
                if (sent < end) break;  // the client gave up
            }
        } else {
            std::unique_lock lock(m_mutex);
            m_stopped.wait(lock, [this] { return m_stop; });
        }
    }
    // Closed and unlisted under one lock; otherwise the destructor could shut down a descriptor
    // number already given to another socket.
    std::lock_guard lock(m_mutex);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    std::erase(m_connections, fd);
}

std::string LoopbackServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/" + path;
}

std::vector<std::string> LoopbackServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::string LoopbackServer::Response(int status, const std::string& reason, const std::string& body,
                                     const std::string& type) {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
}

std::string LoopbackServer::Chunked(const std::string& body, std::size_t chunk) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out =
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n"
        "Connection: close\r\n\r\n";
    // 3000 bytes in chunks of 512 make five full ones and one of 440, with the sizes written in
    // hex as 200 and 1b8. The chunk size must not be 0, or the loop would never advance.
    for (std::size_t at = 0; at < body.size(); at += chunk) {
        std::size_t n = std::min(chunk, body.size() - at);
        std::string size;
        for (std::size_t v = n; v; v >>= 4) size.insert(size.begin(), kHex[v & 15]);
        out += size + "\r\n" + body.substr(at, n) + "\r\n";
    }
    return out + "0\r\n\r\n";
}

int LoopbackServer::ClosedPort() {
    int port = 0;
    int fd = BindLoopback(port);  // bound but never listening: a connect is refused
    ::close(fd);
    return port;
}

UnreachableHost::UnreachableHost() {
    m_listen = BindLoopback(m_port);
    ::listen(m_listen, 0);
    // One connection fills a backlog of none; nothing ever accepts it.
    m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(m_port));
    if (::connect(m_filler, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        throw std::runtime_error("connect");
}

// Both sockets stay open until here, because the filler has to keep its place in the queue for as
// long as the address is in use.
UnreachableHost::~UnreachableHost() {
    ::close(m_filler);
    ::close(m_listen);
}

std::string UnreachableHost::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/" + path;
}
