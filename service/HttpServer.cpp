#include "service/HttpServer.h"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <thread>

#include "service/Log.h"

namespace tsubaro::service {

// One request's state between the calls of the access handler.
struct HttpServer::Exchange {
    std::string body;
    std::string refusal;  // set once the request is known to be bad; its body is then dropped
    size_t bodyLimit = 0;
    std::optional<Reply> reply;  // a writer thread's, queued once the connection is resumed
    bool written = false;        // by a writer thread: its answer is owed even through a stop
};

// One open connection. `headDue` is when its current head must be complete (steady clock, in
// nanoseconds), 0 while a request is being served.
struct HttpServer::Peer {
    int fd;
    std::atomic<int64_t> headDue;
};

namespace {

int64_t Now() {
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

int64_t DueIn(std::chrono::milliseconds span) {
    return Now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(span).count();
}

}  // namespace

namespace {

// A result other than MHD_YES makes libmicrohttpd close the connection.
MHD_Result Access(void* self, MHD_Connection* connection, const char* url, const char* method,
                  const char*, const char* uploadData, size_t* uploadSize, void** state) {
    return static_cast<HttpServer*>(self)->Serve(connection, url, method, uploadData, uploadSize,
                                                 state) == MHD_YES
               ? MHD_YES
               : MHD_NO;
}

void Completed(void* self, MHD_Connection* connection, void** state,
               MHD_RequestTerminationCode code) {
    static_cast<HttpServer*>(self)->Completed(connection, state,
                                              code == MHD_REQUEST_TERMINATED_COMPLETED_OK);
}

void Notify(void* self, MHD_Connection* connection, void** socketContext,
            MHD_ConnectionNotificationCode code) {
    auto* server = static_cast<HttpServer*>(self);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        server->Opened(connection, socketContext);
    } else {
        server->Closed(socketContext);
    }
}

MHD_Result AcceptPolicy(void* self, const sockaddr*, socklen_t) {
    return static_cast<HttpServer*>(self)->TakesConnection() ? MHD_YES : MHD_NO;
}

MHD_Result Queue(MHD_Connection* connection, const Reply& reply) {
    MHD_Response* response = nullptr;
    if (reply.file) {
        // libmicrohttpd closes the descriptor it is given; the reply keeps its own.
        const int fd = ::dup(reply.file->fd);
        if (fd < 0) return MHD_NO;
        response = MHD_create_response_from_fd64(reply.file->size, fd);
        if (!response) ::close(fd);
    } else {
        response = MHD_create_response_from_buffer(
            reply.body.size(), const_cast<char*>(reply.body.data()), MHD_RESPMEM_MUST_COPY);
    }
    if (!response) return MHD_NO;
    if (!reply.contentType.empty()) {
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
    }
    for (const auto& [name, value] : reply.headers) {
        MHD_add_response_header(response, name.c_str(), value.c_str());
    }
    const MHD_Result result =
        MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
    MHD_destroy_response(response);
    return result;
}

void Log(void*, const char* format, va_list args) {
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    std::string_view text(line);
    while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    // The format names the kind of line, so a flood of one kind is rate-limited.
    log::Write(log::Level::Warning, format, text);
}

Reply Refuse(std::string_view reason) {
    return Reply{400, "text/plain; charset=utf-8", "bad request: " + std::string(reason)};
}

struct QueryWalk {
    Fields* fields;
    bool tooMany = false;
    size_t limit;
};

// The connection's address as text, empty when it has none.
std::string PeerAddress(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr) return {};
    char text[INET6_ADDRSTRLEN] = {};
    const sockaddr* address = info->client_addr;
    if (address->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text,
                  sizeof text);
    } else if (address->sa_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text,
                  sizeof text);
    }
    return text;
}

// Keeps the last X-Forwarded-For header: a proxy adds its own after any the client sent.
MHD_Result LastForwardedFor(void* cls, MHD_ValueKind, const char* key, const char* value) {
    if (key && value && strcasecmp(key, "X-Forwarded-For") == 0) {
        *static_cast<std::string*>(cls) = value;
    }
    return MHD_YES;
}

MHD_Result CollectQuery(void* cls, MHD_ValueKind, const char* key, size_t keySize,
                        const char* value, size_t valueSize) {
    auto* walk = static_cast<QueryWalk*>(cls);
    // With a limit of 16, the seventeenth value sets tooMany and ends the walk, so the caller can
    // tell a cut list from a complete one.
    if (walk->fields->size() >= walk->limit) {
        walk->tooMany = true;
        return MHD_NO;
    }
    // The value is null for a bare name without '=', which becomes an empty string.
    walk->fields->emplace_back(std::string(key, keySize),
                               value ? std::string(value, valueSize) : std::string());
    return MHD_YES;
}

bool IsFormType(const char* type) {
    if (!type) return false;
    constexpr std::string_view kForm = "application/x-www-form-urlencoded";
    const std::string_view t(type);
    if (t.size() < kForm.size() || strncasecmp(t.data(), kForm.data(), kForm.size()) != 0) {
        return false;
    }
    // The name must end here or go on to parameters: "; charset=utf-8" may follow, further letters
    // may not.
    return t.size() == kForm.size() || t[kForm.size()] == ';' || t[kForm.size()] == ' ';
}

}  // namespace

std::string NormalRoot(std::string root) {
    if (root.empty() || root.front() != '/') root.insert(0, "/");
    if (root.back() != '/') root += '/';
    return root;
}

HttpServer::HttpServer(ServerOptions options, Limits limits, Handler handler, Writes writes)
    : m_options(std::move(options)),
      m_limits(limits),
      m_handler(std::move(handler)),
      m_writes(std::move(writes)) {
    m_options.root = NormalRoot(m_options.root);

    unsigned flags =
        MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_ITC | MHD_USE_ERROR_LOG | MHD_ALLOW_SUSPEND_RESUME;
    sockaddr_storage address{};
    std::string host = m_options.host == "localhost" ? "127.0.0.1" : m_options.host;
    if (auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
        inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(m_options.port);
    } else if (auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
               inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(m_options.port);
        flags |= MHD_USE_IPv6;
    } else {
        throw std::runtime_error("listen address is not an IP address: " + m_options.host);
    }

    if (m_options.tls) {
        if (MHD_is_feature_supported(MHD_FEATURE_TLS) != MHD_YES) {
            throw std::runtime_error("this libmicrohttpd has no TLS");
        }
        flags |= MHD_USE_TLS;
    }

    // The total limit is kept by the accept policy, which closes a connection at once. At its
    // own limit libmicrohttpd would stop accepting instead, and newcomers would wait in the
    // backlog; its limit is split between the loops, so it gets room to spare.
    const unsigned total = m_options.connectionLimit ? m_options.connectionLimit : 1u << 20;
    std::vector<MHD_OptionItem> items = {
        {MHD_OPTION_SOCK_ADDR, 0, &address},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&tsubaro::service::Completed),
         this},
        {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&Notify), this},
        {MHD_OPTION_THREAD_POOL_SIZE, static_cast<intptr_t>(m_options.threads), nullptr},
        {MHD_OPTION_CONNECTION_LIMIT, static_cast<intptr_t>(2 * total + 64 * m_options.threads),
         nullptr},
        {MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<intptr_t>(m_options.perAddressLimit),
         nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, static_cast<intptr_t>(m_options.idleTimeoutSeconds),
         nullptr},
        {MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024, nullptr},
    };
    if (m_options.tls) {
        items.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, m_options.certPem.data()});
        items.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, m_options.keyPem.data()});
        if (!m_options.tlsPriorities.empty()) {
            items.push_back({MHD_OPTION_HTTPS_PRIORITIES, 0, m_options.tlsPriorities.data()});
        }
    }
    items.push_back({MHD_OPTION_END, 0, nullptr});

    m_daemon =
        MHD_start_daemon(flags, 0, &AcceptPolicy, this, &Access, this, MHD_OPTION_EXTERNAL_LOGGER,
                         &Log, nullptr, MHD_OPTION_ARRAY, items.data(), MHD_OPTION_END);
    if (!m_daemon) {
        throw std::runtime_error(
            fmt::format("cannot listen on {}:{}", m_options.host, m_options.port));
    }
    const MHD_DaemonInfo* info = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT);
    m_port = info ? info->port : m_options.port;
    m_sweeper = std::thread([this] { Sweep(); });
    if (m_writes) {
        for (unsigned i = 0; i < m_options.writers; ++i)
            m_writers.emplace_back([this] { Write(); });
    }
}

HttpServer::~HttpServer() {
    Stop(std::chrono::milliseconds(0));
}

std::string HttpServer::UrlRoot() const {
    // A colon occurs only in IPv6 hosts, which need brackets to set the port apart: ::1 with port
    // 8080 becomes [::1]:8080.
    const bool v6 = m_options.host.find(':') != std::string::npos;
    return fmt::format("{}://{}{}{}:{}{}", m_options.tls ? "https" : "http", v6 ? "[" : "",
                       m_options.host, v6 ? "]" : "", m_port, m_options.root);
}

void HttpServer::Stop(std::chrono::milliseconds grace) {
    if (!m_daemon) return;
    // New connections are turned away by the accept policy rather than by quiescing the
    // daemon: libmicrohttpd 0.9.75 can abort the process when a quiesce meets its epoll
    // workers ("Failed to remove listen FD from epoll set").
    m_stopping = true;
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (m_inFlight.load() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Every suspended connection is resumed before the daemon stops: the writers finish the
    // queue, and from now on the loops run writes themselves.
    {
        std::lock_guard lock(m_jobsMutex);
        m_writersStopping = true;
    }
    m_jobsWake.notify_all();
    for (std::thread& writer : m_writers) writer.join();
    // A write that ran is owed its answer: its loop sends it before the daemon goes.
    const auto answered = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (m_answering.load() > 0 && std::chrono::steady_clock::now() < answered) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    MHD_stop_daemon(m_daemon);
    m_daemon = nullptr;
    {
        std::lock_guard lock(m_peersMutex);
        m_sweeping = false;
    }
    m_sweepWake.notify_all();
    m_sweeper.join();
}

bool HttpServer::TakesConnection() const {
    if (m_stopping.load()) return false;
    return m_options.connectionLimit == 0 || m_open.load() < m_options.connectionLimit;
}

void HttpServer::Opened(MHD_Connection* connection, void** socketContext) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    auto* peer = new Peer{info ? info->connect_fd : -1, DueIn(m_options.headDeadline)};
    *socketContext = peer;
    m_open.fetch_add(1);
    std::lock_guard lock(m_peersMutex);
    m_peers.insert(peer);
}

void HttpServer::Closed(void** socketContext) {
    auto* peer = static_cast<Peer*>(*socketContext);
    if (!peer) return;
    {
        // libmicrohttpd closes the socket only after this returns, so the sweep, which holds
        // the lock, never shuts down a descriptor that has been reused.
        std::lock_guard lock(m_peersMutex);
        m_peers.erase(peer);
    }
    delete peer;
    *socketContext = nullptr;
    m_open.fetch_sub(1);
}

// libmicrohttpd's own timeout restarts on every byte, so a head sent a byte at a time would
// never be due; this closes what is overdue. It only shuts the socket down: its loop sees the
// end and closes the connection itself.
void HttpServer::Sweep() {
    const auto every = std::clamp(std::min(m_options.headDeadline, m_options.keepAliveIdle) / 10,
                                  std::chrono::milliseconds(50), std::chrono::milliseconds(1000));
    std::unique_lock lock(m_peersMutex);
    while (m_sweeping) {
        m_sweepWake.wait_for(lock, every);
        const int64_t now = Now();
        for (Peer* peer : m_peers) {
            const int64_t due = peer->headDue.load(std::memory_order_relaxed);
            if (due != 0 && due < now && peer->fd >= 0) {
                ::shutdown(peer->fd, SHUT_RDWR);
                peer->headDue.store(0, std::memory_order_relaxed);
            }
        }
    }
}

static HttpServer::Peer* PeerOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<HttpServer::Peer*>(info->socket_context) : nullptr;
}

void HttpServer::Completed(MHD_Connection* connection, void** state, bool kept) {
    // The next request on a kept connection owes its whole head within the keep-alive idle.
    if (Peer* peer = PeerOf(connection); peer && kept) {
        peer->headDue.store(DueIn(m_options.keepAliveIdle), std::memory_order_relaxed);
    }
    auto* exchange = static_cast<Exchange*>(*state);
    if (!exchange) return;
    if (exchange->reply && exchange->written) m_answering.fetch_sub(1);
    delete exchange;
    *state = nullptr;
    m_inFlight.fetch_sub(1);
}

int HttpServer::Serve(MHD_Connection* connection, const char* url, const char* method,
                      const char* uploadData, size_t* uploadSize, void** state) {
    auto* exchange = static_cast<Exchange*>(*state);
    const bool post = std::strcmp(method, "POST") == 0;
    if (exchange && exchange->reply) return Queue(connection, *exchange->reply);  // resumed
    if (!exchange) {
        if (Peer* peer = PeerOf(connection)) peer->headDue.store(0, std::memory_order_relaxed);
        exchange = new Exchange;
        *state = exchange;
        m_inFlight.fetch_add(1);
        if (post) {
            const char* length =
                MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Length");
            exchange->bodyLimit = BodyLimit(url);
            if (length && std::strtoull(length, nullptr, 10) > exchange->bodyLimit) {
                // Answer at once; the body is never read and the connection closes.
                return Queue(connection, Refuse("body too large"));
            }
            const char* type =
                MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Type");
            if (!IsFormType(type)) exchange->refusal = "body is not a form";
        }
        return MHD_YES;
    }
    if (*uploadSize > 0) {
        if (exchange->refusal.empty()) {
            if (exchange->body.size() + *uploadSize > exchange->bodyLimit) {
                exchange->refusal = "body too large";
                std::string().swap(exchange->body);
            } else {
                exchange->body.append(uploadData, *uploadSize);
            }
        }
        *uploadSize = 0;
        return MHD_YES;
    }
    if (!exchange->refusal.empty()) return Queue(connection, Refuse(exchange->refusal));

    const std::string_view path(url);
    if (path.size() < m_options.root.size() ||
        path.substr(0, m_options.root.size()) != m_options.root) {
        return Queue(connection, Reply{404, "text/plain; charset=utf-8", "not found"});
    }
    Request request;
    request.method = method;
    request.script = std::string(path.substr(m_options.root.size()));
    QueryWalk walk{&request.query, false, m_limits.fields};
    MHD_get_connection_values_n(connection, MHD_GET_ARGUMENT_KIND, &CollectQuery, &walk);
    if (walk.tooMany) return Queue(connection, Refuse("too many query values"));
    request.peer = PeerAddress(connection);
    MHD_get_connection_values(connection, MHD_HEADER_KIND, &LastForwardedFor,
                              &request.forwardedFor);
    const auto header = [&](const char* name) {
        const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
        return std::string(value ? value : "");
    };
    request.host = header(MHD_HTTP_HEADER_HOST);
    request.acceptEncoding = header(MHD_HTTP_HEADER_ACCEPT_ENCODING);
    request.ifNoneMatch = header(MHD_HTTP_HEADER_IF_NONE_MATCH);
    request.tls = m_options.tls;
    if (post) {
        auto form = ParseForm(exchange->body);
        if (!form) return Queue(connection, Refuse("malformed form"));
        request.form = std::move(*form);
    }
    if (m_writes && m_writes(request)) {
        std::unique_lock lock(m_jobsMutex);
        if (!m_writersStopping && !m_writers.empty()) {
            MHD_suspend_connection(connection);
            m_jobs.push_back(Job{connection, exchange, std::move(request)});
            lock.unlock();
            m_jobsWake.notify_one();
            return MHD_YES;
        }
    }
    return Queue(connection, Run(request));
}

size_t HttpServer::BodyLimit(std::string_view url) const {
    const std::string_view root = m_options.root;
    const bool score = url.size() > root.size() && url.substr(0, root.size()) == root &&
                       url.substr(root.size()) == "set_score.php";
    return score ? std::max(m_limits.body, m_limits.runBody) : m_limits.body;
}

Reply HttpServer::Run(const Request& request) {
    try {
        return m_handler(request);
    } catch (const std::exception& e) {
        log::Write(log::Level::Error, "handler failed",
                   fmt::format("{} failed: {}", request.script, e.what()));
        return Reply{500, "text/plain; charset=utf-8", "internal error"};
    }
}

// A writer thread: runs a suspended request (its commit shared with the other writers') and
// resumes the connection, whose loop then queues the reply.
void HttpServer::Write() {
    std::unique_lock lock(m_jobsMutex);
    for (;;) {
        m_jobsWake.wait(lock, [&] { return !m_jobs.empty() || m_writersStopping; });
        if (m_jobs.empty()) return;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        job.exchange->reply = Run(job.request);
        job.exchange->written = true;
        m_answering.fetch_add(1);
        MHD_resume_connection(job.connection);
        lock.lock();
    }
}

}  // namespace tsubaro::service
