/*
 * Sends one blocking HTTP request at a time and hands back what came of it. The request methods
 * all end in Run, which sets up a fresh curl handle, lets two callbacks fill an Answer while the
 * transfer runs, then adds the status or the error. PathAsIs and From change settings that hold
 * for every later request; Run reads them without a lock, so make those calls before threads start
 * sending through the client.
 */
#pragma once

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "service/FormCodec.h"

namespace service_test {

// The callbacks write here as bytes arrive, so after a failed transfer the body and headers may
// hold a part of the reply while status stays 0.
struct Answer {
    long status = 0;  // 0: no answer at all
    std::string body;
    std::string contentType;
    std::string error;                                         // why there was no answer
    std::vector<std::pair<std::string, std::string>> headers;  // as received, names lower-cased

    // The first header of that name (lower case), empty when there is none.
    std::string Header(std::string_view name) const {
        for (const auto& [key, value] : headers) {
            if (key == name) return value;
        }
        // A header sent with an empty value looks the same as a missing one; search `headers` to
        // tell them apart.
        return {};
    }
};

// A plain libcurl client for the service's tests: one easy handle per call, nothing shared.
// A service that does not answer fails the test in seconds, naming the request: a connection
// within 5 s, no 5 s without a byte, the whole exchange within 20 s.
class LoopbackClient {
public:
    // `localAddress` binds the client's end, e.g. "127.0.0.2" to be another client on loopback.
    explicit LoopbackClient(std::string urlRoot, std::string caFile = {},
                            std::string localAddress = {})
        : m_root(std::move(urlRoot)),
          m_caFile(std::move(caFile)),
          m_local(std::move(localAddress)) {}

    // Sends paths as written, "/../" and "/./" included, as a hostile client would.
    LoopbackClient& PathAsIs() {
        // Without this libcurl resolves dot segments itself, and "/a/../b" would leave as "/b".
        m_pathAsIs = true;
        return *this;
    }

    // Connects from this local address (e.g. 127.0.0.2: another client on loopback).
    LoopbackClient& From(std::string address) {
        // The "host!" prefix makes libcurl read the rest as an address or host name, not as a
        // network interface's name.
        m_local = "host!" + std::move(address);
        return *this;
    }

    Answer Get(const std::string& scriptAndQuery,
               const std::vector<std::string>& extraHeaders = {}) const {
        return Run(scriptAndQuery, nullptr, {}, extraHeaders);
    }
    Answer Head(const std::string& scriptAndQuery) const {
        return Run(scriptAndQuery, nullptr, {}, {}, true);
    }

    // Fields in order, each value percent-encoded as a form value.
    Answer Post(const std::string& script,
                const std::vector<std::pair<std::string, std::string>>& fields) const {
        // {"a","1"}, {"b","2"} gives "a=1&b=2". A repeated name is sent repeatedly, in the order
        // given.
        std::string body;
        for (const auto& [name, value] : fields) {
            if (!body.empty()) body += '&';
            body += tsubaro::service::PercentEncode(name) + "=" +
                    tsubaro::service::PercentEncode(value);
        }
        return PostRaw(script, body);
    }

    Answer PostRaw(const std::string& script, const std::string& body,
                   const std::string& contentType = "application/x-www-form-urlencoded") const {
        return Run(script, &body, contentType);
    }

private:
    // libcurl may deliver a body in several pieces, so each is appended. Returning any other count
    // than was offered would abort the transfer.
    static size_t Collect(char* data, size_t size, size_t count, void* into) {
        static_cast<std::string*>(into)->append(data, size * count);
        return size * count;
    }
    static size_t CollectHeader(char* data, size_t size, size_t count, void* into) {
        const std::string_view line(data, size * count);
        const size_t colon = line.find(':');
        // The status line and the blank line that ends the headers normally have no colon and are
        // passed over. Only the first colon splits, so "Host: a:80" keeps "a:80".
        if (colon != std::string_view::npos) {
            std::string name(line.substr(0, colon));
            // tolower is undefined for negative values, which a plain char may hold.
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) {
                value.remove_suffix(1);
            }
            static_cast<Answer*>(into)->headers.emplace_back(std::move(name), value);
        }
        return size * count;
    }

    Answer Run(const std::string& path, const std::string* body, const std::string& contentType,
               const std::vector<std::string>& extraHeaders = {}, bool head = false) const {
        Answer answer;
        CURL* curl = curl_easy_init();
        // Nothing is put between the two: the root must end in "/" when paths are given without
        // one.
        const std::string url = m_root + path;
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &CollectHeader);
        // The callbacks cast these pointers back blindly: Collect expects the body string,
        // CollectHeader the whole Answer.
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer);
        if (m_pathAsIs) curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 5L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 5L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
        // Keeps libcurl from using signals for its timeouts, which matters when several threads
        // send at once.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        if (!m_caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, m_caFile.c_str());
        if (!m_local.empty()) curl_easy_setopt(curl, CURLOPT_INTERFACE, m_local.c_str());
        if (head) curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        curl_slist* headers = nullptr;
        for (const std::string& header : extraHeaders) {
            headers = curl_slist_append(headers, header.c_str());
        }
        if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        if (body) {
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            // libcurl keeps this pointer without copying, so the body must outlive the transfer.
            // The explicit size lets zero bytes through.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(body->size()));
            headers = curl_slist_append(headers, ("Content-Type: " + contentType).c_str());
            // Set again because the list was still null above when there were no extra headers.
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        }
        const CURLcode code = curl_easy_perform(curl);
        // A 403 or 503 also lands here: only a failed transfer gives another code.
        if (code == CURLE_OK) {
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
            char* type = nullptr;
            curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
            // The text belongs to the handle, so it is copied before the cleanup; it is null when
            // the reply names no type.
            if (type) answer.contentType = type;
        } else {
            answer.error = curl_easy_strerror(code);
        }
        // Other failures, such as a refused connection, are left to the caller through `error` and
        // status 0.
        if (code == CURLE_OPERATION_TIMEDOUT) {
            ADD_FAILURE() << (body ? "POST " : "GET ") << url
                          << ": no answer in time (connect 5 s, 5 s without a byte, 20 s in all)";
        }
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        return answer;
    }

    std::string m_root, m_caFile, m_local;
    bool m_pathAsIs = false;
};

}  // namespace service_test
