// The public ranking page through the real server on loopback, on SQLite and on PostgreSQL: the
// season's top hundred, the seasons, the search by tag, the verified mark, and every stored
// text escaped.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "SiteFixture.h"
#include "service/RankingPage.h"
#include "service/TagKey.h"

namespace service_test {
namespace {

using tsubaro::service::PlacedEntry;
using tsubaro::service::RankingPage;

class RankingPageTest : public SiteFixture {
protected:
    void SetUp() override {
        SiteFixture::SetUp();
        if (IsSkipped()) return;
        StartSite(m_dir / "web");
    }

    // A player with a score in each season given, written past the endpoints.
    void Score(const std::string& tag, const std::string& season, int32_t score) {
        const auto key = *tsubaro::service::TagKey(tag);
        auto player = m_storage->FindPlayer(tag, key);
        if (!player) {
            m_storage->AddPlayer(tag, key);
            player = m_storage->FindPlayer(tag, key);
        }
        ASSERT_TRUE(player);
        m_storage->SubmitScore(player->id, season, score);
    }

    // The page as served; the reply's type, policy and caching checked on the way.
    std::string Page(const std::string& query = "") {
        // A page built in the same quarter second may be served again: wait it out.
        std::this_thread::sleep_for(RankingPage::kReuse + std::chrono::milliseconds(20));
        const Answer a = m_client->Get("ranking" + query);
        EXPECT_EQ(a.status, 200) << a.body;
        EXPECT_EQ(a.contentType, "text/html; charset=utf-8");
        EXPECT_EQ(a.Header("content-security-policy"), RankingPage::Policy());
        EXPECT_EQ(a.Header("x-content-type-options"), "nosniff");
        return a.body;
    }

    // Each row as "place tag score", tags as they stand in the markup.
    static std::vector<std::string> Rows(const std::string& html) {
        static const std::regex row(
            "<tr><td class=\"place\">([0-9]+)</td><td class=\"tag\"><bdi>(.*?)</bdi>.*?</td>"
            "<td class=\"score\">([0-9]+)</td>");
        std::vector<std::string> rows;
        for (auto it = std::sregex_iterator(html.begin(), html.end(), row);
             it != std::sregex_iterator(); ++it) {
            rows.push_back((*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str());
        }
        return rows;
    }
};

TEST_P(RankingPageTest, ShowsTheSeasonsTopHundredWithEveryTextEscaped) {
    m_storage->SetValue(tsubaro::service::kCurrentSeasonKey, "7");
    for (int i = 0; i < 105; ++i) Score("P" + std::to_string(100 + i), "7", 10 * i);
    Score("<script>alert(1)</script>", "7", 5000);
    Score("<b>x</b>&\"'", "7", 4990);
    Score("Old", "6", 1);
    Score("Older", "10", 2);
    Score("Odd", "<i>s</i>", 3);

    const std::string html = Page();
    const auto rows = Rows(html);
    ASSERT_EQ(rows.size(), 100u);
    EXPECT_EQ(rows[0], "1 &lt;script&gt;alert(1)&lt;/script&gt; 5000");
    EXPECT_EQ(rows[1], "2 &lt;b&gt;x&lt;/b&gt;&amp;&quot;&#39; 4990");
    EXPECT_EQ(rows[2], "3 P204 1040");
    EXPECT_EQ(rows[99], "100 P107 70");
    // No stored text becomes markup: the only tags are the page's own.
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_EQ(html.find("<i>"), std::string::npos);

    // The seasons, newest first as numbered, the shown one marked; a name holding markup is
    // escaped in its link and in its text.
    const std::regex link("<li><a href=\"(.*?)\"( aria-current=\"page\")?><bdi>(.*?)</bdi>");
    std::vector<std::string> seasons;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), link);
         it != std::sregex_iterator(); ++it) {
        seasons.push_back((*it)[3].str() + ((*it)[2].matched ? "*" : "") + " " + (*it)[1].str());
    }
    EXPECT_EQ(seasons, (std::vector<std::string>{
                           "&lt;i&gt;s&lt;/i&gt; ranking?season=%3Ci%3Es%3C%2Fi%3E",
                           "10 ranking?season=10",
                           "7* ranking?season=7",
                           "6 ranking?season=6",
                       }));

    EXPECT_EQ(Rows(Page("?season=10")), std::vector<std::string>{"1 Older 2"});
    EXPECT_EQ(Rows(Page("?season=%3Ci%3Es%3C%2Fi%3E")), std::vector<std::string>{"1 Odd 3"});
    EXPECT_TRUE(Rows(Page("?season=nothing")).empty());

    m_storage->SetValue(tsubaro::service::kCurrentSeasonKey, "none");
    const std::string closed = Page();
    EXPECT_TRUE(Rows(closed).empty());
    EXPECT_NE(closed.find("No season is open"), std::string::npos);
}

TEST_P(RankingPageTest, SearchFindsTagsWithTheirPlacesInTheSeason) {
    Score("Wolf", "1", 900);
    Score("Fox", "1", 800);
    Score("Lone WOLF", "1", 700);
    Score("wolfgang", "1", 600);
    Score("a+b", "1", 500);
    Score("<b>bold</b>", "1", 400);
    Score("wolf of old", "2", 999);

    EXPECT_EQ(Rows(Page("?tag=WOLF")),
              (std::vector<std::string>{"1 Wolf 900", "3 Lone WOLF 700", "4 wolfgang 600"}));
    // A form sends a space as "+", and a "+" as "%2B".
    EXPECT_EQ(Rows(Page("?tag=lone+wolf")), std::vector<std::string>{"3 Lone WOLF 700"});
    EXPECT_EQ(Rows(Page("?tag=a%2Bb")), std::vector<std::string>{"5 a+b 500"});
    EXPECT_EQ(Rows(Page("?season=2&tag=wolf")), std::vector<std::string>{"1 wolf of old 999"});

    const std::string markup = Page("?tag=%3Cb%3E");
    EXPECT_EQ(Rows(markup), std::vector<std::string>{"6 &lt;b&gt;bold&lt;/b&gt; 400"});
    EXPECT_NE(markup.find("value=\"&lt;b&gt;\""), std::string::npos);
    EXPECT_EQ(markup.find("<b>"), std::string::npos);

    const std::string none = Page("?tag=heron");
    EXPECT_TRUE(Rows(none).empty());
    EXPECT_NE(none.find("0 tags with"), std::string::npos);
    // White space only is no search: the top rows.
    EXPECT_EQ(Rows(Page("?tag=+")).size(), 6u);

    const std::string tooLong(RankingPage::kTermBytes + 1, 'w');
    EXPECT_EQ(m_client->Get("ranking?tag=" + tooLong).status, 400);
    EXPECT_EQ(m_client->Get("ranking?tag=%FF").status, 400);
    EXPECT_EQ(
        m_client->Get("ranking?season=" + std::string(RankingPage::kSeasonBytes + 1, 's')).status,
        400);
    EXPECT_EQ(m_client->Post("ranking", {{"tag", "x"}}).status, 405);
}

// The rows as they stand once runs are replayed: every other row verified.
class VerifiedEveryOther final : public RankingPage::Reads {
public:
    using Reads::Reads;
    std::vector<tsubaro::service::RankingEntry> Ranking(const std::string& season,
                                                        int limit) override {
        auto rows = m_storage.Ranking(season, limit);
        for (size_t i = 0; i < rows.size(); i += 2) rows[i].verified = true;
        return rows;
    }
};

// Searches that hold on until released, as on a season too large to read at once.
class HeldSearches final : public RankingPage::Reads {
public:
    using Reads::Reads;
    std::vector<PlacedEntry> FindInRanking(const std::string& season, const std::string& part,
                                           int limit) override {
        std::unique_lock lock(m_mutex);
        ++m_running;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_released; });
        lock.unlock();
        return m_storage.FindInRanking(season, part, limit);
    }
    bool WaitForRunning(int count) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10),
                                  [&] { return m_running == count; });
    }
    void Release() {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_running = 0;
    bool m_released = false;
};

TEST_P(RankingPageTest, VerifiedRowsCarryTheMark) {
    StartSite(m_dir / "web", "/", std::make_unique<VerifiedEveryOther>(*m_storage));
    Score("First", "1", 30);
    Score("Second", "1", 20);
    Score("Third", "1", 10);
    const std::string html = Page();
    const std::regex row("<td class=\"tag\"><bdi>([A-Za-z]+)</bdi>(<span class=\"mark\")?");
    std::vector<std::string> marks;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), row);
         it != std::sregex_iterator(); ++it) {
        marks.push_back((*it)[1].str() + ((*it)[2].matched ? " verified" : ""));
    }
    EXPECT_EQ(marks, (std::vector<std::string>{"First verified", "Second", "Third verified"}));
}

// Called as the server's loops call it, from threads of its own: which loop takes which
// connection is libmicrohttpd's choice, so two held searches could share one loop there.
TEST_P(RankingPageTest, SearchesPastTheirNumberAreToldToComeBack) {
    auto reads = std::make_unique<HeldSearches>(*m_storage);
    HeldSearches& held = *reads;
    RankingPage page(std::move(reads));
    Score("Wolf", "1", 10);
    const auto search = [&](const std::string& term) {
        tsubaro::service::Request request;
        request.method = "GET";
        request.script = "ranking";
        request.query = {{"tag", term}};
        return page.Handle(request);
    };
    std::vector<std::thread> searches;
    std::vector<int> statuses(RankingPage::kSearchesAtOnce);
    for (int i = 0; i < RankingPage::kSearchesAtOnce; ++i) {
        searches.emplace_back([&, i] { statuses[i] = search("w" + std::to_string(i)).status; });
    }
    const bool running = held.WaitForRunning(RankingPage::kSearchesAtOnce);
    const auto refused = running ? search("wolf") : tsubaro::service::Reply{};
    // The season's page reads no season whole: it is built all the same.
    tsubaro::service::Request top;
    top.method = "GET";
    top.script = "ranking";
    const int topStatus = running ? page.Handle(top).status : 0;
    held.Release();
    for (std::thread& t : searches) t.join();
    ASSERT_TRUE(running);
    EXPECT_EQ(refused.status, 503);
    EXPECT_NE(std::find(refused.headers.begin(), refused.headers.end(),
                        std::pair<std::string, std::string>("Retry-After", "1")),
              refused.headers.end());
    EXPECT_EQ(topStatus, 200);
    EXPECT_EQ(statuses, std::vector<int>(RankingPage::kSearchesAtOnce, 200));
    const auto after = search("wolf");
    EXPECT_EQ(after.status, 200);
    EXPECT_EQ(Rows(after.body), std::vector<std::string>{"1 Wolf 10"});
}

TEST_P(RankingPageTest, AScoreShowsOnceTheBuiltPageIsOld) {
    Score("Wolf", "1", 10);
    EXPECT_EQ(Rows(Page()), std::vector<std::string>{"1 Wolf 10"});
    ASSERT_EQ(SetTag("", "Heron").body, "success");
    ASSERT_EQ(SetScore("20", "Heron").body, "success");
    EXPECT_EQ(Rows(Page()), (std::vector<std::string>{"1 Heron 20", "2 Wolf 10"}));
}

TEST_P(RankingPageTest, StorageFindsPlacesAndSeasons) {
    EXPECT_TRUE(m_storage->ScoredSeasons(10).empty());
    EXPECT_TRUE(m_storage->FindInRanking("1", "a", 10).empty());
    // Equal scores keep the order they were reached in, as the ranking does.
    Score("Tie one", "1", 50);
    Score("Tie two", "1", 50);
    Score("Best", "1", 70);
    Score("Tie three", "1", 50);
    for (int i = 0; i < 5; ++i) Score("Season" + std::to_string(i), "s" + std::to_string(i), 1);

    std::vector<std::string> found;
    for (const PlacedEntry& e : m_storage->FindInRanking("1", "tie", 10)) {
        found.push_back(std::to_string(e.place) + " " + e.entry.tag + " " +
                        std::to_string(e.entry.score));
        EXPECT_EQ(e.entry.date.size(), 19u);
        EXPECT_GT(e.entry.id, 0);
    }
    EXPECT_EQ(found, (std::vector<std::string>{"2 Tie one 50", "3 Tie two 50", "4 Tie three 50"}));
    ASSERT_EQ(m_storage->FindInRanking("1", "tie", 2).size(), 2u);
    EXPECT_EQ(m_storage->FindInRanking("1", "tie", 2)[1].place, 3);
    EXPECT_TRUE(m_storage->FindInRanking("s1", "tie", 10).empty());

    EXPECT_EQ(m_storage->ScoredSeasons(10),
              (std::vector<std::string>{"1", "s0", "s1", "s2", "s3", "s4"}));
    EXPECT_EQ(m_storage->ScoredSeasons(3), (std::vector<std::string>{"1", "s0", "s1"}));
}

TEST(RankingPageOrder, SeasonsNewestFirstAsNumbered) {
    std::vector<std::string> seasons = {"1", "10", "9", "2026-2", "2026-10", "beta", "s2", "s10"};
    std::sort(seasons.begin(), seasons.end(), tsubaro::service::LaterSeason);
    EXPECT_EQ(seasons,
              (std::vector<std::string>{"s10", "s2", "beta", "2026-10", "2026-2", "10", "9", "1"}));
}

TSUBARO_ON_EVERY_STORAGE(RankingPageTest);

}  // namespace
}  // namespace service_test
