// Load tool: registers one tag per connection, then submits ever better scores on keep-alive
// connections for a while and reports the stored submits per second and the p50 and p99 of the
// answers. With --acknowledged it writes, per tag, the best score the service answered "success"
// to: what a crash must keep.
#include <curl/curl.h>
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "engine/net/Cipher.h"

namespace {

// Filled from client.json before the workers start and only read afterwards, so the threads share
// it without a lock.
struct Settings {
    std::string urlRoot, passPhrase, caFile;
    engine::Cipher::Iv iv{};
};

// Percent-encodes a value for a form body, where "&", "=", "+" and "%" have meanings of their own.
// curl allocates the result, so it is copied before curl_free releases it.
std::string Encode(CURL* curl, const std::string& text) {
    char* escaped = curl_easy_escape(curl, text.data(), static_cast<int>(text.size()));
    std::string out(escaped);
    curl_free(escaped);
    return out;
}

// curl may deliver one reply in several pieces, hence the append. Returning any other count than
// the one received would make curl abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* into) {
    static_cast<std::string*>(into)->append(data, size * count);
    return size * count;
}

// One keep-alive connection; false on a transport failure.
bool Post(CURL* curl, const std::string& url, const std::string& body, std::string& reply) {
    reply.clear();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    const CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK) {
        // The first few say why: a bench that fails should show what failed.
        static std::atomic<int> told{0};
        if (told++ < 3) fmt::print(stderr, "{}: {}\n", url, curl_easy_strerror(code));
    }
    return code == CURLE_OK;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"tsubaro-service-load: stored submits per second"};
    std::string clientFile;
    int connections = 8;
    double seconds = 5;
    app.add_option("--client", clientFile, "the service's client.json")->required();
    app.add_option("--connections", connections, "parallel keep-alive connections");
    app.add_option("--seconds", seconds, "how long to submit");
    std::string acknowledgedFile;
    bool untilFailure = false;
    app.add_option("--acknowledged", acknowledgedFile,
                   "write \"TAG SCORE\" lines: each tag's best score answered \"success\"");
    app.add_flag("--until-failure", untilFailure,
                 "a connection stops at its first transport failure (the service died)");
    CLI11_PARSE(app, argc, argv);

    std::ifstream in(clientFile);
    const auto json = nlohmann::json::parse(in);
    Settings s{json["url_root"], json["pass_phrase"], json.value("ca_file", ""), {}};
    s.iv = *engine::Cipher::IvFromHex(json["cipher_iv"].get<std::string>());
    curl_global_init(CURL_GLOBAL_DEFAULT);

    std::atomic<long> stored{0}, other{0}, failed{0};
    std::atomic<bool> go{false}, stop{false};
    std::atomic<int> ready{0}, finished{0};
    const std::string run = std::to_string(std::random_device{}() % 100000000);
    std::vector<long> acknowledged(static_cast<size_t>(connections), 0);
    std::vector<std::string> tags(static_cast<size_t>(connections));
    // Each answered submit's time, in microseconds, per connection.
    std::vector<std::vector<int64_t>> latencies(static_cast<size_t>(connections));
    std::vector<std::thread> workers;
    for (int c = 0; c < connections; ++c) {
        workers.emplace_back([&, c] {
            CURL* curl = curl_easy_init();
            std::string reply;
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
            curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
            if (!s.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, s.caFile.c_str());
            auto enc = [&](const std::string& t) {
                return Encode(curl, engine::Cipher::Encrypt(s.passPhrase, s.iv, t));
            };
            // Digits read as letters in the name filter: a tag it refuses is tried again with
            // a letter between its digits.
            std::string tag;
            bool registered = false;
            for (int attempt = 0; attempt < 2 && !registered; ++attempt) {
                tag = fmt::format("Load{}x{}", run, c);
                if (attempt > 0) {
                    std::string spaced;
                    for (char digit : tag)
                        (spaced += digit) += digit >= '0' && digit <= '9' ? "z" : "";
                    tag = spaced;
                }
                registered = Post(curl, s.urlRoot + "set_player_tag.php",
                                  "oldPlayerTag=" + enc("") + "&playerTag=" + enc(tag) +
                                      "&phrase=" + enc("," + tag),
                                  reply) &&
                             reply == "success";
                if (!registered && reply.rfind("refused:", 0) != 0) break;
            }
            tags[static_cast<size_t>(c)] = tag;
            ++ready;
            if (!registered && !reply.empty()) fmt::print(stderr, "registration: {}\n", reply);
            if (!registered) {
                ++failed;
                curl_easy_cleanup(curl);
                ++finished;
                return;
            }
            while (!go) std::this_thread::yield();
            for (long score = 1; !stop; ++score) {
                const std::string text = std::to_string(score);
                const std::string body = "score=" + enc(text) + "&playerTag=" + enc(tag) +
                                         "&phrase=" + enc(text + "," + tag);
                const auto sent = std::chrono::steady_clock::now();
                if (!Post(curl, s.urlRoot + "set_score.php", body, reply)) {
                    ++failed;
                    if (untilFailure) break;
                    continue;
                }
                latencies[static_cast<size_t>(c)].push_back(
                    std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - sent)
                        .count());
                if (reply == "success") {
                    ++stored;
                    acknowledged[static_cast<size_t>(c)] = score;
                } else {
                    ++other;
                }
            }
            curl_easy_cleanup(curl);
            ++finished;
        });
    }
    while (ready < connections) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto start = std::chrono::steady_clock::now();
    go = true;
    const auto until = start + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until && finished < connections) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    stop = true;
    for (auto& w : workers) w.join();
    if (!acknowledgedFile.empty()) {
        std::ofstream out(acknowledgedFile);
        for (size_t c = 0; c < tags.size(); ++c) {
            if (acknowledged[c] > 0) out << tags[c] << ' ' << acknowledged[c] << '\n';
        }
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::vector<int64_t> all;
    for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    const auto percentile = [&](double p) {
        return all.empty() ? 0.0 : all[static_cast<size_t>(p * (all.size() - 1))] / 1000.0;
    };
    fmt::print(
        "connections {}  seconds {:.2f}  stored {}  other {}  failed {}  stored/s {:.0f}  "
        "p50 ms {:.1f}  p99 ms {:.1f}\n",
        connections, elapsed, stored.load(), other.load(), failed.load(), stored.load() / elapsed,
        percentile(0.5), percentile(0.99));
    curl_global_cleanup();
    if (untilFailure) return other.load() == 0 ? 0 : 1;
    return failed.load() == 0 && other.load() == 0 ? 0 : 1;
}
