#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include "LoopbackClient.h"
#include "service/DataDir.h"
#include "service/HttpServer.h"

namespace service_test {
namespace {

using namespace tsubaro::service;
using namespace std::chrono_literals;

// Returns a path that does not exist yet: leftovers are removed and creating it is left to the
// caller. The process id keeps test runs in parallel apart.
std::filesystem::path TempDir(const char* name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("tsubaro-http-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(dir);
    return dir;
}

// A bare TCP connection from a chosen loopback address, to play a client that holds
// connections or trickles its head.
class RawConnection {
public:
    RawConnection(uint16_t port, const char* from = "127.0.0.1") {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from, &local.sin_addr);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        m_connected = ::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                      ::connect(m_fd, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
    }
    ~RawConnection() { ::close(m_fd); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return m_connected; }
    bool Send(std::string_view bytes) {
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    // Whether the server has closed (or reset) the connection by now; what it sent is kept.
    bool ClosedByServer() {
        char buffer[4096];
        while (true) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0) return false;
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0) return true;
            m_received.append(buffer, static_cast<size_t>(n));
        }
    }
    const std::string& received() const { return m_received; }

private:
    int m_fd = -1;
    bool m_connected = false;
    std::string m_received;
};

// Polls `done` until it holds or `within` passes.
template <typename Done>
bool Eventually(Done done, std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

HttpServer::Handler Answers(std::string body) {
    return [body](const Request&) { return Reply{200, "text/plain; charset=utf-8", body}; };
}

TEST(HttpServerTest, OneAddressGetsItsShareOfConnectionsAndAnotherIsStillServed) {
    ServerOptions options;
    options.tls = false;
    options.perAddressLimit = 8;
    options.headDeadline = 60s;
    HttpServer server(options, Limits{}, Answers("1"));
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 20; ++i) {
        held.push_back(std::make_unique<RawConnection>(server.Port()));
        ASSERT_TRUE(held.back()->connected());
    }
    auto closed = [&] {
        int n = 0;
        for (auto& c : held) n += c->ClosedByServer();
        return n;
    };
    // Those past the limit are closed at once, not left waiting.
    EXPECT_TRUE(Eventually([&] { return closed() >= 12; }, 10s));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(closed(), 12);

    EXPECT_EQ(LoopbackClient(server.UrlRoot()).From("127.0.0.2").Get("get_credits.php").body, "1");
    EXPECT_EQ(LoopbackClient(server.UrlRoot()).Get("get_credits.php").status, 0);
    // A connection given back makes room for the address again.
    for (auto& c : held) {
        if (!c->ClosedByServer()) {
            c.reset();
            break;
        }
    }
    EXPECT_TRUE(Eventually(
        [&] { return LoopbackClient(server.UrlRoot()).Get("get_credits.php").status == 200; },
        10s));
}

TEST(HttpServerTest, PastTheTotalLimitAConnectionIsClosedAtOnceNotQueued) {
    ServerOptions options;
    options.tls = false;
    options.connectionLimit = 10;
    options.perAddressLimit = 0;
    options.headDeadline = 60s;
    options.keepAliveIdle = 60s;
    HttpServer server(options, Limits{}, Answers("1"));
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 10; ++i) {
        // Answered once, so the server surely holds it however slowly a loaded machine accepts.
        held.push_back(std::make_unique<RawConnection>(server.Port()));
        ASSERT_TRUE(held.back()->Send("GET /get_credits.php HTTP/1.1\r\nHost: a\r\n\r\n"));
        ASSERT_TRUE(Eventually(
            [&] {
                held.back()->ClosedByServer();
                return held.back()->received().find("\r\n\r\n1") != std::string::npos;
            },
            10s))
            << "held connection " << i << " was never answered";
    }
    EXPECT_TRUE(Eventually(
        [&] {
            RawConnection extra(server.Port(), "127.0.0.2");
            extra.Send("GET /get_credits.php HTTP/1.1\r\nHost: a\r\n\r\n");
            return Eventually([&] { return extra.ClosedByServer(); }, 5s) &&
                   extra.received().empty();
        },
        10s));
    held.clear();
    EXPECT_TRUE(Eventually(
        [&] { return LoopbackClient(server.UrlRoot()).From("127.0.0.2").Get("x").status == 200; },
        10s));
}

// libmicrohttpd's inactivity timeout (a minute here) restarts on every byte; the head's deadline
// does not. Each server's other deadline is long, so a head held to the wrong one stays open.
TEST(HttpServerTest, AHeadNotCompleteByItsDeadlineIsClosedHoweverItTrickles) {
    ServerOptions firstHeads;
    firstHeads.tls = false;
    firstHeads.idleTimeoutSeconds = 60;
    firstHeads.headDeadline = 1s;
    firstHeads.keepAliveIdle = 60s;
    ServerOptions laterHeads = firstHeads;
    laterHeads.headDeadline = 60s;
    laterHeads.keepAliveIdle = 1s;
    HttpServer firstServer(firstHeads, Limits{}, Answers("1"));
    HttpServer laterServer(laterHeads, Limits{}, Answers("1"));

    RawConnection first(firstServer.Port());
    ASSERT_TRUE(first.Send("GET /get_credits.php HTTP/1.1\r\n"));
    // A kept-alive connection owes the next head within the keep-alive idle, from the reply on.
    RawConnection kept(laterServer.Port());
    ASSERT_TRUE(kept.Send("GET /get_credits.php HTTP/1.1\r\nHost: a\r\n\r\n"));
    ASSERT_TRUE(Eventually(
        [&] {
            kept.ClosedByServer();
            return kept.received().find("\r\n\r\n1") != std::string::npos;
        },
        10s));
    ASSERT_TRUE(kept.Send("GET /get_credits.php HTTP/1.1\r\n"));

    const auto start = std::chrono::steady_clock::now();
    bool firstClosed = false, keptClosed = false;
    while (!(firstClosed && keptClosed) && std::chrono::steady_clock::now() - start < 20s) {
        if (!firstClosed) first.Send("X");
        if (!keptClosed) kept.Send("X");
        std::this_thread::sleep_for(100ms);
        firstClosed = firstClosed || first.ClosedByServer();
        keptClosed = keptClosed || kept.ClosedByServer();
    }
    EXPECT_TRUE(firstClosed);
    EXPECT_TRUE(keptClosed);
    // A head in one piece is still served.
    EXPECT_EQ(LoopbackClient(firstServer.UrlRoot()).Get("get_credits.php").body, "1");
    EXPECT_EQ(LoopbackClient(laterServer.UrlRoot()).Get("get_credits.php").body, "1");
}

TEST(HttpServerTest, ATlsHandshakeNotDoneByTheDeadlineIsClosed) {
    const auto dir = TempDir("tls-deadline");
    DataDir data(dir);
    const TlsFiles tls = data.LoadOrCreateCertificate();
    ServerOptions options;
    options.certPem = tls.certPem;
    options.keyPem = tls.keyPem;
    options.idleTimeoutSeconds = 60;
    options.headDeadline = 1s;
    HttpServer server(options, Limits{}, Answers("1"));
    // A ClientHello record that promises 16 KiB and trickles far fewer bytes than that.
    RawConnection slow(server.Port());
    ASSERT_TRUE(slow.Send(std::string_view("\x16\x03\x01\x40\x00", 5)));
    const auto start = std::chrono::steady_clock::now();
    bool closed = false;
    while (!closed && std::chrono::steady_clock::now() - start < 20s) {
        slow.Send("\x01");
        std::this_thread::sleep_for(100ms);
        closed = slow.ClosedByServer();
    }
    EXPECT_TRUE(closed);
    EXPECT_EQ(LoopbackClient(server.UrlRoot(), tls.cert.string()).Get("x").body, "1");
    std::filesystem::remove_all(dir);
}

TEST(HttpServerTest, StopFinishesTheRequestsInFlight) {
    std::atomic<bool> entered{false};
    ServerOptions options;
    options.tls = false;
    HttpServer server(options, Limits{}, [&](const Request&) {
        entered = true;
        std::this_thread::sleep_for(300ms);
        return Reply{200, "text/plain; charset=utf-8", "finished"};
    });
    LoopbackClient client(server.UrlRoot());
    auto pending = std::async(std::launch::async, [&] { return client.Get("get_credits.php"); });
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!entered && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(entered) << "the request reached no handler in 20 s";
    server.Stop(5s);
    const Answer a = pending.get();
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, "finished");
    // Stopped: nothing listens any more.
    EXPECT_EQ(client.Get("get_credits.php").status, 0);
}

// One loop: a write waiting for its commit must not hold up the read that releases it, and a
// write still queued at the stop is answered, not dropped.
TEST(HttpServerTest, WritesRunOffTheLoopAndAreAnsweredThroughTheStop) {
    std::promise<void> readServed, secondBegun;
    auto released = readServed.get_future().share();
    auto begun = secondBegun.get_future();
    ServerOptions options;
    options.tls = false;
    options.threads = 1;
    options.writers = 1;
    HttpServer server(
        options, Limits{},
        [&](const Request& r) {
            if (r.script == "read") {
                readServed.set_value();
                return Reply{200, "text/plain; charset=utf-8", "read"};
            }
            if (r.script == "first") {
                const bool freed = released.wait_for(10s) == std::future_status::ready;
                return Reply{200, "text/plain; charset=utf-8", freed ? "after the read" : "stuck"};
            }
            secondBegun.set_value();
            std::this_thread::sleep_for(200ms);
            return Reply{200, "text/plain; charset=utf-8", r.script};
        },
        [](const Request& r) { return r.script != "read"; });
    LoopbackClient client(server.UrlRoot());
    auto first = std::async(std::launch::async, [&] { return client.Post("first", {}); });
    auto second = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(100ms);  // queued behind the first on the one writer
        return client.Post("second", {});
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(client.Get("read").body, "read");
    EXPECT_EQ(first.get().body, "after the read");
    // The stop comes while the second write runs, however slowly its request arrived.
    ASSERT_EQ(begun.wait_for(10s), std::future_status::ready) << "the second write never began";
    server.Stop(0ms);
    EXPECT_EQ(second.get().body, "second");
}

TEST(HttpServerTest, ServesUnderItsRootOnly) {
    ServerOptions options;
    options.tls = false;
    options.root = "/tsubaro";
    // Echoes the script name, which shows that the handler sees it without the root in front.
    HttpServer server(options, Limits{}, [](const Request& r) {
        return Reply{200, "text/plain; charset=utf-8", r.script};
    });
    EXPECT_EQ(server.UrlRoot().substr(server.UrlRoot().size() - 9), "/tsubaro/");
    EXPECT_EQ(LoopbackClient(server.UrlRoot()).Get("get_ranking.php").body, "get_ranking.php");
    // Dropping the 8 characters of "tsubaro/" leaves the host and port with their final slash, so
    // the same script is asked for outside the root.
    const std::string bare = server.UrlRoot().substr(0, server.UrlRoot().size() - 8);
    EXPECT_EQ(LoopbackClient(bare).Get("get_ranking.php").status, 404);
}

TEST(HttpServerTest, TlsWithTheSelfSignedCertificateVerifies) {
    const auto dir = TempDir("tls");
    DataDir data(dir);
    const TlsFiles tls = data.LoadOrCreateCertificate();
    ServerOptions options;
    options.certPem = tls.certPem;
    options.keyPem = tls.keyPem;
    HttpServer server(options, Limits{}, [](const Request&) {
        return Reply{200, "text/plain; charset=utf-8", "1"};
    });
    ASSERT_EQ(server.UrlRoot().rfind("https://127.0.0.1:", 0), 0u);
    EXPECT_EQ(
        LoopbackClient(server.UrlRoot(), tls.cert.string()).Get("get_current_season.php").body,
        "1");
    // libcurl also checks the host name, so the certificate has to cover both localhost and
    // 127.0.0.1.
    const std::string byName = "https://localhost:" + std::to_string(server.Port()) + "/";
    EXPECT_EQ(LoopbackClient(byName, tls.cert.string()).Get("get_current_season.php").status, 200);
    // Without the certificate as a trust anchor the client refuses the server.
    EXPECT_EQ(LoopbackClient(server.UrlRoot()).Get("get_current_season.php").status, 0);
    // Made once: a second look finds the same files.
    EXPECT_EQ(data.LoadOrCreateCertificate().certPem, tls.certPem);
    std::filesystem::remove_all(dir);
}

TEST(HttpServerTest, HoldsAThousandKeepAliveConnections) {
    // Both ends live in this process: two descriptors per connection.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < 2200) GTEST_SKIP() << "descriptor limit " << limit.rlim_cur;
    ServerOptions options;
    options.tls = false;
    options.perAddressLimit = 0;  // all from one address
    HttpServer server(options, Limits{}, [](const Request&) {
        return Reply{200, "text/plain; charset=utf-8", "1"};
    });
    const std::string url = server.UrlRoot() + "get_current_season.php";
    constexpr int kConnections = 1000;
    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, static_cast<long>(kConnections));
    std::vector<CURL*> handles;
    auto start = [&](CURL* h) {
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(
            h, CURLOPT_WRITEFUNCTION, +[](char*, size_t s, size_t n, void*) { return s * n; });
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 5L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 5L);
        curl_easy_setopt(h, CURLOPT_TIMEOUT, 20L);
        curl_multi_add_handle(multi, h);
    };
    // Two rounds over the same handles: the second reuses the connections of the first.
    long ok = 0, reused = 0;
    for (int i = 0; i < kConnections; ++i) handles.push_back(curl_easy_init());
    for (int round = 0; round < 2; ++round) {
        for (CURL* h : handles) start(h);
        int running = 0;
        do {
            curl_multi_perform(multi, &running);
            curl_multi_poll(multi, nullptr, 0, 100, nullptr);
        } while (running > 0);
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
            if (m->msg != CURLMSG_DONE) continue;
            long status = 0, connects = 0;
            curl_easy_getinfo(m->easy_handle, CURLINFO_RESPONSE_CODE, &status);
            curl_easy_getinfo(m->easy_handle, CURLINFO_NUM_CONNECTS, &connects);
            ok += m->data.result == CURLE_OK && status == 200;
            reused += round == 1 && connects == 0;
        }
        for (CURL* h : handles) curl_multi_remove_handle(multi, h);
    }
    for (CURL* h : handles) curl_easy_cleanup(h);
    curl_multi_cleanup(multi);
    EXPECT_EQ(ok, 2 * kConnections);
    EXPECT_GT(reused, kConnections * 9 / 10);
}

// Stopping with grace, again and again, with every worker busy waiting: stopping must never
// take the process down with it.
TEST(HttpServerTest, AGracefulStopNeverAbortsWhateverTheWorkersAreDoing) {
    for (int round = 0; round < 200; ++round) {
        ServerOptions options;
        options.tls = false;
        options.threads = 4;
        HttpServer server(options, Limits{}, [](const Request&) {
            return Reply{200, "text/plain; charset=utf-8", "ok"};
        });
        // One round in four serves a request first; in the others the server is stopped right
        // after its start, when workers may still be starting up.
        if (round % 4 == 0) {
            EXPECT_EQ(LoopbackClient(server.UrlRoot()).Get("get_credits.php").status, 200);
        }
        server.Stop(1ms);
    }
}

}  // namespace
}  // namespace service_test
