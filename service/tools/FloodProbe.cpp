// tsubaro-service-flood: one address holds idle connections and trickles heads (a byte every
// few seconds) while another address probes the service; prints the probes' latency.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

struct Target {
    std::string url, caFile, host;
    uint16_t port = 0;
    bool tls = false;
};

Target ReadClient(const std::string& file) {
    std::ifstream in(file);
    const auto json = nlohmann::json::parse(in);
    Target t;
    t.url = json.at("url_root").get<std::string>();
    t.caFile = json.value("ca_file", "");
    t.tls = t.url.rfind("https://", 0) == 0;
    const size_t hostStart = t.url.find("://") + 3;
    const size_t colon = t.url.find(':', hostStart);
    t.host = t.url.substr(hostStart, colon - hostStart);
    t.port = static_cast<uint16_t>(std::stoi(t.url.substr(colon + 1)));
    return t;
}

// The attacker: `idle` connections that never send, `slow` ones that send the start of a head
// (or of a TLS record) and then a byte every `trickle`. Whatever the server closes is opened
// again, at most `reopenPerSecond`.
class Flood {
public:
    Flood(const Target& target, const std::string& from, int idle, int slow,
          std::chrono::milliseconds trickle, int reopenPerSecond)
        : m_target(target), m_from(from), m_trickle(trickle), m_reopenPerSecond(reopenPerSecond) {
        m_epoll = epoll_create1(0);
        m_conns.resize(static_cast<size_t>(idle + slow));
        for (size_t i = 0; i < m_conns.size(); ++i) {
            m_conns[i].slow = static_cast<int>(i) >= idle;
            Open(i);
        }
        m_thread = std::thread([this] { Run(); });
    }
    ~Flood() {
        m_stop = true;
        m_thread.join();
        for (auto& c : m_conns)
            if (c.fd >= 0) close(c.fd);
        close(m_epoll);
    }
    int OpenNow() const { return m_open.load(); }
    long Reopened() const { return m_reopened.load(); }

private:
    struct Conn {
        int fd = -1;
        bool slow = false;
        bool started = false;  // the head's (or record's) start is sent
        Clock::time_point nextByte;
    };

    void Open(size_t i) {
        Conn& c = m_conns[i];
        c.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in local{}, server{};
        local.sin_family = server.sin_family = AF_INET;
        inet_pton(AF_INET, m_from.c_str(), &local.sin_addr);
        inet_pton(AF_INET, m_target.host.c_str(), &server.sin_addr);
        server.sin_port = htons(m_target.port);
        if (c.fd < 0 || bind(c.fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            if (c.fd >= 0) close(c.fd);
            c.fd = -1;
            return;
        }
        connect(c.fd, reinterpret_cast<sockaddr*>(&server), sizeof server);
        epoll_event e{};
        e.events = EPOLLIN | EPOLLRDHUP;
        e.data.u64 = i;
        epoll_ctl(m_epoll, EPOLL_CTL_ADD, c.fd, &e);
        c.started = false;
        c.nextByte = Clock::now() + 200ms;  // the first bytes once connected
        ++m_open;
    }

    void Lost(size_t i) {
        Conn& c = m_conns[i];
        if (c.fd < 0) return;
        epoll_ctl(m_epoll, EPOLL_CTL_DEL, c.fd, nullptr);
        close(c.fd);
        c.fd = -1;
        --m_open;
    }

    void Run() {
        std::vector<epoll_event> events(1024);
        auto reopenBudget = Clock::now();
        while (!m_stop) {
            const int n = epoll_wait(m_epoll, events.data(), static_cast<int>(events.size()), 50);
            for (int k = 0; k < n; ++k) {
                const size_t i = events[k].data.u64;
                char sink[4096];
                const ssize_t got = recv(m_conns[i].fd, sink, sizeof sink, 0);
                if (got == 0 || (got < 0 && errno != EAGAIN) ||
                    (events[k].events & (EPOLLHUP | EPOLLERR | EPOLLRDHUP))) {
                    Lost(i);
                }
            }
            const auto now = Clock::now();
            for (size_t i = 0; i < m_conns.size(); ++i) {
                Conn& c = m_conns[i];
                if (c.fd < 0) {
                    // Reopen at a bounded pace, so the flood does not run out of local ports.
                    if (reopenBudget <= now) {
                        Open(i);
                        if (c.fd >= 0) ++m_reopened;
                        reopenBudget += std::chrono::microseconds(1'000'000 / m_reopenPerSecond);
                        if (reopenBudget < now - 1s) reopenBudget = now - 1s;
                    }
                    continue;
                }
                if (!c.slow || c.nextByte > now) continue;
                Trickle(c);
                c.nextByte = now + m_trickle;
            }
        }
    }

    // A head's start, then one byte at a time: of a header line, or of a TLS record that
    // announces 512 bytes.
    void Trickle(Conn& c) {
        if (!c.started) {
            const std::string_view start = m_target.tls
                                               ? std::string_view("\x16\x03\x01\x02\x00", 5)
                                               : "GET /get_credits.php HTTP/1.1\r\n";
            c.started = send(c.fd, start.data(), start.size(), MSG_NOSIGNAL) > 0;
            return;
        }
        send(c.fd, "X", 1, MSG_NOSIGNAL);
    }

    Target m_target;
    std::string m_from;
    std::chrono::milliseconds m_trickle;
    int m_reopenPerSecond;
    int m_epoll = -1;
    std::vector<Conn> m_conns;
    std::atomic<int> m_open{0};
    std::atomic<long> m_reopened{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "tsubaro-service-flood: idle and trickling connections from one address, "
        "probe latency from another"};
    std::string client, from = "127.0.0.1", probeFrom = "127.0.0.2", script = "get_credits.php";
    int idle = 5000, slow = 4200, seconds = 20, probesPerSecond = 50, reopen = 200;
    double trickle = 5, settle = 3, probeTimeout = 10;
    app.add_option("--client", client, "the service's client.json")->required();
    app.add_option("--idle", idle, "idle connections")->capture_default_str();
    app.add_option("--slowloris", slow, "trickling connections")->capture_default_str();
    app.add_option("--trickle", trickle, "seconds between a trickling connection's bytes")
        ->capture_default_str();
    app.add_option("--reopen-per-second", reopen, "pace of reopening closed flood connections")
        ->capture_default_str()
        ->check(CLI::Range(1, 100000));
    app.add_option("--from", from, "the flood's address")->capture_default_str();
    app.add_option("--probe-from", probeFrom, "the probes' address")->capture_default_str();
    app.add_option("--script", script, "what the probes fetch")->capture_default_str();
    app.add_option("--settle", settle, "seconds of flood before probing")->capture_default_str();
    app.add_option("--seconds", seconds, "seconds of probing")->capture_default_str();
    app.add_option("--probes-per-second", probesPerSecond)->capture_default_str();
    app.add_option("--probe-timeout", probeTimeout, "seconds; a later answer counts as failed")
        ->capture_default_str();
    CLI11_PARSE(app, argc, argv);

    const Target target = ReadClient(client);
    curl_global_init(CURL_GLOBAL_ALL);
    Flood flood(target, from, idle, slow,
                std::chrono::milliseconds(static_cast<long>(trickle * 1000)), reopen);
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long>(settle * 1000)));
    const int openAtStart = flood.OpenNow();

    // Each probe on a new connection: the accept, the handshake and the head are what the flood
    // would hold up.
    const std::string url = target.url + script;
    const std::string interface = "host!" + probeFrom;
    std::vector<double> ms;
    int failed = 0;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    auto next = Clock::now();
    int minOpen = openAtStart, maxOpen = openAtStart;
    while (Clock::now() < end) {
        std::this_thread::sleep_until(next);
        next += std::chrono::microseconds(1'000'000 / std::max(1, probesPerSecond));
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_INTERFACE, interface.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(probeTimeout * 1000));
        if (!target.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, target.caFile.c_str());
        const auto start = Clock::now();
        const CURLcode code = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(curl);
        if (code == CURLE_OK && status == 200) {
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        } else {
            ++failed;
        }
        minOpen = std::min(minOpen, flood.OpenNow());
        maxOpen = std::max(maxOpen, flood.OpenNow());
    }
    std::sort(ms.begin(), ms.end());
    const size_t total = ms.size() + static_cast<size_t>(failed);
    // A failed probe ranks above every answer.
    auto percentile = [&](double p) {
        const size_t rank =
            std::min(total - 1, static_cast<size_t>(p * static_cast<double>(total)));
        return rank < ms.size() ? fmt::format("{:.2f}", ms[rank]) : std::string("failed");
    };
    fmt::print("{}: probes {} failed {} p50 {} ms p99 {} ms max {} ms\n",
               target.tls ? "https" : "http", total, failed, total ? percentile(0.50) : "-",
               total ? percentile(0.99) : "-",
               ms.empty() ? std::string("-") : fmt::format("{:.2f}", ms.back()));
    fmt::print("flood: {} asked ({} idle, {} trickling), open while probing {}..{}, reopened {}\n",
               idle + slow, idle, slow, minOpen, maxOpen, flood.Reopened());
    curl_global_cleanup();
    return failed == 0 ? 0 : 1;
}
