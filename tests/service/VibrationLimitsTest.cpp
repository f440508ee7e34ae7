// The open vibration script under a hostile client: rate per client, caps on what is stored,
// retention and the operator's removal.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <thread>

#include "ServiceFixture.h"
#include "service/Admin.h"
#include "service/VibrationLimits.h"

namespace service_test {
namespace {

using namespace std::chrono_literals;
using tsubaro::service::Admin;
using tsubaro::service::AdminError;
using tsubaro::service::ClientKey;
using tsubaro::service::ClientRate;
using tsubaro::service::UtcText;
using tsubaro::service::VibrationCaps;
using tsubaro::service::VibrationRetention;
using tsubaro::service::VibrationRow;
using tsubaro::service::VibrationSettings;

// What the maker sends for one row: 0.2 s, on, action 2.
std::string MakerRow(int n) {
    // n goes only into the user field, so rows differ there alone and a test can tell which one
    // survived, as the retention test does with "tester3".
    return "TBX_sendVibration.php?duration=0.2&isVibration=1&action=2&user=tester" +
           std::to_string(n) + "&date=02%2F01%2F2027%2003%3A00%3A00";
}

// Only the user field varies in length, so a row's counted size is userBytes + kRowOverhead:
// Row(100) counts as 106 bytes, Row(10) as 16.
VibrationRow Row(size_t userBytes) {
    return VibrationRow{0, {}, "0.2", "1", "2", std::string(userBytes, 'u'), "d"};
}
// Must follow the literals in Row and in the URL that the row size test builds. If one of them
// grows, the byte limits below are off by the difference.
constexpr int64_t kRowOverhead = 3 + 1 + 1 + 1;  // "0.2", "1", "2", "d"

// Runs once per storage. A test that needs its own limits calls Serve first; the others use the
// server that ServiceFixture has set up.
class VibrationLimitsTest : public ServiceFixture {
protected:
    // The service again, with these settings.
    void Serve(VibrationSettings settings) {
        // The old server goes first because its handler reaches m_endpoints through this, and the
        // next statement replaces that object. m_storage stays, so stored rows survive the
        // restart.
        m_server.reset();
        m_endpoints = std::make_unique<tsubaro::service::Endpoints>(
            *m_storage, kPhrase, kIv, tsubaro::service::Limits{}, std::move(settings));
        tsubaro::service::ServerOptions options;
        options.tls = false;
        // Needs m_endpoints already built, since its limits are read here. The handler looks the
        // member up anew on each request.
        m_server = std::make_unique<tsubaro::service::HttpServer>(
            options, m_endpoints->GetLimits(),
            [this](const tsubaro::service::Request& r) { return m_endpoints->Handle(r); });
        // The address is asked of the new server, so the old client, made for the previous one, is
        // replaced too.
        m_client = std::make_unique<LoopbackClient>(m_server->UrlRoot());
    }

    // Moves every stored row's arrival `days` back, as if it had been there that long.
    void Age(int days) {
        // All rows get one and the same arrival, now minus `days`, whatever they had before. Rows
        // to be kept recent must therefore be sent after this call.
        const std::string received = UtcText(std::chrono::system_clock::now() - days * 24h);
        const std::string sql = "UPDATE vibrations SET received = '" + received + "'";
        // Run sets the search path to this test's schema, so the bare table name cannot touch the
        // rows of a test running in parallel.
        if (GetParam() == Backend::Postgres) {
            m_schema->Run(sql);
            return;
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((m_dir / "service.db").c_str(), &db), SQLITE_OK);
        // This is a second connection to a file the service holds open. It waits up to 5 s for a
        // lock instead of failing at once with SQLITE_BUSY.
        sqlite3_busy_timeout(db, 5000);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    // Counts through the storage and not through a reply, so a test sees what was really kept.
    size_t Stored() const { return m_storage->Vibrations().size(); }
};

TEST_P(VibrationLimitsTest, HeadAnswersLikeGetButStoresNothing) {
    const Answer head = m_client->Head(MakerRow(1));
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(Stored(), 0u);
    // The same row sent by GET is stored, so the zero above comes from the method and not from a
    // row that would have been refused anyway.
    EXPECT_EQ(m_client->Get(MakerRow(1)).status, 200);
    EXPECT_EQ(Stored(), 1u);
}

TEST_P(VibrationLimitsTest, AClientPastItsBurstIsRefusedAndAnotherIsNot) {
    VibrationSettings settings;
    settings.burst = 5;
    // 0.01 a minute is one write every 100 minutes.
    settings.perMinute = 0.01;  // no refill within the test
    Serve(settings);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(m_client->Get(MakerRow(i)).body, "success") << i;
    const Answer refused = m_client->Get(MakerRow(5));
    EXPECT_EQ(refused.status, 429);
    EXPECT_FALSE(refused.body.empty());
    EXPECT_EQ(Stored(), 5u);

    // Connects from another loopback address, so the server sees a different peer while the first
    // client's allowance is still used up.
    const LoopbackClient other(m_server->UrlRoot(), {}, "127.0.0.2");
    EXPECT_EQ(other.Get(MakerRow(6)).body, "success");
    EXPECT_EQ(Stored(), 6u);
    // An X-Forwarded-For from a peer that is no trusted proxy changes nothing.
    EXPECT_EQ(m_client->Get(MakerRow(7), {"X-Forwarded-For: 10.9.9.9"}).status, 429);
}

TEST_P(VibrationLimitsTest, BehindATrustedProxyTheForwardedAddressIsTheClient) {
    VibrationSettings settings;
    settings.burst = 1;
    settings.perMinute = 0.01;
    settings.trustedProxies = {"127.0.0.1"};
    Serve(settings);
    // With a burst of 1, the first write of each forwarded address passes and its second is
    // refused. All requests come from one peer, so counting by peer would already refuse the write
    // for the last address below.
    EXPECT_EQ(m_client->Get(MakerRow(1), {"X-Forwarded-For: 10.0.0.1"}).status, 200);
    EXPECT_EQ(m_client->Get(MakerRow(2), {"X-Forwarded-For: 10.0.0.1"}).status, 429);
    // A client's own header before the proxy's does not make it someone else.
    EXPECT_EQ(m_client->Get(MakerRow(3), {"X-Forwarded-For: 10.0.0.7, 10.0.0.1"}).status, 429);
    EXPECT_EQ(m_client->Get(MakerRow(4), {"X-Forwarded-For: 10.0.0.2"}).status, 200);
    EXPECT_EQ(Stored(), 2u);
}

// The maker's use: four buttons of a few rows each, pressed again and again, all get through.
TEST_P(VibrationLimitsTest, TheMakersSendsPassWithTheDefaults) {
    // Ends at 8 * 4 = 32 writes in quick succession. Serve is not called, so default limits too
    // tight for that fail here.
    int sent = 0;
    for (int press = 0; press < 8; ++press) {
        for (int row = 0; row < 4; ++row, ++sent) {
            ASSERT_EQ(m_client->Get(MakerRow(sent)).body, "success") << press << "/" << row;
        }
    }
    EXPECT_EQ(Stored(), static_cast<size_t>(sent));
}

TEST_P(VibrationLimitsTest, CapsRefuseWithNothingStored) {
    VibrationSettings settings;
    // The order is rows per day, bytes per day, rows in total, bytes in total. Only the 3 rows per
    // day can bite here; the other three are far out of reach.
    settings.caps = {3, 1 << 20, 100, 1 << 20};
    Serve(settings);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(m_client->Get(MakerRow(i)).body, "success");
    const Answer refused = m_client->Get(MakerRow(3));
    EXPECT_EQ(refused.status, 429);
    EXPECT_FALSE(refused.body.empty());
    EXPECT_EQ(Stored(), 3u);
    // A day later the day's cap is free again.
    Age(2);
    // The aged rows still count towards the total, now 3 of 100, but no longer towards the day.
    // Two days back puts them outside both a calendar day and a span of 24 hours.
    EXPECT_EQ(m_client->Get(MakerRow(4)).body, "success");
}

TEST_P(VibrationLimitsTest, ARowPastItsSizeIsRefusedUnstored) {
    VibrationSettings settings;
    settings.rowBytes = 64;
    Serve(settings);
    // Sends the same short values as Row, so kRowOverhead holds for these requests too.
    auto send = [&](size_t userBytes) {
        return m_client
            ->Get("TBX_sendVibration.php?duration=0.2&isVibration=1&action=2&date=d&user=" +
                  std::string(userBytes, 'u'))
            .status;
    };
    // 58 user bytes + 6 make exactly 64, which is still allowed; one more makes 65. An oversized
    // row gets 400, unlike the 429 of a cap or rate.
    EXPECT_EQ(send(64 - kRowOverhead), 200);
    EXPECT_EQ(send(64 - kRowOverhead + 1), 400);
    EXPECT_EQ(Stored(), 1u);
}

// The caps as the storage applies them, rows of 100 + 6 bytes.
TEST_P(VibrationLimitsTest, EachCapBitesOnItsOwn) {
    const int64_t row = 100 + kRowOverhead;
    const std::string past = "2000-01-01 00:00:00", future = "9999-12-31 23:59:59";
    struct Case {
        const char* name;
        VibrationCaps caps;
        std::string dayStart;  // "past": every row is of the day; "future": none is
        size_t stored;
    };
    // Each case offers six rows of 106 bytes. With 317 bytes a day, two rows take 212 and a third
    // would need 318, so two are stored; a cap of 318 lets the third in. A total of 425 holds four
    // rows (424). In the "future" cases no stored row counts for the day, yet the new row must
    // itself fit: 1 row and 106 bytes are just enough each time.
    const Case cases[] = {
        {"day rows", {2, 1 << 20, 100, 1 << 20}, past, 2},
        {"day bytes", {100, row * 3 - 1, 100, 1 << 20}, past, 2},
        {"day bytes exact", {100, row * 3, 100, 1 << 20}, past, 3},
        {"total rows", {100, 1 << 20, 4, 1 << 20}, past, 4},
        {"total bytes", {100, 1 << 20, 100, row * 4 + 1}, past, 4},
        {"day outside the window", {1, row, 100, 1 << 20}, future, 6},
        {"total still counts the older", {1, row, 3, 1 << 20}, future, 3},
        {"no room at all", {0, 0, 0, 0}, past, 0},
    };
    for (const Case& c : cases) {
        // Each case must begin with no rows, or those of the case before would use up its total
        // caps.
        m_storage->RemoveVibrations("");
        size_t stored = 0;
        // Goes on after a refusal, so a refused row must not make room for a later one. The
        // accepted count and the table are then checked separately and must agree.
        for (int i = 0; i < 6; ++i) stored += m_storage->AddVibration(Row(100), c.caps, c.dayStart);
        EXPECT_EQ(stored, c.stored) << c.name;
        EXPECT_EQ(Stored(), c.stored) << c.name;
    }
}

// Two processes on one database, many writers each: the cap is never overshot.
TEST_P(VibrationLimitsTest, CapsHoldAcrossProcessesSharingTheDatabase) {
    // A second storage object on the same database plays the other process, so a lock held only
    // inside one object would not be enough to pass.
    const auto second = OpenStorage();
    // Only the total of 40 rows can bite: 8 threads * 15 tries make 120 rows of 16 bytes, far
    // below the byte caps and the 1000 rows a day.
    const VibrationCaps caps{1000, 1 << 20, 40, 1 << 20};
    std::atomic<int> accepted{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < 8; ++t) {
        tsubaro::service::Storage& storage = t % 2 ? *second : *m_storage;
        // `storage` is itself a reference, so the capture stays bound to the storage object after
        // this pass of the loop ends. The join below keeps `caps` and `accepted` alive for as long
        // as the threads use them.
        writers.emplace_back([&storage, &caps, &accepted] {
            for (int i = 0; i < 15; ++i) {
                if (storage.AddVibration(Row(10), caps, "2000-01-01 00:00:00")) ++accepted;
            }
        });
    }
    for (auto& w : writers) w.join();
    // Exactly 40, not at most 40: a write lost to contention while there was still room would fail
    // the test as well.
    EXPECT_EQ(accepted.load(), 40);
    EXPECT_EQ(Stored(), 40u);
}

TEST_P(VibrationLimitsTest, RetentionRemovesTheOldRowsAtStart) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(m_client->Get(MakerRow(i)).body, "success");
    Age(91);
    ASSERT_EQ(m_client->Get(MakerRow(3)).body, "success");
    {
        // The interval is an hour and the loop waits about 5 s at most (500 * 10 ms), so the rows
        // must go in a first pass at start. The loop ends as soon as one row is left.
        const VibrationRetention retention(*m_storage, 90, 1h);
        for (int i = 0; i < 500 && Stored() != 1; ++i) std::this_thread::sleep_for(10ms);
    }
    const auto rows = m_storage->Vibrations();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].user, "tester3");
}

TEST_P(VibrationLimitsTest, AdminRemovesAllOrTheOlder) {
    Admin admin(*m_storage);
    // The accepted forms are a full date, or a date with time, as used below. One-digit parts and
    // trailing text must throw instead of being taken as a limit.
    for (const char* bad : {"yesterday", "2026-1-01", "2026-01-01 1:00:00", "2026-01-01' OR 1"}) {
        EXPECT_THROW(admin.RemoveVibrations(bad), AdminError) << bad;
    }
    for (int i = 0; i < 2; ++i) ASSERT_EQ(m_client->Get(MakerRow(i)).body, "success");
    Age(10);
    ASSERT_EQ(m_client->Get(MakerRow(2)).body, "success");
    const std::string fiveDaysAgo = UtcText(std::chrono::system_clock::now() - 5 * 24h);
    // The first ten characters are the date alone. Both rows aged ten days lie before it and the
    // fresh one does not, so 2 are removed; the same limit with its time then finds nothing more.
    EXPECT_EQ(admin.RemoveVibrations(fiveDaysAgo.substr(0, 10)), 2);
    EXPECT_EQ(admin.RemoveVibrations(fiveDaysAgo), 0);
    EXPECT_EQ(Stored(), 1u);
    EXPECT_EQ(admin.RemoveVibrations(""), 1);
    EXPECT_EQ(Stored(), 0u);
}

TSUBARO_ON_EVERY_STORAGE(VibrationLimitsTest);

TEST(ClientRateTest, RefillsAtTheRateUpToTheBurst) {
    // The third argument, a million writes a day, is too large to bite, so only the 30 a minute
    // and the burst of 3 are tested. Time is passed in, so an hour goes by without waiting.
    ClientRate rate(30, 3, 1e6, 16);  // one write every 2 s
    const auto start = ClientRate::Clock::now();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(rate.Take("a", start)) << i;
    EXPECT_FALSE(rate.Take("a", start));
    EXPECT_FALSE(rate.Take("a", start + 1900ms));  // 0.95 of a write, kept
    // 4 s at one write per 2 s give two writes. Had the refusal at 1.9 s thrown away its 0.95,
    // only 1.05 would be there now and the second Take would fail.
    EXPECT_TRUE(rate.Take("a", start + 4s));
    EXPECT_TRUE(rate.Take("a", start + 4s));
    EXPECT_FALSE(rate.Take("a", start + 4s));
    // An hour idle refills to the burst, not past it.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(rate.Take("a", start + 1h)) << i;
    EXPECT_FALSE(rate.Take("a", start + 1h));
}

TEST(ClientRateTest, TheDaysShareHoldsWhateverTheShortRate) {
    // 3 writes a day are one per 86400 / 3 = 28800 s. The short rate of 1000 never runs out here,
    // so each refusal comes from the day's share.
    ClientRate rate(1000, 1000, 3, 16);  // a write every 8 hours
    const auto start = ClientRate::Clock::now();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(rate.Take("a", start + std::chrono::seconds(i))) << i;
    EXPECT_FALSE(rate.Take("a", start + 1h));
    EXPECT_TRUE(rate.Take("a", start + 8h + 3s));
    EXPECT_FALSE(rate.Take("a", start + 8h + 4s));
    EXPECT_TRUE(rate.Take("b", start + 1h));  // every client has its own day
}

TEST(ClientRateTest, TheTableStaysItsSizeAndForgetsTheLeastRecentFirst) {
    // A burst of 1 and a fixed `now` mean that a client still in the table is refused, while a
    // forgotten one starts afresh and passes. Take thus shows who is remembered.
    ClientRate rate(1, 1, 1e6, 4);
    const auto now = ClientRate::Clock::now();
    for (const char* c : {"a", "b", "c", "d"}) ASSERT_TRUE(rate.Take(c, now));
    EXPECT_FALSE(rate.Take("a", now));  // seen again: now the most recent
    for (int i = 0; i < 1000; ++i) rate.Take("spoofed" + std::to_string(i), now);
    EXPECT_EQ(rate.Size(), 4u);
    // All three pass because the flood of new names pushed them out. Their return pushes out three
    // of those names in turn, and the size stays 4.
    for (const char* c : {"b", "c", "d"}) ASSERT_TRUE(rate.Take(c, now));
    EXPECT_FALSE(rate.Take("d", now));  // still remembered, still empty
}

TEST(ClientKeyTest, NamesTheClientAndOnlyBelievesTrustedProxies) {
    struct Case {
        const char *peer, *forwarded;
        std::vector<std::string> trusted;
        const char* key;
    };
    // An IPv6 client is named by its /64, so changing the lower half gives no new allowance, and a
    // mapped IPv4 address by its plain form. The forwarded list counts only if the peer is listed
    // as trusted; then its last entry is taken, without blanks. A list with no address in it falls
    // back to the peer.
    const Case cases[] = {
        {"127.0.0.1", "", {}, "127.0.0.1"},
        {"2001:db8:1:2:3:4:5:6", "", {}, "2001:db8:1:2::/64"},
        {"2001:db8:1:2:ffff::9", "", {}, "2001:db8:1:2::/64"},
        {"::ffff:10.1.2.3", "", {}, "10.1.2.3"},
        {"10.0.0.5", "1.2.3.4", {}, "10.0.0.5"},
        {"10.0.0.5", "1.2.3.4", {"10.0.0.6"}, "10.0.0.5"},
        {"10.0.0.5", "1.2.3.4", {"10.0.0.5"}, "1.2.3.4"},
        {"10.0.0.5", "9.9.9.9, 1.2.3.4 ", {"10.0.0.5"}, "1.2.3.4"},
        {"10.0.0.5", "2001:db8::1", {"10.0.0.5"}, "2001:db8::/64"},
        {"10.0.0.5", " , ", {"10.0.0.5"}, "10.0.0.5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClientKey(c.peer, c.forwarded, c.trusted), c.key)
            << c.peer << " / " << c.forwarded;
    }
}

}  // namespace
}  // namespace service_test
