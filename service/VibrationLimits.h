#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "service/Storage.h"

namespace tsubaro::service {

// What the open vibration script may take. The defaults let a tester press the maker's four
// buttons, a few rows each, many times an hour, and keep the table far below any disk.
struct VibrationSettings {
    double perMinute = 30;   // writes per client, refilled evenly
    double burst = 40;       // writes a client may make at once
    double perDay = 500;     // writes per client in 24 hours, so one cannot take the whole day
    size_t rowBytes = 1024;  // a row's five fields together; the maker's are some 60 bytes
    size_t clients = 16384;  // addresses remembered; the oldest is forgotten first
    VibrationCaps caps;
    int retentionDays = 90;  // 0 keeps rows forever
    // Peers whose X-Forwarded-For names the client (a balancer); nobody else's is believed.
    std::vector<std::string> trustedProxies;
};

// Two token buckets per client, a short one (the rate and burst) and a day's, in a table of fixed
// size, so a crowd of addresses cannot grow it.
class ClientRate {
public:
    using Clock = std::chrono::steady_clock;

    ClientRate(double perMinute, double burst, double perDay, size_t capacity);

    // Takes one write from both of the client's buckets; false when either is empty.
    bool Take(const std::string& client, Clock::time_point now = Clock::now());
    size_t Size() const;

private:
    struct Bucket {
        double tokens, dayTokens;
        Clock::time_point refilled;
        std::list<std::string>::iterator age;
    };
    double m_perSecond, m_burst, m_dayPerSecond, m_perDay;
    size_t m_capacity;
    mutable std::mutex m_mutex;
    std::list<std::string> m_ages;  // most recently seen first
    std::unordered_map<std::string, Bucket> m_buckets;
};

// The key a client is counted under: IPv4 as it is, IPv6 by its /64 (one subscriber's whole
// prefix), the last X-Forwarded-For entry when the peer is a trusted proxy.
std::string ClientKey(const std::string& peer, const std::string& forwardedFor,
                      const std::vector<std::string>& trustedProxies);

// "YYYY-MM-DD HH:MM:SS" in UTC, as the tables store `received`.
std::string UtcText(std::chrono::system_clock::time_point at);

// Removes the rows older than the retention at start and then every `period`, on its own
// thread, so no request waits for it.
class VibrationRetention {
public:
    VibrationRetention(Storage& storage, int days,
                       std::chrono::milliseconds period = std::chrono::hours(1));
    ~VibrationRetention();
    VibrationRetention(const VibrationRetention&) = delete;
    VibrationRetention& operator=(const VibrationRetention&) = delete;

private:
    void Run();

    Storage& m_storage;
    int m_days;
    std::chrono::milliseconds m_period;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace tsubaro::service
