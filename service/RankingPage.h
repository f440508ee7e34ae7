#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "service/Endpoints.h"
#include "service/Storage.h"

namespace tsubaro::service {

// The public ranking page: HTML and CSS, no script. A season's top hundred (the current one
// unless `season=` names another), the seasons with scores as links, a search by tag (`tag=`,
// the season's rows whose tag holds the term, with their places) and each row's verified mark.
// Every stored text is escaped: tags are outside input.
class RankingPage {
public:
    // The storage's answers that the page reads, one function each; a test changes one.
    class Reads {
    public:
        explicit Reads(Storage& storage) : m_storage(storage) {}
        virtual ~Reads() = default;
        virtual std::string CurrentSeason();
        virtual std::vector<RankingEntry> Ranking(const std::string& season, int limit);
        virtual std::vector<PlacedEntry> FindInRanking(const std::string& season,
                                                       const std::string& keyPart, int limit);
        virtual std::vector<std::string> ScoredSeasons(int limit);

    protected:
        Storage& m_storage;
    };

    explicit RankingPage(Storage& storage);
    explicit RankingPage(std::unique_ptr<Reads> reads);

    Reply Handle(const Request& request);

    static constexpr int kRows = 100;            // rows of a page, as the ranking reply
    static constexpr size_t kTermBytes = 128;    // a search term, a tag's own bound
    static constexpr size_t kSeasonBytes = 128;  // a season name asked for
    static constexpr int kSeasons = 200;         // season links at most
    static constexpr int kSearchesAtOnce = 2;    // each reads a whole season; more wait
    static constexpr size_t kCachedPages = 256;  // built pages kept, seasons and searches
    // A built page is served again for this long, as the ranking reply is.
    static constexpr std::chrono::milliseconds kReuse = Endpoints::kRankingReuse;

    // What the page's style may be: its own inline sheet, by its hash, and nothing else.
    static const std::string& Policy();

private:
    struct Built {
        std::chrono::steady_clock::time_point built;
        std::string body;
    };
    struct Asked {
        bool seasonGiven = false;
        std::string season;   // when given
        std::string term;     // as typed
        std::string termKey;  // folded as tags are: empty, no search
    };
    std::shared_ptr<const Built> Fresh(const std::string& key);
    void Keep(const std::string& key, std::shared_ptr<const Built> built);
    std::shared_ptr<const Built> Build(const Asked& asked);

    std::unique_ptr<Reads> m_reads;
    std::mutex m_cacheMutex;
    std::map<std::string, std::shared_ptr<const Built>> m_cache;
    std::mutex m_buildMutex;  // one season page built at a time
    std::atomic<int> m_searches{0};
};

// `text` with &, <, >, " and ' as character references: safe in HTML text and quoted attributes.
std::string HtmlEscape(std::string_view text);

// Season names newest first as people number them: "10" after "9", "s2" after "s1".
bool LaterSeason(std::string_view a, std::string_view b);

}  // namespace tsubaro::service
