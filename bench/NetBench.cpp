#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/net/HttpClient.h"

namespace {
// A loopback port that completes the handshake (the kernel does) and never says a word.
struct SilentListener {
    int fd = -1;
    int port = 0;
    SilentListener() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        ::listen(fd, 1024);
    }
    ~SilentListener() { ::close(fd); }
};

// Quitting with requests in flight to a service that never answers: the time from the quit
// to the engine gone. The game promises to return within 100 ms.
void BM_QuitWithRequestsInFlight(benchmark::State& state) {
    engine::Debug::SetConsole(false);
    SilentListener silent;
    const std::string url = "http://127.0.0.1:" + std::to_string(silent.port) + "/get_ranking.php";
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto eng = std::make_unique<engine::Engine>();
        auto& client = engine::HttpClient::Of(*eng);
        for (int i = 0; i < state.range(0); ++i)
            client.Send(
                engine::HttpRequest{engine::HttpMethod::Get, engine::HttpBody::Text, url, {}},
                [](engine::HttpResult&) {});
        // Let every request reach the listener and wait there.
        for (int i = 0; i < 20; ++i) {
            eng->Step(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        eng->Quit();
        eng->Step(1.0f / 60);
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        eng.reset();
        worst = std::max(worst, std::chrono::duration<double, std::milli>(
                                    std::chrono::steady_clock::now() - start)
                                    .count());
    }
    state.counters["worst_ms"] = worst;
    engine::Debug::SetConsole(true);
}
BENCHMARK(BM_QuitWithRequestsInFlight)
    ->Arg(1)
    ->Arg(50)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
}  // namespace
