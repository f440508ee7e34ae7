#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "ServiceFixture.h"
#include "service/Site.h"

namespace service_test {

// The service as `serve` runs it: the endpoints, the browser build's folder and the ranking page
// behind one real server on loopback.
class SiteFixture : public ServiceFixture {
protected:
    void TearDown() override {
        m_server.reset();
        m_site.reset();
        ServiceFixture::TearDown();
    }

    // Serves `webFolder` (which need not exist) under `root`; the ranking page reads through
    // `reads` when given.
    void StartSite(const std::filesystem::path& webFolder, const std::string& root = "/",
                   std::unique_ptr<tsubaro::service::RankingPage::Reads> reads = nullptr) {
        m_server.reset();
        if (!reads) reads = std::make_unique<tsubaro::service::RankingPage::Reads>(*m_storage);
        m_site = std::make_unique<tsubaro::service::Site>(
            *m_endpoints, std::move(reads),
            tsubaro::service::SiteSettings{root, webFolder, kPhrase, kIv});
        tsubaro::service::ServerOptions options;
        options.tls = false;
        options.root = root;
        options.writers = 8;
        m_server = std::make_unique<tsubaro::service::HttpServer>(
            options, m_endpoints->GetLimits(),
            [this](const tsubaro::service::Request& r) { return m_site->Handle(r); },
            &tsubaro::service::Site::Writes);
        m_client = std::make_unique<LoopbackClient>(m_server->UrlRoot());
    }

    std::unique_ptr<tsubaro::service::Site> m_site;
};

}  // namespace service_test
