#include "service/Site.h"

#include <nlohmann/json.hpp>

#include "engine/net/Cipher.h"
#include "service/HttpServer.h"

namespace tsubaro::service {

namespace {

constexpr std::string_view kPlay = "play/";

// A Host header that is a name or an address with an optional port, nothing else.
bool PlainHost(std::string_view host) {
    if (host.empty() || host.size() > 255) return false;
    for (const char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':' || c == '[' ||
                        c == ']';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

Site::Site(Endpoints& endpoints, Storage& storage, SiteSettings settings)
    : Site(endpoints, std::make_unique<RankingPage::Reads>(storage), std::move(settings)) {}

Site::Site(Endpoints& endpoints, std::unique_ptr<RankingPage::Reads> reads, SiteSettings settings)
    : m_endpoints(endpoints),
      m_settings(std::move(settings)),
      m_files(m_settings.webFolder),
      m_ranking(std::move(reads)) {
    m_settings.root = NormalRoot(m_settings.root);
}

Reply Site::Handle(const Request& request) {
    const std::string& s = request.script;
    if (s == "ranking") return m_ranking.Handle(request);
    if (s == "play") {
        // The page's relative addresses need the folder's slash.
        Reply reply{301, "text/plain; charset=utf-8", "moved to play/"};
        reply.headers.emplace_back("Location", m_settings.root + std::string(kPlay));
        return reply;
    }
    if (s.starts_with(kPlay)) {
        const std::string_view path = std::string_view(s).substr(kPlay.size());
        if (path == kSettingsFile) return Settings(request);
        return m_files.Serve(request, path);
    }
    return m_endpoints.Handle(request);
}

// What client.json gives every player, with the root as the page sees it, so that the page
// talks only to its own origin.
Reply Site::Settings(const Request& request) const {
    if (request.method != "GET" && request.method != "HEAD") {
        Reply reply{405, "text/plain; charset=utf-8", "method not allowed"};
        reply.headers.emplace_back("Allow", "GET, HEAD");
        return reply;
    }
    if (!PlainHost(request.host)) {
        return Reply{400, "text/plain; charset=utf-8", "bad request: no usable Host"};
    }
    const nlohmann::json json = {
        {"url_root", (request.tls ? "https://" : "http://") + request.host + m_settings.root},
        {"pass_phrase", m_settings.passPhrase},
        {"cipher_iv",
         engine::Cipher::ToHex(std::string_view(reinterpret_cast<const char*>(m_settings.iv.data()),
                                                m_settings.iv.size()))}};
    Reply reply{200, "application/json", json.dump()};
    AddPageHeaders(reply, StaticFiles::kPolicy);
    // Built from this request's Host: no cache may hand it to another.
    reply.headers.emplace_back("Cache-Control", "no-store");
    return reply;
}

}  // namespace tsubaro::service
