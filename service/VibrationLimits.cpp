/*
 * Keeps the open vibration script within bounds, by client and by age. ClientKey turns a
 * connection's addresses into the name a client is counted under, ClientRate takes a token from
 * that name's two buckets, and VibrationRetention deletes old rows from a thread of its own. The
 * rate table and the retention thread each have their own mutex and share nothing.
 */
#include "service/VibrationLimits.h"

#include <arpa/inet.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace tsubaro::service {

// Rates become tokens per second: 30 a minute is 0.5, so one write comes back every 2 seconds.
// Burst and day size are at least 1, since Take needs a whole token, and a capacity of at least 1
// means there is an entry to drop when the table is full.
ClientRate::ClientRate(double perMinute, double burst, double perDay, size_t capacity)
    : m_perSecond(perMinute / 60.0),
      m_burst(std::max(burst, 1.0)),
      m_dayPerSecond(perDay / 86400.0),
      m_perDay(std::max(perDay, 1.0)),
      m_capacity(std::max<size_t>(capacity, 1)) {}

// m_ages and m_buckets hold the same clients, and each bucket keeps its place in the list, so
// finding, refreshing and dropping a client need no scan.
bool ClientRate::Take(const std::string& client, Clock::time_point now) {
    std::lock_guard lock(m_mutex);
    auto it = m_buckets.find(client);
    if (it == m_buckets.end()) {
        if (m_buckets.size() >= m_capacity) {
            // The map entry goes first, because the list's last element is the key used to find
            // it.
            m_buckets.erase(m_ages.back());
            m_ages.pop_back();
        }
        m_ages.push_front(client);
        it = m_buckets.emplace(client, Bucket{m_burst, m_perDay, now, m_ages.begin()}).first;
    } else {
        // splice moves the node without copying it, so the iterator stored in the bucket stays
        // valid.
        m_ages.splice(m_ages.begin(), m_ages, it->second.age);
        const std::chrono::duration<double> passed = now - it->second.refilled;
        // Callers may read the clock before they get the lock, so `now` can lie before the last
        // refill; then nothing is added and the refill time does not go back.
        if (passed.count() > 0) {
            Bucket& b = it->second;
            b.tokens = std::min(m_burst, b.tokens + passed.count() * m_perSecond);
            b.dayTokens = std::min(m_perDay, b.dayTokens + passed.count() * m_dayPerSecond);
            b.refilled = now;
        }
    }
    Bucket& b = it->second;
    // Both buckets are tested before either is charged, so a refused write costs nothing.
    if (b.tokens < 1.0 || b.dayTokens < 1.0) return false;
    b.tokens -= 1.0;
    b.dayTokens -= 1.0;
    return true;
}

size_t ClientRate::Size() const {
    std::lock_guard lock(m_mutex);
    return m_buckets.size();
}

namespace {

std::string Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

std::string Prefix64(const std::string& address) {
    in6_addr bytes{};
    if (inet_pton(AF_INET6, address.c_str(), &bytes) != 1) return address;
    // An IPv4 address written as ::ffff:a.b.c.d is counted as plain a.b.c.d. Otherwise all mapped
    // clients would fall into one /64.
    if (IN6_IS_ADDR_V4MAPPED(&bytes)) return address.substr(address.rfind(':') + 1);
    // Clears the lower 64 bits; inet_ntop then gives one spelling for every address of the prefix.
    std::fill(bytes.s6_addr + 8, bytes.s6_addr + 16, 0);
    char text[INET6_ADDRSTRLEN];
    inet_ntop(AF_INET6, &bytes, text, sizeof text);
    return std::string(text) + "/64";
}

}  // namespace

std::string ClientKey(const std::string& peer, const std::string& forwardedFor,
                      const std::vector<std::string>& trustedProxies) {
    std::string client = peer;
    if (!forwardedFor.empty() &&
        std::find(trustedProxies.begin(), trustedProxies.end(), peer) != trustedProxies.end()) {
        // The proxy appends the address it saw; anything before it the client may have written.
        const size_t comma = forwardedFor.rfind(',');
        const std::string last =
            Trim(comma == std::string::npos ? forwardedFor : forwardedFor.substr(comma + 1));
        // An empty last entry, as after a trailing comma, leaves the proxy's own address as the
        // client.
        if (!last.empty()) client = last;
    }
    return Prefix64(client);
}

// Fixed-width fields from year down to second make the order of the texts the order of the times.
std::string UtcText(std::chrono::system_clock::time_point at) {
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    return text;
}

VibrationRetention::VibrationRetention(Storage& storage, int days, std::chrono::milliseconds period)
    : m_storage(storage), m_days(days), m_period(period) {
    // With 0 days no thread starts, which is why the destructor tests joinable().
    if (m_days > 0) m_thread = std::thread([this] { Run(); });
}

VibrationRetention::~VibrationRetention() {
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, so the change can't slip in between the thread's check of m_stop
        // and its wait, which would cost a whole period at shutdown.
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void VibrationRetention::Run() {
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        // The mutex is free during the database work, so the destructor can set m_stop meanwhile;
        // its join still waits for a removal under way.
        lock.unlock();
        try {
            const auto cutoff = std::chrono::system_clock::now() - std::chrono::hours(24) * m_days;
            const int64_t removed = m_storage.RemoveVibrations(UtcText(cutoff));
            if (removed > 0) {
                fmt::print("tsubaro-service: removed {} vibration rows older than {} days\n",
                           removed, m_days);
                std::fflush(stdout);
            }
        } catch (const std::exception& e) {
            // Tried again next period; the caps keep holding meanwhile.
            fmt::print(stderr, "tsubaro-service: vibration retention failed: {}\n", e.what());
        }
        lock.lock();
        // Returns after the period or as soon as m_stop is set; the predicate keeps a spurious
        // wake-up from starting an early removal.
        m_wake.wait_for(lock, m_period, [this] { return m_stop; });
    }
}

}  // namespace tsubaro::service
