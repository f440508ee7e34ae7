// The browser build's folder at play/ through the real server on loopback: media types, the
// coded copies the precompress script makes, revalidation, the page's settings, and paths that
// try to leave the folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "ServiceProcess.h"
#include "SiteFixture.h"
#include "service/StaticFiles.h"

namespace service_test {
namespace {

namespace fs = std::filesystem;
using tsubaro::service::StaticFiles;

// Makes the parent folders first, since ofstream creates none, and replaces a file that is already
// there. The temporary stream closes at the end of the statement, so the bytes are on file for
// whatever reads them next.
void Write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, not as an error, so tests check the
// status beside the body.
std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Repeated text compresses well, which the coded copies need in order to come out smaller than
// their files.
std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// A small web build as the web preset lays it out, with what a careless folder also holds: a
// dotfile, a version-control folder, links in and out, a pipe. Outside it, a secret.
class WebBuildTest : public SiteFixture {
protected:
    void SetUp() override {
        SiteFixture::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the rest
        // would run on a fixture that is not set up.
        if (IsSkipped()) return;
        m_web = m_dir / "web";
        Write(m_web / "index.html",
              "<!DOCTYPE html><title>Tsubaro</title>" + Repeat("<p>tap to start</p>", 100));
        Write(m_web / "game.js", Repeat("Module.print('duel');\n", 200));
        // The length is given because the first byte is zero: as a plain C string this would be
        // empty.
        std::string wasm("\0asm\1\0\0\0", 8);
        // The one name here with a hash in it, and the one file the tests expect to be cached for
        // good.
        Write(m_web / "game.3f9a01c2.wasm", wasm + std::string(4000, '\0'));
        Write(m_web / "game.data", Repeat("sprite sheets ", 300));
        Write(m_web / "style.css", Repeat("canvas{width:100%}", 50));
        Write(m_web / "sub/index.html", "<!DOCTYPE html><title>sub</title>");
        Write(m_web / ".hidden", "secret-dotfile");
        Write(m_web / "sub/.git/config", "secret-git");
        Write(m_dir / "outside/secret.txt", "secret-outside");
        // The first two links lead out of the folder, one to a file and one to a directory, and
        // must be refused. The third stays inside and is served as index.html.
        fs::create_symlink(m_dir / "outside/secret.txt", m_web / "escape.txt");
        fs::create_symlink("../outside", m_web / "escapedir");
        fs::create_symlink("index.html", m_web / "inner.html");
        // Opening a pipe that has no writer blocks the reader, so a server that opened it like a
        // file would hang instead of answering 404.
        ASSERT_EQ(::mkfifo((m_web / "pipe.js").c_str(), 0600), 0);
        // Runs after the files above are written, since it makes the .br and .gz copies from them.
        ASSERT_EQ(RunProgram({TSUBARO_SOURCE_DIR "/scripts/precompress-web.sh", m_web.string()}),
                  0);
        // A copy left by an earlier build, older than its file: never sent.
        Write(m_web / "game.data.gz", "stale");
        ::utimensat(AT_FDCWD, (m_web / "game.data.gz").c_str(),
                    std::array<timespec, 2>{timespec{0, UTIME_OMIT}, timespec{1000, 0}}.data(), 0);
        // With the .gz dated long before its file and no .br, game.data has no usable copy and
        // goes out plain whatever the client accepts.
        fs::remove(m_web / "game.data.br");
        StartSite(m_web);
    }

    // The folder served at play/. Tests read the expected bodies from it and change it while the
    // server runs.
    fs::path m_web;
};

TEST_P(WebBuildTest, EachFileHasItsTypeCachingAndPolicy) {
    struct Case {
        std::string path, file, type, cache;
    };
    // A year is allowed only where the name changes with the content. A fixed name such as game.js
    // must be revalidated, or a browser would keep the old build.
    const std::string revalidate = "no-cache", forever = "public, max-age=31536000, immutable";
    for (const Case& c : std::vector<Case>{
             {"play/", "index.html", "text/html; charset=utf-8", revalidate},
             {"play/index.html", "index.html", "text/html; charset=utf-8", revalidate},
             {"play/game.js", "game.js", "text/javascript", revalidate},
             {"play/game.3f9a01c2.wasm", "game.3f9a01c2.wasm", "application/wasm", forever},
             {"play/game.data", "game.data", "application/octet-stream", revalidate},
             {"play/style.css", "style.css", "text/css; charset=utf-8", revalidate},
             {"play/sub/", "sub/index.html", "text/html; charset=utf-8", revalidate},
             {"play/inner.html", "index.html", "text/html; charset=utf-8", revalidate},
         }) {
        SCOPED_TRACE(c.path);
        const Answer a = m_client->Get(c.path);
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(a.contentType, c.type);
        EXPECT_EQ(a.body, Read(m_web / c.file));
        EXPECT_EQ(a.Header("content-encoding"), "");
        EXPECT_EQ(a.Header("cache-control"), c.cache);
        // Sent with the plain body too: a shared cache must know that the answer depends on the
        // request's coding before it stores the first one.
        EXPECT_EQ(a.Header("vary"), "Accept-Encoding");
        EXPECT_EQ(a.Header("x-content-type-options"), "nosniff");
        EXPECT_EQ(a.Header("content-security-policy"), StaticFiles::kPolicy);
        EXPECT_FALSE(a.Header("etag").empty());
    }
    // The policy runs the page's own script and wasm and fetches only its origin.
    EXPECT_NE(StaticFiles::kPolicy.find("script-src 'self' 'wasm-unsafe-eval'"),
              std::string_view::npos);
    EXPECT_NE(StaticFiles::kPolicy.find("connect-src 'self'"), std::string_view::npos);

    const Answer head = m_client->Head("play/game.js");
    EXPECT_EQ(head.status, 200);
    // HEAD must announce the length that GET would send, here that of the plain file, although its
    // body is empty.
    EXPECT_EQ(head.Header("content-length"), std::to_string(fs::file_size(m_web / "game.js")));
    EXPECT_EQ(head.body, "");
}

TEST_P(WebBuildTest, SendsTheCodedCopyTheClientTakes) {
    struct Case {
        std::string path, acceptEncoding, coding;
    };
    // br wins a tie and also stands for "*"; otherwise the higher q wins, so 0.8 for gzip beats
    // 0.4 for br. A q of 0 rules a coding out, and when none is left the plain file is sent.
    for (const Case& c : std::vector<Case>{
             {"play/game.js", "", ""},
             {"play/game.js", "br", "br"},
             {"play/game.js", "gzip", "gzip"},
             {"play/game.js", "gzip, deflate, br", "br"},
             {"play/game.js", "br;q=0, gzip", "gzip"},
             {"play/game.js", "br;q=0.4, gzip;q=0.8", "gzip"},
             {"play/game.js", "*", "br"},
             {"play/game.js", "*;q=0", ""},
             {"play/game.js", "identity", ""},
             {"play/", "gzip, br", "br"},
             {"play/game.3f9a01c2.wasm", "br", "br"},
             // The only .gz is older than its file, and there is no .br.
             {"play/game.data", "gzip, br", ""},
         }) {
        SCOPED_TRACE(c.path + " with Accept-Encoding: " + c.acceptEncoding);
        const Answer a = m_client->Get(c.path, {"Accept-Encoding: " + c.acceptEncoding});
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(a.Header("content-encoding"), c.coding);
        EXPECT_EQ(a.Header("vary"), "Accept-Encoding");
        // Drops the five characters of "play/". What is left names the file on disk, and nothing
        // left means the folder's index.html.
        std::string file = c.path.substr(5);
        if (file.empty()) file = "index.html";
        const std::string suffix = c.coding == "br" ? ".br" : c.coding == "gzip" ? ".gz" : "";
        EXPECT_EQ(a.body, Read(m_web / (file + suffix)));
        // Shows that the copy is really compressed and not the plain bytes under another label.
        if (!suffix.empty()) {
            EXPECT_LT(a.body.size(), fs::file_size(m_web / file));
        }
    }
}

TEST_P(WebBuildTest, RevalidatesWithItsTag) {
    const Answer first = m_client->Get("play/");
    const std::string etag = first.Header("etag");
    // Stops the test here, since the requests below build their headers from the tag.
    ASSERT_FALSE(etag.empty());

    const Answer same = m_client->Get("play/", {"If-None-Match: " + etag});
    EXPECT_EQ(same.status, 304);
    EXPECT_EQ(same.body, "");
    EXPECT_EQ(same.Header("etag"), etag);
    EXPECT_EQ(same.Header("cache-control"), "no-cache");
    // If-None-Match takes a list and compares weakly, so the tag matches in second place and with
    // W/ in front.
    EXPECT_EQ(m_client->Get("play/", {"If-None-Match: \"x\", W/" + etag}).status, 304);
    EXPECT_EQ(m_client->Get("play/", {"If-None-Match: \"other\""}).status, 200);

    // The coded copy is another representation: another tag, and the plain one does not match.
    const Answer coded = m_client->Get("play/", {"Accept-Encoding: br"});
    EXPECT_NE(coded.Header("etag"), etag);
    // A 304 here would tell a client that holds the plain page that it already has the coded one.
    EXPECT_EQ(m_client->Get("play/", {"Accept-Encoding: br", "If-None-Match: " + etag}).status,
              200);

    // A new build of the page: the old tag no longer matches.
    Write(m_web / "index.html", "<!DOCTYPE html><title>Tsubaro 2</title>");
    // The page was replaced under the running server, with no new StartSite, so the change must be
    // noticed from the file itself.
    const Answer changed = m_client->Get("play/", {"If-None-Match: " + etag});
    EXPECT_EQ(changed.status, 200);
    EXPECT_EQ(changed.body, "<!DOCTYPE html><title>Tsubaro 2</title>");
    EXPECT_NE(changed.Header("etag"), etag);
}

TEST_P(WebBuildTest, NoPathLeavesTheFolder) {
    // A client that folds "../" before sending would never put these paths to the server, and the
    // test would pass without testing anything.
    m_client->PathAsIs();
    // Covers parent steps plain and percent-encoded, an encoded slash that would make the path
    // absolute, names with a leading dot, links leading out, and a pipe. "play/./index.html" and
    // "play//index.html" would stay inside but are refused as well, not tidied up. A subfolder
    // without its slash and a file with one are not found either.
    for (const std::string path : {
             "play/../outside/secret.txt",
             "play/%2e%2e/outside/secret.txt",
             "play/..%2foutside%2fsecret.txt",
             "play/sub/../../outside/secret.txt",
             "play/%2Fetc/passwd",
             "play/./index.html",
             "play//index.html",
             "play/.hidden",
             "play/%2ehidden",
             "play/sub/.git/config",
             "play/escape.txt",
             "play/escapedir/secret.txt",
             "play/pipe.js",
             "play/sub",
             "play/missing.js",
             "play/index.html/",
         }) {
        SCOPED_TRACE(path);
        const Answer a = m_client->Get(path);
        EXPECT_EQ(a.status, 404);
        // Each planted file has this word in its content, so a leak shows whatever the status. A
        // 404 page that repeated the requested path would fail here too.
        EXPECT_EQ(a.body.find("secret"), std::string::npos);
        EXPECT_EQ(a.Header("x-content-type-options"), "nosniff");
    }
}

TEST_P(WebBuildTest, ThePageReadsItsSettingsFromItsOwnOrigin) {
    // Replaces the site from SetUp by one under a prefix, which must then appear in url_root and
    // in the redirect below.
    StartSite(m_web, "/tsu/");
    // url_root is built from the Host header, port included, so the page calls back the name it
    // was loaded from.
    const Answer a = m_client->Get("play/service.json", {"Host: duel.example:8443"});
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(a.contentType, "application/json");
    EXPECT_EQ(a.Header("cache-control"), "no-store");
    const auto json = nlohmann::json::parse(a.body);
    // What client.json gives every player, and nothing more.
    EXPECT_EQ(json,
              nlohmann::json(
                  {{"url_root", "http://duel.example:8443/tsu/"},
                   {"pass_phrase", kPhrase},
                   {"cipher_iv", engine::Cipher::ToHex(std::string_view(
                                     reinterpret_cast<const char*>(kIv.data()), kIv.size()))}}));
    // The host ends up inside the JSON, so one with a quote in it is refused and not copied.
    EXPECT_EQ(m_client->Get("play/service.json", {"Host: a\"b"}).status, 400);

    // Without the final slash the page's relative links would resolve one level too high, hence
    // the redirect. It carries the prefix.
    const Answer folder = m_client->Get("play");
    EXPECT_EQ(folder.status, 301);
    EXPECT_EQ(folder.Header("location"), "/tsu/play/");
    EXPECT_EQ(m_client->Get("play/").body, Read(m_web / "index.html"));
    EXPECT_EQ(m_client->Get("get_current_season.php").body, "1");
}

TEST_P(WebBuildTest, WritesAndMissingFoldersAreRefused) {
    const Answer post = m_client->Post("play/", {{"a", "b"}});
    EXPECT_EQ(post.status, 405);
    EXPECT_EQ(post.Header("allow"), "GET, HEAD");
    EXPECT_EQ(m_client->Post("play/service.json", {{"a", "b"}}).status, 405);

    // A missing folder does not keep this site from starting: play/ is not found while the scripts
    // still answer. The command line is stricter, as the last test shows.
    StartSite(m_dir / "no-such-folder");
    EXPECT_EQ(m_client->Get("play/").status, 404);
    EXPECT_EQ(m_client->Get("get_current_season.php").body, "1");
}

// Runs on SQLite alone, so these tests need no PostgreSQL server. The parameter is there because
// the fixture takes a Backend.
INSTANTIATE_TEST_SUITE_P(Sqlite, WebBuildTest, ::testing::Values(Backend::Sqlite), BackendName);

// The real binary over its own TLS: the installed build is found beside the data files, its
// address is written beside client.json, and a file larger than a TLS record's worth of reads
// arrives whole.
TEST(WebBuildServe, FindsTheInstalledBuildAndWritesItsAddress) {
    // The process id keeps parallel runs apart; the removal below clears what an earlier run with
    // the same id may have left.
    const fs::path dir =
        fs::temp_directory_path() / ("tsubaro-webserve-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    Write(dir / "share/web/index.html", "<!DOCTYPE html><title>installed</title>");
    // At least 3 MiB of digits that keep changing: 0, 2654435761, then 1013904226, as the product
    // wraps at 32 bits. A lost or swapped piece would thus show in the comparison, which it might
    // not in a repeated pattern.
    std::string wasm;
    for (uint32_t i = 0; wasm.size() < (3u << 20); ++i) wasm += std::to_string(i * 2654435761u);
    Write(dir / "share/web/game.wasm", wasm);
    ServeProcess serve;
    // No web folder is named, only the data root, so the server must find "web" below it by
    // itself.
    serve.Start(dir / "data", {}, {{"TSUBARO_DATA_ROOT", (dir / "share").string()}});
    // Read at once, without polling, so the file must be written by the time Start returns. A
    // missing one reads as empty text, on which parse throws.
    const auto web = nlohmann::json::parse(Read(dir / "data/web.json"));
    EXPECT_EQ(web["play_url"], serve.Url() + "play/");
    EXPECT_EQ(web["ranking_url"], serve.Url() + "ranking");
    // The client checks the server's certificate against the CA file that the service names in its
    // own client settings.
    LoopbackClient client(serve.Url(), serve.Client()["ca_file"]);
    EXPECT_EQ(client.Get("play/").body, "<!DOCTYPE html><title>installed</title>");
    const Answer big = client.Get("play/game.wasm");
    EXPECT_EQ(big.contentType, "application/wasm");
    // Compared inside EXPECT_TRUE so that a failure prints two sizes and not megabytes of digits.
    EXPECT_TRUE(big.body == wasm) << big.body.size() << " bytes of " << wasm.size();
    // The page sees the service as client.json names it: over https, at the same address.
    EXPECT_EQ(nlohmann::json::parse(client.Get("play/service.json").body)["url_root"], serve.Url());
    EXPECT_EQ(client.Get("ranking").status, 200);
    // Stopped before the next run, which uses the same data folder, and before the folder is
    // removed.
    EXPECT_EQ(serve.Stop(), 0);

    // A folder given on the command line must be there.
    EXPECT_EQ(RunService({"serve", "--data-dir", (dir / "data").string(), "--plain-http",
                          "--web-root", (dir / "missing").string()}),
              2);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace service_test
