#include <gtest/gtest.h>
#include <sys/resource.h>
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

std::filesystem::path TempDir(const char* name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("tsubaro-http-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(dir);
    return dir;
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

TEST(HttpServerTest, ServesUnderItsRootOnly) {
    ServerOptions options;
    options.tls = false;
    options.root = "/tsubaro";
    HttpServer server(options, Limits{}, [](const Request& r) {
        return Reply{200, "text/plain; charset=utf-8", r.script};
    });
    EXPECT_EQ(server.UrlRoot().substr(server.UrlRoot().size() - 9), "/tsubaro/");
    EXPECT_EQ(LoopbackClient(server.UrlRoot()).Get("get_ranking.php").body, "get_ranking.php");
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
        if (round % 4 == 0) {
            EXPECT_EQ(LoopbackClient(server.UrlRoot()).Get("get_credits.php").status, 200);
        }
        server.Stop(1ms);
    }
}

}  // namespace
}  // namespace service_test
