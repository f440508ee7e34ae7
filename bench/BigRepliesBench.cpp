#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "QuietGame.h"
#include "engine/core/GameObject.h"
#include "engine/net/Cipher.h"
#include "engine/render/Camera.h"
#include "engine/ui/UI.h"
#include "framework/config/GameConfig.h"
#include "online/OnlineStartup.h"
#include "scenes/GameScenes.h"

namespace {

constexpr const char* kPhrase = "Qp3Lw8NsTb6RkJ2e";
const engine::Cipher::Iv kIv = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

double StatusMiB(const char* field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::string(field).size())) / 1024;
    return 0;
}

// From here on the peak counts only what is resident after this: the replies the bench holds
// for its service are not the game's.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A loopback service that answers the credits and the ranking with the replies given, and
// every other script with "1".
class FixedService {
public:
    FixedService(std::string credits, std::string ranking)
        : m_credits(std::move(credits)), m_ranking(std::move(ranking)) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        ::listen(m_fd, 64);
        m_thread = std::thread([this] { Serve(); });
    }
    ~FixedService() {
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        ::close(m_fd);
    }
    std::string root() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }

private:
    static bool SendAll(int c, const std::string& bytes) {
        for (std::size_t sent = 0; sent < bytes.size();) {
            ssize_t n = ::send(c, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }
    void Serve() {
        while (!m_stop) {
            int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0) return;
            std::string req;
            char buf[4096];
            while (req.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                req.append(buf, static_cast<std::size_t>(n));
            }
            const std::string& body = req.find("get_credits.php") != std::string::npos   ? m_credits
                                      : req.find("get_ranking.php") != std::string::npos ? m_ranking
                                                                                         : m_one;
            // Head and body go out apart: a copy of the body here would count as the game's.
            const std::string head =
                "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\nConnection: close\r\n\r\n";
            if (SendAll(c, head)) SendAll(c, body);
            ::close(c);
        }
    }
    std::string m_credits, m_ranking, m_one = "1";
    int m_fd = -1, m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The credits and ranking replies: the usual few lines and ten rows, or as much as the 8 MiB
// download cap lets through.
std::pair<std::string, std::string> Replies(bool big) {
    const std::size_t cap = (8u << 20) - 1;
    std::string credits = "TSUBARO\n\nMusic: the rain\nThank you!\n";
    if (big)
        while (credits.size() + 40 < cap) credits += "Lantern bearer of the third gate .....\n";
    std::string rows;
    for (int i = 0;; ++i) {
        std::string row = "{\"ID_RANKING\":" + std::to_string(i) +
                          ",\"SCORE\":" + std::to_string(900000 - i) + ",\"PLAYER_TAG\":\"Tag" +
                          std::to_string(i) + "\",\"DATE\":\"2026-12-24 12:00:00\"};";
        // Base64 of the ciphertext is 4/3 of the plain text.
        if ((big ? (rows.size() + row.size()) * 4 / 3 + 64 > cap : i == 10)) break;
        rows += row;
    }
    return {credits, engine::Cipher::Encrypt(kPhrase, kIv, rows)};
}

// The menu with the credits fetched and the global board opened, against replies of normal
// size (0) or of the download cap (1): the longest frame, the peak resident memory of the
// process, and how far the game's run took it past what was resident before.
void BM_MenuWithBigReplies(benchmark::State& state) {
    const auto [credits, ranking] = Replies(state.range(0) == 1);
    FixedService service(credits, ranking);
    const std::string config = "/tmp/tsubaro_bench_big_replies.json";
    std::ofstream(config) << R"({"season": "1", "url_root": ")" << service.root()
                          << R"(", "pass_phrase": ")" << kPhrase
                          << R"(", "cipher_iv": "0102030405060708090a0b0c0d0e0f10"})";
    double longest = 0;
    ResetPeak();
    const double before = StatusMiB("VmRSS:");
    for (auto _ : state) {
        auto eng = std::make_unique<engine::Engine>(bench::FreshGame(7));
        Velmora_Utils::GameConfig::UseFile(config);
        Velmora::Tsubaro::StartOnline(*eng);
        tsubaro::RegisterGameScenes(*eng);
        eng->LoadSceneImmediate(tsubaro::kBootScene);
        auto frame = [&] {
            const auto start = std::chrono::steady_clock::now();
            eng->Step(1.0f / 60);
            longest = std::max(longest, std::chrono::duration<double, std::milli>(
                                            std::chrono::steady_clock::now() - start)
                                            .count());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        while (eng->activeScene().name != "MainMenu") eng->Step(1.0f / 60);
        for (int i = 0; i < 300; ++i) frame();  // the credits arrive
        engine::GameObject* button = eng->Find("RankingButton");
        engine::Vec3 at =
            engine::Camera::main()->WorldToScreenPoint(button->transform().position());
        engine::UI::Of(*eng).Click({at.x, at.y});
        for (int i = 0; i < 300; ++i) frame();  // the ranking arrives
        Velmora_Utils::GameConfig::UseFile("");
    }
    state.counters["longest_frame_ms"] = longest;
    state.counters["peak_MiB"] = StatusMiB("VmHWM:");
    state.counters["game_peak_MiB"] = StatusMiB("VmHWM:") - before;
    engine::Debug::SetConsole(true);
}
BENCHMARK(BM_MenuWithBigReplies)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
