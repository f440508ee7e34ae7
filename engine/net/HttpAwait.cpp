/*
 * Lets a routine co_await an HTTP request. The Http functions only fill in a request;
 * await_suspend sends it through the current engine's HttpClient, whose callback stores the result
 * and sets m_done, the flag Arrived reports for the waiting routine.
 */
#include "engine/net/HttpAwait.h"

#include "engine/core/Engine.h"
#include "engine/net/HttpClient.h"

namespace engine {

HttpAwait::HttpAwait(HttpAwait&& o) noexcept
    : m_request(std::move(o.m_request)),
      m_result(std::move(o.m_result)),
      m_done(o.m_done),
      m_id(o.m_id),
      m_client(o.m_client),
      m_clientLife(std::move(o.m_clientLife)) {
    o.m_id = 0;  // only an unsent request moves: a sent one is pinned in the routine's frame
}

// m_id is 0 until the request is sent. The life token is checked first because m_client is a bare
// pointer; cancelling drops the callback, which would otherwise write into a destroyed object.
HttpAwait::~HttpAwait() {
    if (m_id && !m_done && !m_clientLife.expired()) m_client->Cancel(m_id);
}

void HttpAwait::await_suspend(Routine::Handle h) {
    m_client = &HttpClient::Of(Engine::Current());
    m_clientLife = m_client->LifeToken();
    // The callback writes through `this`, so the object must not move once sent.
    m_id = m_client->Send(std::move(m_request), [this](HttpResult& r) {
        m_result = std::move(r);
        m_done = true;
    });
    detail::SuspendUntil(*h.promise().task, h, this, &HttpAwait::Arrived);
}

HttpAwait HttpGet(std::string url, std::size_t maxBodyBytes) {
    return HttpAwait(HttpRequest{.url = std::move(url), .maxBodyBytes = maxBodyBytes});
}

HttpAwait HttpGetHead(std::string url, std::size_t keptBytes) {
    return HttpAwait(
        HttpRequest{.url = std::move(url), .maxBodyBytes = keptBytes, .keepHead = true});
}

HttpAwait HttpPostForm(std::string url, FormFields form) {
    return HttpAwait(
        HttpRequest{HttpMethod::PostForm, HttpBody::Text, std::move(url), std::move(form)});
}

HttpAwait HttpGetImage(std::string url) {
    return HttpAwait(HttpRequest{HttpMethod::Get, HttpBody::Image, std::move(url), {}});
}

HttpAwait HttpGetDiscard(std::string url) {
    return HttpAwait(HttpRequest{HttpMethod::Get, HttpBody::Discard, std::move(url), {}});
}

}  // namespace engine
