/*
 * Carries out HTTP exchanges with libcurl on one background thread and turns each into an
 * HttpResult. Callers put jobs and cancellations into a mutex-guarded Shared and wake the thread.
 * Run swaps them out, starts a Transfer per job, drives them all through one multi handle, and
 * posts what Finish makes of each to the finished list, from where TakeFinished collects it.
 * Network work and image decoding happen with the mutex released, so a caller waits only for short
 * list operations. Shared is held by shared_ptr on both sides, so the thread may outlive the
 * HttpWorker.
 */
#include "engine/net/HttpWorker.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>

#include "engine/net/ImageDecode.h"

namespace engine {

namespace {
bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}
}  // namespace

struct HttpWorker::Shared {
    std::mutex mutex;
    std::condition_variable ended;
    std::condition_variable arrived;  // something was put into finished
    // Run uses its own copy without the lock; the mutex guards this one so that Wake cannot reach
    // a handle being cleaned up.
    CURLM* multi = nullptr;           // cleaned up by the thread, under the mutex
    std::vector<Job> jobs;
    std::vector<std::uint64_t> cancels;
    std::vector<Done> finished;
    HttpLimits limits;
    std::string caFile;
    HttpTimeouts timeouts;
    bool stop = false;
    // Set as the thread's last act under the mutex, so a join after it is short.
    bool over = false;

    void Wake() {  // with the mutex held
        // A wakeup sent while the thread is not polling is kept and ends its next poll at once, so
        // work queued just before the poll is not left waiting.
        if (multi) curl_multi_wakeup(multi);
    }
};

namespace {

std::once_flag g_curlInit;

// curl holds raw pointers to this object (callback data, private pointer, error buffer), so it
// must stay at one address until its easy handle is cleaned up.
struct Transfer {
    std::uint64_t id = 0;
    HttpBody kind = HttpBody::Text;
    CURL* easy = nullptr;
    std::string body;
    std::string statusLine;
    std::size_t cap = 0;
    std::size_t received = 0;
    bool keepHead = false;
    bool sized = false;  // the body's room was reserved from its announced length
    bool tooLarge = false;
    bool cut = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // The handle must have left the multi handle before this runs.
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
    }
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (!t.sized && t.kind != HttpBody::Discard) {
        // Growing by doubling would leave a body near the cap with twice its size reserved,
        // and copy it on every step.
        t.sized = true;
        // Stays -1 when the server announces no length; the body then grows as it arrives.
        curl_off_t length = -1;
        curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length > 0) t.body.reserve(std::min(static_cast<std::size_t>(length), t.cap));
    }
    // received never passes cap, so the subtraction cannot wrap, as received + n might. With cap
    // 10 and received 8, a chunk of 5 leaves room for 2: keepHead stores those 2 and sets cut,
    // otherwise the reply is too large. A chunk of exactly 2 passes, so a body that just fills the
    // cap is not marked cut.
    if (n > t.cap - t.received) {
        const std::size_t room = t.cap - t.received;
        if (t.keepHead) {
            t.cut = true;
            if (t.kind != HttpBody::Discard) t.body.append(data, room);
        } else {
            t.tooLarge = true;
        }
        return 0;  // curl ends the transfer with a write error
    }
    t.received += n;
    if (t.kind != HttpBody::Discard) t.body.append(data, n);
    return n;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    std::string_view line(data, n);
    if (line.rfind("HTTP/", 0) == 0) {  // a new response (after a redirect or a 100)
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        // Replaces the line of any earlier response, so the final one is what Finish reports.
        t.statusLine.assign(line);
    }
    return n;
}

// Picks the largest unit that divides evenly: 8388608 gives "8 MiB", 1536 gives "1536 bytes".
std::string CapText(std::size_t bytes) {
    if (bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

// Rounded up so that a tiny positive limit does not become 0, which curl takes as "use the
// default" or "no limit": 0.0004 s gives 1 ms.
long Milliseconds(double seconds) {
    return static_cast<long>(std::ceil(seconds * 1000));
}

// Never returns null; a failed setup shows as a null easy, which the caller has to check.
std::unique_ptr<Transfer> Start(HttpWorker::Job& job, const HttpLimits& limits,
                                const std::string& caFile, const HttpTimeouts& timeouts) {
    auto t = std::make_unique<Transfer>();
    t->id = job.id;
    t->kind = job.request.body;
    // A request can lower the client's limit but not raise it: with a limit of 8 MiB, 1 KiB stays
    // 1 KiB and 20 MiB becomes 8 MiB.
    t->cap = job.request.maxBodyBytes ? std::min(job.request.maxBodyBytes, limits.maxBodyBytes)
                                      : limits.maxBodyBytes;
    t->keepHead = job.request.keepHead;
    t->easy = curl_easy_init();
    if (!t->easy) return t;
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, job.request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect never leaves HTTPS for plain HTTP.
    const bool secure = job.request.url.rfind("https://", 0) == 0;
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 8L);
    // Without this curl may use signals to time out name lookups, which does not work in a program
    // with several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Lets Run find the Transfer again from the easy handle in a completion message.
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    // An announced length over the cap fails before a byte of the body is taken.
    if (!t->keepHead)
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->cap));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(timeouts.connectSeconds));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, Milliseconds(timeouts.totalSeconds));
    // Stalled: under one byte a second for that long, waiting for the reply included.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Whole seconds, at least 1, because 0 would switch the stall check off: 0.2 gives 1, 2.5
    // gives 3.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME,
                     std::max(1L, static_cast<long>(std::ceil(timeouts.stallSeconds))));
    // Certificates are always checked: against the system's store, or the named CA file.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, caFile.c_str());
    if (job.request.method == HttpMethod::PostForm) {
        std::string form = FormEncode(job.request.form);
        // The size must be set before the copy: curl copies that many bytes at once, and would
        // otherwise stop at the first zero byte. The copy is needed because form ends with this
        // block.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form.size()));
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, form.c_str());
    }
    return t;
}

// The order of the checks matters: OnBody stops a transfer by forcing a write error, so tooLarge
// and cut must be looked at before code is taken for a real failure.
HttpResult Finish(Transfer& t, CURLcode code, const HttpLimits& limits) {
    HttpResult r;
    if (!t.easy) {
        r.networkError = true;
        r.error = "the request could not be set up";
        return r;
    }
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.status);
    if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        r.networkError = true;
        r.error = "the reply is larger than " + CapText(t.cap);
        return r;
    }
    if (t.cut) {
        code = CURLE_OK;  // ended by us, with all that was wanted
        r.cut = true;
    }
    if (code != CURLE_OK) {
        r.networkError = true;
        r.error = curl_easy_strerror(code);
        if (t.errorBuffer[0]) r.error += std::string(": ") + t.errorBuffer;
        return r;
    }
    // An error status keeps its body as text, even when an image was asked for, and nothing is
    // decoded.
    if (r.status >= 400) {
        r.httpError = true;
        r.error = t.statusLine.empty() ? "HTTP status " + std::to_string(r.status) : t.statusLine;
        r.text = std::move(t.body);
        return r;
    }
    if (t.kind == HttpBody::Image) {
        std::string why;
        // Decoded here on the worker thread, so no frame pays for it. A picture that fails to
        // decode counts as a network error, though status keeps the server's answer.
        r.image = DecodeImage(t.body, limits.maxImageSide, why);
        if (!r.image) {
            r.networkError = true;
            r.error = why;
            return r;
        }
    }
    if (t.kind != HttpBody::Discard) r.text = std::move(t.body);
    return r;
}

}  // namespace

HttpWorker::HttpWorker(HttpLimits limits, std::string caFile, HttpTimeouts timeouts)
    : m_shared(std::make_shared<Shared>()) {
    std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_shared->limits = limits;
    m_shared->caFile = std::move(caFile);
    m_shared->timeouts = timeouts;
    m_shared->multi = curl_multi_init();
    // Started last, once the fields it reads are set. limits is not written again, which is why
    // Run reads it without the lock.
    if (m_shared->multi) m_thread = std::thread(&HttpWorker::Run, m_shared);
}

HttpWorker::~HttpWorker() {
    // No thread was started if the multi handle could not be made.
    if (!m_thread.joinable()) return;
    std::unique_lock lock(m_shared->mutex);
    m_shared->stop = true;
    m_shared->Wake();
    // Removing transfers is quick; only a lookup stuck in the resolver could hold the thread.
    bool over = m_shared->ended.wait_for(lock, std::chrono::milliseconds(50),
                                         [&] { return m_shared->over; });
    lock.unlock();
    if (over)
        m_thread.join();
    else
        m_thread.detach();
}

void HttpWorker::Submit(Job job) {
    std::lock_guard lock(m_shared->mutex);
    // libcurl would take a bare "script.php" for a host name and look it up: an address with
    // no http or https scheme (a service root that is not set) fails at once instead.
    const bool absolute = StartsWithNoCase(job.request.url, "http://") ||
                          StartsWithNoCase(job.request.url, "https://");
    if (!m_shared->multi || !absolute) {
        HttpResult r;
        r.networkError = true;
        r.error =
            m_shared->multi ? "not an http or https address" : "the HTTP client is not running";
        // Refusals go through the finished list too, so the caller gets its answer the same way as
        // for a real exchange.
        m_shared->finished.push_back(Done{job.id, std::move(r)});
        return;
    }
    m_shared->jobs.push_back(std::move(job));
    m_shared->Wake();
}

void HttpWorker::Cancel(std::uint64_t id) {
    std::lock_guard lock(m_shared->mutex);
    // Affects live transfers only: a result already in finished stays there until it is taken.
    m_shared->cancels.push_back(id);
    m_shared->Wake();
}

bool HttpWorker::WaitFinished(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(m_shared->mutex);
    return m_shared->arrived.wait_until(lock, until, [&] { return !m_shared->finished.empty(); });
}

std::vector<HttpWorker::Done> HttpWorker::TakeFinished() {
    std::vector<Done> out;
    std::lock_guard lock(m_shared->mutex);
    out.swap(m_shared->finished);
    return out;
}

void HttpWorker::SetCaFile(std::string path) {
    std::lock_guard lock(m_shared->mutex);
    m_shared->caFile = std::move(path);
}

void HttpWorker::SetTimeouts(HttpTimeouts timeouts) {
    std::lock_guard lock(m_shared->mutex);
    m_shared->timeouts = timeouts;
}

// Takes the pointer by value, which keeps Shared alive after a detach.
void HttpWorker::Run(std::shared_ptr<Shared> s) {
    CURLM* multi = s->multi;
    // Owned by this thread alone. Ids must be unique among live transfers, since overwriting an
    // entry would free an easy handle still in the multi handle.
    std::map<std::uint64_t, std::unique_ptr<Transfer>> live;
    auto post = [&](std::uint64_t id, HttpResult r) {
        std::lock_guard lock(s->mutex);
        s->finished.push_back(Done{id, std::move(r)});
        s->arrived.notify_all();
    };
    auto drop = [&](std::uint64_t id) {
        auto it = live.find(id);
        if (it == live.end()) return;
        curl_multi_remove_handle(multi, it->second->easy);
        live.erase(it);
    };
    for (;;) {
        std::vector<Job> jobs;
        std::vector<std::uint64_t> cancels;
        std::string caFile;
        HttpTimeouts timeouts;
        {
            std::lock_guard lock(s->mutex);
            // Jobs still queued at a stop are abandoned without a result.
            if (s->stop) break;
            jobs.swap(s->jobs);
            cancels.swap(s->cancels);
            caFile = s->caFile;
            timeouts = s->timeouts;
        }
        for (std::uint64_t id : cancels) drop(id);
        for (Job& job : jobs) {
            std::unique_ptr<Transfer> t = Start(job, s->limits, caFile, timeouts);
            if (!t->easy || curl_multi_add_handle(multi, t->easy) != CURLM_OK) {
                // The Transfer was never added to the multi handle, so it can simply be freed at
                // the end of this pass.
                post(job.id, Finish(*t, CURLE_FAILED_INIT, s->limits));
                continue;
            }
            live[job.id] = std::move(t);
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
            if (!t) continue;
            // Copied out first, because msg is no longer valid once its handle is removed.
            CURLcode code = msg->data.result;
            std::uint64_t id = t->id;
            curl_multi_remove_handle(multi, t->easy);
            // Finish runs before post takes the mutex, so a slow decode does not block the main
            // thread.
            post(id, Finish(*t, code, s->limits));
            live.erase(id);
        }
        // Sleeps until there is socket activity, a curl timer is due or Wake is called, and for
        // one second at most.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Teardown order: handles leave the multi handle, then they are freed, then the multi handle
    // itself goes.
    for (auto& [id, t] : live) curl_multi_remove_handle(multi, t->easy);
    live.clear();
    ReleaseDecoderThreadState();
    std::lock_guard lock(s->mutex);
    if (s->multi) curl_multi_cleanup(s->multi);
    s->multi = nullptr;
    s->over = true;
    s->ended.notify_all();
}

}  // namespace engine
