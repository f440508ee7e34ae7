// Load tool for the replayed ranking: registers one tag per upload, takes a run ticket for each,
// stamps each into a copy of one recorded duel, then uploads them at a steady rate and reports
// the rate reached and the answers' p50 and p99. What the replays made of them the service's
// database says (runs.uploaded_ms and runs.finished_ms).
#include <curl/curl.h>
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "engine/net/Cipher.h"
#include "framework/recording/RunRecording.h"

namespace {

struct Service {
    std::vector<std::string> roots;  // uploads go round these
    std::string passPhrase;
    engine::Cipher::Iv iv{};
    std::string Enc(const std::string& text) const {
        return engine::Cipher::Encrypt(passPhrase, iv, text);
    }
};

size_t Collect(char* data, size_t size, size_t count, void* into) {
    static_cast<std::string*>(into)->append(data, size * count);
    return size * count;
}

class Client {
public:
    Client() : m_curl(curl_easy_init()) {
        curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &Collect);
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &m_reply);
        curl_easy_setopt(m_curl, CURLOPT_TIMEOUT, 30L);
    }
    ~Client() { curl_easy_cleanup(m_curl); }
    std::string Post(const std::string& url,
                     const std::vector<std::pair<std::string, std::string>>& form) {
        std::string body;
        for (const auto& [k, v] : form) {
            if (!body.empty()) body += '&';
            char* e = curl_easy_escape(m_curl, v.data(), static_cast<int>(v.size()));
            body += k + "=" + e;
            curl_free(e);
        }
        m_reply.clear();
        curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(m_curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(m_curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        if (curl_easy_perform(m_curl) != CURLE_OK) return "<transport failure>";
        return m_reply;
    }

private:
    CURL* m_curl;
    std::string m_reply;
};

template <typename Each>
void InParallel(int threads, int count, Each each) {
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            Client client;
            for (int i; (i = next++) < count;) each(client, i);
        });
    }
    for (auto& t : pool) t.join();
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"tsubaro-run-load: uploads of recorded runs at a steady rate"};
    std::vector<std::string> clients;
    std::string recordingFile, prefix = "L";
    int uploads = 1000, connections = 64;
    double rate = 1000;
    app.add_option("--client", clients, "client.json of each service process (repeat)")->required();
    app.add_option("--recording", recordingFile, "a file holding one recorded duel")->required();
    app.add_option("--uploads", uploads, "runs to upload, one tag each");
    app.add_option("--rate", rate, "uploads per second, over all processes");
    app.add_option("--connections", connections, "parallel connections");
    app.add_option("--prefix", prefix, "tags are PREFIX0, PREFIX1, ...");
    CLI11_PARSE(app, argc, argv);

    Service service;
    for (const auto& file : clients) {
        const auto json = nlohmann::json::parse(std::ifstream(file));
        service.roots.push_back(json["url_root"]);
        service.passPhrase = json["pass_phrase"];
        service.iv = *engine::Cipher::IvFromHex(json["cipher_iv"].get<std::string>());
    }
    std::ifstream in(recordingFile, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<Velmora_Utils::RunRecording> runs;
    std::string error;
    if (!Velmora_Utils::DecodeRuns(bytes, runs, error) || runs.size() != 1) {
        fmt::print(stderr, "{}: not one recorded duel: {}\n", recordingFile, error);
        return 1;
    }
    const int score = std::stoi(std::getenv("RUN_SCORE") ? std::getenv("RUN_SCORE") : "0");
    const auto root = [&](int i) {
        return service.roots[static_cast<size_t>(i) % service.roots.size()];
    };

    curl_global_init(CURL_GLOBAL_DEFAULT);
    struct Upload {
        std::string tag, key, ticket, body64;
    };
    std::vector<Upload> work(static_cast<size_t>(uploads));
    std::mt19937_64 random(std::random_device{}());
    for (int i = 0; i < uploads; ++i) {
        auto& u = work[static_cast<size_t>(i)];
        u.tag = prefix + std::to_string(i);
        std::string raw(32, '\0');
        for (char& c : raw) c = static_cast<char>(random());
        u.key = engine::Cipher::ToHex(raw);
    }
    const auto t0 = std::chrono::steady_clock::now();
    std::atomic<int> failed{0};
    InParallel(connections, uploads, [&](Client& c, int i) {
        auto& u = work[static_cast<size_t>(i)];
        const auto reply =
            c.Post(root(i) + "set_player_tag.php", {{"oldPlayerTag", service.Enc("")},
                                                    {"playerTag", service.Enc(u.tag)},
                                                    {"phrase", service.Enc("," + u.tag)},
                                                    {"installKey", service.Enc(u.key)}});
        if (reply != "success") ++failed;
        u.ticket = c.Post(root(i) + "get_run_ticket.php",
                          {{"playerTag", service.Enc(u.tag)}, {"installKey", service.Enc(u.key)}});
        auto run = runs[0];
        run.header.tag = u.tag;
        run.header.ticket = u.ticket;
        const auto stamped = Velmora_Utils::EncodeRun(run);
        u.body64 = engine::Cipher::ToBase64(
            std::string_view(reinterpret_cast<const char*>(stamped.data()), stamped.size()));
    });
    fmt::print("prepared {} tags and tickets in {:.1f} s ({} failed)\n", uploads,
               std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
               failed.load());

    // Upload i goes at start + i / rate, whichever connection is free.
    std::vector<double> answers(static_cast<size_t>(uploads));
    std::atomic<int> refused{0};
    const auto start = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    InParallel(connections, uploads, [&](Client& c, int i) {
        const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                     std::chrono::duration<double>(i / rate));
        std::this_thread::sleep_until(due);
        const auto& u = work[static_cast<size_t>(i)];
        const std::string s = std::to_string(score);
        const auto sent = std::chrono::steady_clock::now();
        const auto reply =
            c.Post(root(i) + "set_score.php", {{"score", service.Enc(s)},
                                               {"playerTag", service.Enc(u.tag)},
                                               {"phrase", service.Enc(s + "," + u.tag)},
                                               {"installKey", service.Enc(u.key)},
                                               {"ticket", u.ticket},
                                               {"run", u.body64}});
        answers[static_cast<size_t>(i)] =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
        if (reply != "success") ++refused;
    });
    const double spent =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::sort(answers.begin(), answers.end());
    const auto at = [&](double q) {
        return answers[std::min(answers.size() - 1, static_cast<size_t>(q * answers.size()))];
    };
    fmt::print(
        "uploads {} in {:.2f} s: {:.0f}/s (asked {:.0f}/s), not \"success\" {}, answer "
        "p50 {:.1f} ms p99 {:.1f} ms\n",
        uploads, spent, uploads / spent, rate, refused.load(), at(0.5) * 1e3, at(0.99) * 1e3);
    curl_global_cleanup();
    return 0;
}
