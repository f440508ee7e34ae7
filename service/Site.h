#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "service/Endpoints.h"
#include "service/RankingPage.h"
#include "service/StaticFiles.h"

namespace tsubaro::service {

struct SiteSettings {
    std::string root = "/";           // the server's root path
    std::filesystem::path webFolder;  // the browser build, served at play/
    std::string passPhrase;           // as client.json gives it to every player
    std::array<uint8_t, 16> iv{};
};

// Everything under the root: the endpoint table, the browser build at play/ with its settings
// at play/service.json, and the ranking page.
class Site {
public:
    Site(Endpoints& endpoints, Storage& storage, SiteSettings settings);
    // The ranking page reading through `reads` (a test's).
    Site(Endpoints& endpoints, std::unique_ptr<RankingPage::Reads> reads, SiteSettings settings);

    Reply Handle(const Request& request);
    static bool Writes(const Request& request) { return Endpoints::Writes(request); }

    // Where the browser build reads its service settings, under play/.
    static constexpr const char* kSettingsFile = "service.json";

private:
    Reply Settings(const Request& request) const;

    Endpoints& m_endpoints;
    SiteSettings m_settings;
    StaticFiles m_files;
    RankingPage m_ranking;
};

}  // namespace tsubaro::service
