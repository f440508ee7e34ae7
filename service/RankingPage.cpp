/*
 * Answers GET and HEAD requests with one HTML page: the top of a season, or the tags in it that
 * match a search. Handle checks the query and looks for a recent copy through Fresh; failing that,
 * Build reads the storage through Reads and writes the markup, and Keep stores the result. Request
 * threads share that cache under m_cacheMutex, and a built page is const, so it can still be read
 * after its entry is gone. Season names, tags, dates and search terms pass through HtmlEscape
 * before they enter the markup.
 */
#include "service/RankingPage.h"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <vector>

#include "service/FormCodec.h"
#include "service/StaticFiles.h"
#include "service/TagKey.h"

namespace tsubaro::service {

namespace {

// Phone first: one column of rows that wraps long tags; the date shows from 30rem on.
constexpr std::string_view kStyle =
    ":root{color-scheme:light dark;--fg:#1b1b22;--bg:#f6f4ef;--muted:#686873;--line:#dcd8ce;"
    "--accent:#b3261e;--on:#fff;--ok:#17703f}"
    "@media (prefers-color-scheme:dark){:root{--fg:#ecebe6;--bg:#15151b;--muted:#a2a2ad;"
    "--line:#34343e;--accent:#ff6b5e;--on:#15151b;--ok:#5fd08d}}"
    "*{box-sizing:border-box}"
    "body{margin:0;font:16px/1.4 system-ui,-apple-system,\"Segoe UI\",Roboto,\"DejaVu Sans\","
    "sans-serif;color:var(--fg);background:var(--bg)}"
    "header,main,footer{max-width:44rem;margin:0 auto;padding:0 1rem}"
    "h1{font-size:1.6rem;margin:1rem 0 0;color:var(--accent)}"
    "h2{font-size:1.1rem;margin:1.5rem 0 .5rem}"
    "header p{margin:.25rem 0 0;color:var(--muted)}"
    "form{display:flex;flex-wrap:wrap;gap:.5rem;margin:1rem 0}"
    "label{flex-basis:100%;font-weight:600}"
    "input[type=search]{flex:1 1 10rem;min-width:0;font:inherit;padding:.55rem;color:inherit;"
    "background:transparent;border:1px solid var(--muted);border-radius:.4rem}"
    "button{font:inherit;padding:.55rem 1.1rem;border:0;border-radius:.4rem;color:var(--on);"
    "background:var(--accent)}"
    "table{width:100%;border-collapse:collapse;font-variant-numeric:tabular-nums}"
    "caption{text-align:left;font-weight:600;padding:.25rem 0 .5rem}"
    "th,td{padding:.5rem .35rem;border-bottom:1px solid var(--line);text-align:left;"
    "vertical-align:top}"
    "th{font-size:.85rem;color:var(--muted)}"
    ".place{width:3.5ch;text-align:right;color:var(--muted)}"
    ".tag{overflow-wrap:anywhere}"
    ".score,.date{text-align:right;white-space:nowrap}"
    ".mark{color:var(--ok);font-weight:700;margin-left:.35em}"
    ".hide{position:absolute;width:1px;height:1px;overflow:hidden;clip:rect(0 0 0 0)}"
    "nav ul{list-style:none;padding:0;margin:0;display:flex;flex-wrap:wrap;gap:.5rem}"
    "nav a{display:inline-block;padding:.35rem .8rem;border:1px solid var(--line);"
    "border-radius:1rem;color:inherit;text-decoration:none}"
    "nav a[aria-current]{background:var(--accent);border-color:var(--accent);color:var(--on)}"
    ".note{color:var(--muted)}"
    "footer{color:var(--muted);font-size:.85rem;padding-top:1rem;padding-bottom:2rem}"
    "@media (max-width:30rem){.date{display:none}}";

Reply Plain(int status, std::string body) {
    Reply reply{status, "text/plain; charset=utf-8", std::move(body)};
    AddPageHeaders(reply, RankingPage::Policy());
    return reply;
}

// Takes its own copy of the body: the cached page is const and may be serving other requests. With
// no-cache a browser may store the page but must ask again before reusing it, so how old a page
// may get is decided by the cache here.
Reply Page(std::string body) {
    Reply reply{200, "text/html; charset=utf-8", std::move(body)};
    AddPageHeaders(reply, RankingPage::Policy());
    reply.headers.emplace_back("Cache-Control", "no-cache");
    return reply;
}

// The order matters: percent-encoding makes the name fit a query value, then escaping makes the
// whole link fit a quoted attribute. Escaping first would encode the entities as part of the name.
std::string SeasonLink(std::string_view season) {
    return HtmlEscape("ranking?season=" + PercentEncode(season));
}

// The first value of a query field, if any.
const std::string* First(const Fields& fields, std::string_view name) {
    for (const auto& [key, value] : fields) {
        // The pointer leads into the caller's fields and is valid only as long as they are. A
        // field with an empty value gives a pointer to an empty string, not null, so Handle can
        // tell it from an absent one.
        if (key == name) return &value;
    }
    return nullptr;
}

}  // namespace

// Covers text and attributes in either kind of quote. Apply it exactly once: a second pass turns
// "&lt;" into "&amp;lt;". Multi-byte UTF-8 passes through unchanged, since none of its bytes
// equals an ASCII character.
std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Sort order for season names, latest first, with digit runs read as numbers: for "s10" and "s9"
// the "s" matches, then two digits beat one, so "s10" comes first. Identical names give false, as
// std::sort requires.
bool LaterSeason(std::string_view a, std::string_view b) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            // Runs of digits compare as numbers: fewer digits past the leading zeros is smaller.
            size_t ei = i, ej = j;
            while (ei < a.size() && digit(a[ei])) ++ei;
            while (ej < b.size() && digit(b[ej])) ++ej;
            std::string_view x = a.substr(i, ei - i), y = b.substr(j, ej - j);
            while (x.size() > 1 && x.front() == '0') x.remove_prefix(1);
            while (y.size() > 1 && y.front() == '0') y.remove_prefix(1);
            // Comparing lengths, then text, needs no conversion, so a run of any length can't
            // overflow. Equal runs such as "007" and "7" fall through and the scan goes on behind
            // both.
            if (x.size() != y.size()) return x.size() > y.size();
            if (x != y) return x > y;
            i = ei;
            j = ej;
        } else {
            // Compared as unsigned, so bytes of non-ASCII letters sort above ASCII whether or not
            // plain char is signed.
            if (a[i] != b[j])
                return static_cast<unsigned char>(a[i]) > static_cast<unsigned char>(b[j]);
            ++i;
            ++j;
        }
    }
    // At least one name is used up here. The one with text left is later: "s1b" comes before "s1"
    // in the list.
    if (a.size() - i != b.size() - j) return a.size() - i > b.size() - j;
    return a > b;  // equal as numbers ("01" and "1"): any fixed order
}

// The browser applies the inline style only if its hash matches, so Build must put exactly the
// bytes of kStyle between the style tags. Scripts, images and style attributes stay blocked.
// Computed once, on the first call.
const std::string& RankingPage::Policy() {
    static const std::string policy = [] {
        unsigned char digest[SHA256_DIGEST_LENGTH];
        SHA256(reinterpret_cast<const unsigned char*>(kStyle.data()), kStyle.size(), digest);
        // 32 digest bytes give 4 * 11 = 44 characters, plus one for the terminating zero that
        // EVP_EncodeBlock writes and the format call below relies on.
        unsigned char base64[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
        EVP_EncodeBlock(base64, digest, SHA256_DIGEST_LENGTH);
        return fmt::format(
            "default-src 'none'; style-src 'sha256-{}'; form-action 'self'; base-uri 'none'; "
            "frame-ancestors 'none'",
            reinterpret_cast<const char*>(base64));
    }();
    return policy;
}

// A missing value and a stored "none" mean the same: Build shows the page as closed.
std::string RankingPage::Reads::CurrentSeason() {
    return m_storage.GetValue(kCurrentSeasonKey).value_or("none");
}

std::vector<RankingEntry> RankingPage::Reads::Ranking(const std::string& season, int limit) {
    return m_storage.Ranking(season, limit);
}

std::vector<PlacedEntry> RankingPage::Reads::FindInRanking(const std::string& season,
                                                           const std::string& keyPart, int limit) {
    return m_storage.FindInRanking(season, keyPart, limit);
}

std::vector<std::string> RankingPage::Reads::ScoredSeasons(int limit) {
    return m_storage.ScoredSeasons(limit);
}

RankingPage::RankingPage(Storage& storage) : RankingPage(std::make_unique<Reads>(storage)) {}

// Takes ownership of the reads, which must not be null: Build uses them unchecked.
RankingPage::RankingPage(std::unique_ptr<Reads> reads) : m_reads(std::move(reads)) {}

// Returns null for both a missing and an outdated page. An outdated entry stays in the map until
// Keep replaces or drops it. The steady clock keeps ages right when the system time is changed.
std::shared_ptr<const RankingPage::Built> RankingPage::Fresh(const std::string& key) {
    std::lock_guard lock(m_cacheMutex);
    const auto it = m_cache.find(key);
    if (it == m_cache.end() || std::chrono::steady_clock::now() - it->second->built >= kReuse) {
        return nullptr;
    }
    return it->second;
}

void RankingPage::Keep(const std::string& key, std::shared_ptr<const Built> built) {
    std::lock_guard lock(m_cacheMutex);
    // Replacing a page under its own key doesn't grow the map, so only a new key at the limit has
    // to make room.
    if (m_cache.size() >= kCachedPages && !m_cache.contains(key)) {
        const auto now = std::chrono::steady_clock::now();
        std::erase_if(m_cache,
                      [&](const auto& entry) { return now - entry.second->built >= kReuse; });
        // Still full of fresh searches: they are cheap to lose.
        if (m_cache.size() >= kCachedPages) m_cache.clear();
    }
    m_cache[key] = std::move(built);
}

Reply RankingPage::Handle(const Request& request) {
    if (request.method != "GET" && request.method != "HEAD") {
        Reply reply = Plain(405, "method not allowed");
        reply.headers.emplace_back("Allow", "GET, HEAD");
        return reply;
    }
    Asked asked;
    if (const std::string* season = First(request.query, "season")) {
        if (season->size() > kSeasonBytes) return Plain(400, "bad request: season name too long");
        asked.seasonGiven = true;
        asked.season = *season;
    }
    if (const std::string* term = First(request.query, "tag")) {
        if (term->size() > kTermBytes) return Plain(400, "bad request: search term too long");
        const auto key = TagKey(*term);
        if (!key) return Plain(400, "bad request: search term is not UTF-8");
        asked.termKey = *key;
        // A term whose key comes out empty counts as no search; leaving it out lets the request
        // share the cached plain ranking.
        if (!key->empty()) asked.term = *term;
    }

    // The prefix keeps "the current season" apart from a season asked for by name, as the former
    // changes when the season does. The zero byte keeps season "ab" with term "c" apart from "a"
    // with "bc". The term is used as typed because the page shows it.
    std::string key = asked.seasonGiven ? "s" + asked.season : "c";
    key += '\0';
    key += asked.term;
    if (const auto page = Fresh(key)) return Page(page->body);

    if (!asked.termKey.empty()) {
        // A search reads the whole season: a few at a time, and the rest are told to come back.
        if (m_searches.fetch_add(1) >= kSearchesAtOnce) {
            m_searches.fetch_sub(1);
            Reply reply = Plain(503, "busy: search again in a moment");
            reply.headers.emplace_back("Retry-After", "1");
            return reply;
        }
        // Gives the place back on return and also when Build throws. It is declared after the
        // refusal, which has already done its own subtraction.
        struct Release {
            std::atomic<int>& count;
            ~Release() { count.fetch_sub(1); }
        } release{m_searches};
        auto built = Build(asked);
        Keep(key, built);
        return Page(built->body);
    }
    // Plain rankings are built one at a time, whatever their season, so requests arriving together
    // for an expired page cause one build. Fresh and Keep lock m_cacheMutex inside this lock;
    // taking the two in the opposite order elsewhere could deadlock.
    std::lock_guard lock(m_buildMutex);
    if (const auto page = Fresh(key)) return Page(page->body);  // built while this one waited
    auto built = Build(asked);
    Keep(key, built);
    return Page(built->body);
}

std::shared_ptr<const RankingPage::Built> RankingPage::Build(const Asked& asked) {
    auto built = std::make_shared<Built>();
    // Stamped before the reads, so time spent reading counts towards the page's age.
    built->built = std::chrono::steady_clock::now();
    const std::string current = m_reads->CurrentSeason();
    const std::string season = asked.seasonGiven ? asked.season : current;
    const bool open = season != "none";

    std::vector<PlacedEntry> rows;
    if (open && !asked.termKey.empty()) {
        rows = m_reads->FindInRanking(season, asked.termKey, kRows);
    } else if (open) {
        // Places follow the order of the ranking, so equal scores still get different numbers.
        // Search results bring their own places instead.
        int64_t place = 0;
        for (auto& entry : m_reads->Ranking(season, kRows))
            rows.push_back({++place, std::move(entry)});
    }
    std::vector<std::string> seasons = m_reads->ScoredSeasons(kSeasons);
    // The current season may have no scores yet or lie beyond the limit; it is added so that it
    // still gets a link. The list can thus hold kSeasons + 1 names.
    if (current != "none" && std::find(seasons.begin(), seasons.end(), current) == seasons.end()) {
        seasons.push_back(current);
    }
    std::sort(seasons.begin(), seasons.end(),
              [](const std::string& a, const std::string& b) { return LaterSeason(a, b); });

    const std::string shown = HtmlEscape(season);
    std::string& html = built->body;
    html.reserve(16 * 1024);
    html +=
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    // The style goes in as an argument because its braces would be read as placeholders in the
    // format string.
    html += fmt::format("<title>Tsubaro ranking: {}</title>\n<style>{}</style>\n</head>\n<body>\n",
                        open ? "season " + shown : std::string("closed"), kStyle);
    html += "<header>\n<h1>Tsubaro ranking</h1>\n";
    if (open) {
        html += fmt::format(
            "<p>Season <bdi>{}</bdi>{}{}</p>\n", shown, season == current ? " (current)" : "",
            seasons.empty() ? "" : " &middot; <a href=\"#seasons\">all seasons</a>");
    } else {
        html += "<p>No season is open now.</p>\n";
    }
    html += "</header>\n<main>\n";

    html += "<form method=\"get\" action=\"ranking\" role=\"search\">\n";
    // Submitting a GET form replaces the query, so the season has to travel as a field for the
    // search to stay in the season shown.
    if (open) html += fmt::format("<input type=\"hidden\" name=\"season\" value=\"{}\">\n", shown);
    html += fmt::format(
        "<label for=\"tag\">Find a tag</label>\n<input id=\"tag\" name=\"tag\" type=\"search\" "
        "maxlength=\"{}\" value=\"{}\" autocomplete=\"off\">\n<button type=\"submit\">Search"
        "</button>\n</form>\n",
        kTermBytes, HtmlEscape(asked.term));

    if (open) {
        if (!asked.termKey.empty()) {
            // A full result may have been cut at the limit, so it reads "The first" and the limit
            // instead of a total. An empty one reads "0 tags", which is why no further note
            // follows below.
            html += fmt::format(
                "<p class=\"note\">{} {} with &ldquo;<bdi>{}</bdi>&rdquo; in this season. "
                "<a href=\"{}\">The top {}</a></p>\n",
                rows.size() >= static_cast<size_t>(kRows) ? "The first " + std::to_string(kRows)
                                                          : std::to_string(rows.size()),
                rows.size() == 1 ? "tag" : "tags", HtmlEscape(asked.term), SeasonLink(season),
                kRows);
        }
        if (rows.empty()) {
            html += asked.termKey.empty() ? "<p class=\"note\">No scores in this season yet.</p>\n"
                                          : "";
        } else {
            html += fmt::format(
                "<table>\n<caption>{}</caption>\n<thead><tr><th scope=\"col\" "
                "class=\"place\">#</th>"
                "<th scope=\"col\">Player</th><th scope=\"col\" class=\"score\">Score</th>"
                "<th scope=\"col\" class=\"date\">Reached (UTC)</th></tr></thead>\n<tbody>\n",
                asked.termKey.empty() ? "Top " + std::to_string(kRows) : std::string("Found"));
            for (const PlacedEntry& row : rows) {
                const RankingEntry& e = row.entry;
                // The bdi element keeps a right-to-left tag from reordering the text beside it.
                // The date is cut to its first 16 characters; a shorter one is shown whole.
                html += fmt::format(
                    "<tr><td class=\"place\">{}</td><td class=\"tag\"><bdi>{}</bdi>{}</td>"
                    "<td class=\"score\">{}</td><td class=\"date\">{}</td></tr>\n",
                    row.place, HtmlEscape(e.tag),
                    e.verified ? "<span class=\"mark\" title=\"verified\">&#10003;<span "
                                 "class=\"hide\"> verified</span></span>"
                               : "",
                    e.score, HtmlEscape(e.date.substr(0, 16)));
            }
            html += "</tbody>\n</table>\n";
        }
    }

    // Also shown while no season is open, so past rankings stay reachable. The header's link to
    // this list depends on the same condition.
    if (!seasons.empty()) {
        html += "<nav id=\"seasons\" aria-label=\"Seasons\">\n<h2>Seasons</h2>\n<ul>\n";
        for (const std::string& name : seasons) {
            html += fmt::format("<li><a href=\"{}\"{}><bdi>{}</bdi></a></li>\n", SeasonLink(name),
                                name == season ? " aria-current=\"page\"" : "", HtmlEscape(name));
        }
        html += "</ul>\n</nav>\n";
    }
    html +=
        "</main>\n<footer>\n<p><span class=\"mark\">&#10003;</span> verified: the service "
        "replayed the run before it ranked the score.</p>\n</footer>\n</body>\n</html>\n";
    return built;
}

}  // namespace tsubaro::service
