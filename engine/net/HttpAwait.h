#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/net/HttpRequest.h"
#include "engine/routine/Routine.h"

namespace engine {

class HttpClient;

// A request awaited by a routine:  HttpResult r = co_await HttpGet(url);
// It is sent when the routine suspends on it and resumes the routine at the routine step of
// the frame its completion arrives. A routine stopped meanwhile (its owner disabled or
// destroyed) cancels the request, and its completion is dropped.
class HttpAwait {
public:
    explicit HttpAwait(HttpRequest request) : m_request(std::move(request)) {}
    HttpAwait(HttpAwait&& other) noexcept;
    HttpAwait(const HttpAwait&) = delete;
    HttpAwait& operator=(const HttpAwait&) = delete;
    HttpAwait& operator=(HttpAwait&&) = delete;
    ~HttpAwait();

    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    HttpResult await_resume() { return std::move(m_result); }

private:
    static bool Arrived(void* self) { return static_cast<HttpAwait*>(self)->m_done; }
    HttpRequest m_request;
    HttpResult m_result;
    bool m_done = false;
    std::uint64_t m_id = 0;
    HttpClient* m_client = nullptr;
    std::weak_ptr<char> m_clientLife;
};

// maxBodyBytes: a longer reply is a network error (0: the client's limit).
HttpAwait HttpGet(std::string url, std::size_t maxBodyBytes = 0);
// The first keptBytes of the reply at most; HttpResult::cut tells whether there was more.
HttpAwait HttpGetHead(std::string url, std::size_t keptBytes);
HttpAwait HttpPostForm(std::string url, FormFields form);
HttpAwait HttpGetImage(std::string url);
HttpAwait HttpGetDiscard(std::string url);

}  // namespace engine
