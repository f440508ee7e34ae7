// The HTTP client's network side in the browser: the page's own requests (emscripten's fetch,
// over XMLHttpRequest), no thread. Completions arrive from the browser's event loop between
// frames and wait in the finished list for the next frame, as the desktop worker's do.
#include <emscripten/fetch.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "engine/net/HttpWorker.h"
#include "engine/net/ImageDecode.h"

namespace engine {

namespace {

struct Fetches {
    HttpLimits limits;
    HttpTimeouts timeouts;
    struct Live {
        std::uint64_t id;
        HttpBody kind;
        std::size_t cap;
        bool keepHead;
        // The browser reads a POST's body when it sends the request, which may come after
        // emscripten_fetch returns: the body lives as long as the request.
        std::unique_ptr<std::string> body;
    };
    std::map<emscripten_fetch_t*, Live> live;
    std::vector<HttpWorker::Done> finished;
};

std::string CapText(std::size_t bytes) {
    if (bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

HttpResult Finish(const emscripten_fetch_t& f, const Fetches& s, const Fetches::Live& l) {
    HttpResult r;
    r.status = f.status;
    // Status 0: the browser gives no reason (no connection, refused by CORS, timed out);
    // 65535: cancelled.
    if (f.status == 0 || f.status == 0xffff) {
        r.networkError = true;
        r.error = f.statusText[0] ? f.statusText : "the request failed (no answer)";
        r.status = 0;
        return r;
    }
    std::string body(f.data ? f.data : "", f.data ? static_cast<std::size_t>(f.numBytes) : 0);
    if (body.size() > l.cap) {
        if (!l.keepHead) {
            r.networkError = true;
            r.error = "the reply is larger than " + CapText(l.cap);
            return r;
        }
        body.resize(l.cap);
        r.cut = true;
    }
    if (r.status >= 400) {
        r.httpError = true;
        r.error = "HTTP " + std::to_string(r.status) + (f.statusText[0] ? " " : "") + f.statusText;
        r.text = std::move(body);
        return r;
    }
    if (l.kind == HttpBody::Image) {
        std::string why;
        r.image = DecodeImage(body, s.limits.maxImageSide, why);
        if (!r.image) {
            r.networkError = true;
            r.error = why;
            return r;
        }
    }
    if (l.kind != HttpBody::Discard) r.text = std::move(body);
    return r;
}

void OnDone(emscripten_fetch_t* f) {
    auto* s = static_cast<Fetches*>(f->userData);
    auto it = s->live.find(f);
    if (it == s->live.end()) return;  // cancelled: its close called us and frees it
    Fetches::Live l = std::move(it->second);
    s->live.erase(it);
    s->finished.push_back(HttpWorker::Done{l.id, Finish(*f, *s, l)});
    emscripten_fetch_close(f);
}

}  // namespace

struct HttpWorker::Shared : Fetches {};

HttpWorker::HttpWorker(HttpLimits limits, std::string, HttpTimeouts timeouts)
    : m_shared(std::make_shared<Shared>()) {
    m_shared->limits = limits;
    m_shared->timeouts = timeouts;
}

HttpWorker::~HttpWorker() {
    // Closing aborts the request; its handler then finds nothing left to deliver to.
    auto live = std::move(m_shared->live);
    m_shared->live.clear();
    for (auto& [f, l] : live) emscripten_fetch_close(f);
}

void HttpWorker::Submit(Job job) {
    Shared& s = *m_shared;
    const std::string& url = job.request.url;
    // The page's own origin by path, or an http(s) address; anything else (a service root that
    // is not set) fails at once.
    if (!(StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://") ||
          (!url.empty() && url[0] == '/'))) {
        HttpResult r;
        r.networkError = true;
        r.error = "not an http or https address";
        s.finished.push_back(Done{job.id, std::move(r)});
        return;
    }
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    const bool post = job.request.method == HttpMethod::PostForm;
    std::strcpy(attr.requestMethod, post ? "POST" : "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.onsuccess = OnDone;
    attr.onerror = OnDone;
    attr.userData = static_cast<Fetches*>(&s);
    // The browser knows one limit for the whole exchange.
    attr.timeoutMSecs = static_cast<unsigned>(std::ceil(s.timeouts.totalSeconds * 1000));
    static const char* kFormHeaders[] = {"Content-Type", "application/x-www-form-urlencoded",
                                         nullptr};
    auto form = std::make_unique<std::string>();
    if (post) {
        *form = FormEncode(job.request.form);
        attr.requestHeaders = kFormHeaders;
        attr.requestData = form->data();
        attr.requestDataSize = form->size();
    }
    const std::size_t cap = job.request.maxBodyBytes
                                ? std::min(job.request.maxBodyBytes, s.limits.maxBodyBytes)
                                : s.limits.maxBodyBytes;
    emscripten_fetch_t* f = emscripten_fetch(&attr, url.c_str());
    if (!f) {
        HttpResult r;
        r.networkError = true;
        r.error = "the request could not be set up";
        s.finished.push_back(Done{job.id, std::move(r)});
        return;
    }
    s.live[f] = Fetches::Live{job.id, job.request.body, cap, job.request.keepHead, std::move(form)};
}

void HttpWorker::Cancel(std::uint64_t id) {
    for (auto it = m_shared->live.begin(); it != m_shared->live.end(); ++it)
        if (it->second.id == id) {
            emscripten_fetch_t* f = it->first;
            m_shared->live.erase(it);
            emscripten_fetch_close(f);
            return;
        }
    auto& done = m_shared->finished;
    done.erase(std::remove_if(done.begin(), done.end(), [id](const Done& d) { return d.id == id; }),
               done.end());
}

std::vector<HttpWorker::Done> HttpWorker::TakeFinished() {
    return std::exchange(m_shared->finished, {});
}

// Nothing can be waited for inside a frame in the browser: the answer comes between frames.
bool HttpWorker::WaitFinished(std::chrono::steady_clock::time_point) {
    return !m_shared->finished.empty();
}

void HttpWorker::SetCaFile(std::string) {}  // the browser's own trust store

void HttpWorker::SetTimeouts(HttpTimeouts timeouts) {
    m_shared->timeouts = timeouts;
}

}  // namespace engine
