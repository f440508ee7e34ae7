/*
 * Runs the HTTP client against real loopback sockets and checks what a caller reads back. Most
 * tests follow one path: a local server gets a prepared reply, a host object starts the Ask
 * routine, frames are stepped until that routine resumes, and the result it stored in an Outcome
 * is compared. Waiting is done by stepping frames, since the routine resumes as the engine runs.
 * Reply callbacks run on the server's own threads, so a flag they share with the test is atomic.
 * The table tests build a fresh server and host for each case and destroy both before the next.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "LoopbackServer.h"
#include "NetFixture.h"
#include "engine/core/GameObject.h"
#include "engine/net/HttpAwait.h"
#include "engine/render/Texture.h"

using namespace engine;

namespace {
// The reply of a routine that awaited one request; arrived stays false until it resumes.
struct Outcome {
    bool arrived = false;
    std::int64_t frame = -1;
    HttpResult result;
};

// The request is taken by value, so the coroutine's frame owns it while suspended. The Outcome is
// only referenced: it has to outlive the routine, or the routine has to be stopped first.
Routine Ask(HttpAwait request, Outcome& out) {
    out.result = co_await std::move(request);
    // Reached only when the await resumes, so a test that finds arrived still false knows that no
    // completion came through.
    out.arrived = true;
    out.frame = Engine::Current().frameCount();
}

std::string Big(std::size_t n) {
    return std::string(n, 'x');
}
}  // namespace

class Http : public NetWorld {};

// What a broken or odd service sends, and what the caller then reads.
TEST_F(Http, OutcomeOfEachKindOfReply) {
    struct Case {
        const char* what;
        std::string reply;
        bool networkError, httpError;
        long status;
        std::string text;   // when not a network error
        std::string error;  // part of the description, when one is expected
    };
    const std::string html = "<!DOCTYPE html><html><body>Service unavailable</body></html>";
    // The cap is 8 MiB, 8388608 bytes: 20u << 20 is 20971520 and must be refused, while (8u << 20)
    // - 1 is 8388607 and must arrive whole. The big body is sent both ways because only the first
    // announces its size in the head; the chunked one shows it only as the bytes come in.
    const std::vector<Case> cases = {
        {"plain season", LoopbackServer::Response(200, "OK", "1"), false, false, 200, "1", ""},
        {"season with a trailing line break", LoopbackServer::Response(200, "OK", "1\n"), false,
         false, 200, "1\n", ""},
        {"error page with status 200", LoopbackServer::Response(200, "OK", html, "text/html"),
         false, false, 200, html, ""},
        {"empty body", LoopbackServer::Response(200, "OK", ""), false, false, 200, "", ""},
        {"accented text", LoopbackServer::Response(200, "OK", "Créditos: Añil\r\n"), false, false,
         200, "Créditos: Añil\r\n", ""},
        {"404 with a body", LoopbackServer::Response(404, "Not Found", "no such script"), false,
         true, 404, "no such script", "HTTP/1.1 404 Not Found"},
        {"500", LoopbackServer::Response(500, "Internal Server Error", ""), false, true, 500, "",
         "HTTP/1.1 500 Internal Server Error"},
        {"20 MB with its length", LoopbackServer::Response(200, "OK", Big(20u << 20)), true, false,
         200, "", "larger than 8 MiB"},
        {"20 MB in chunks", LoopbackServer::Chunked(Big(20u << 20)), true, false, 200, "",
         "larger than 8 MiB"},
        {"just under the cap", LoopbackServer::Chunked(Big((8u << 20) - 1)), false, false, 200,
         Big((8u << 20) - 1), ""},
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten.", true, false, 200,
         "", "Transferred a partial file"},
        {"not HTTP", "SSH-2.0-OpenSSH_9.2\r\n", true, false, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The callback reads c from the server's threads. The server lives inside the loop, so its
        // destructor joins them before the loop moves on to the next case.
        LoopbackServer server([&](const std::string&) { return c.reply; });
        Host* host = MakeHost();
        Outcome out;
        host->StartRoutine(Ask(HttpGet(server.Url("get_current_season.php")), out));
        ASSERT_TRUE(FramesUntil([&] { return out.arrived; }));
        const HttpResult& r = out.result;
        EXPECT_EQ(r.networkError, c.networkError) << r.error;
        EXPECT_EQ(r.httpError, c.httpError) << r.error;
        // An HTTP error counts as not answered, even though its status and body can be read, as in
        // the 404 case.
        EXPECT_EQ(r.answered(), !c.networkError && !c.httpError);
        // After a network error neither status nor text is compared, so the values for them in
        // such rows have no effect.
        if (!c.networkError) {
            EXPECT_EQ(r.status, c.status);
            // Compared with == inside EXPECT_TRUE, because EXPECT_EQ would print both bodies on a
            // mismatch, and these can be 8 MiB long.
            EXPECT_TRUE(r.text == c.text) << "body differs, " << r.text.size() << " bytes";
        }
        if (!c.error.empty()) {
            EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        }
        // Both kinds of failure must carry a description, also where the table fixes no wording,
        // as for the reply that is not HTTP.
        if (c.networkError || c.httpError) {
            EXPECT_FALSE(r.error.empty());
        }
        Destroy(&host->gameObject());
    }
}

// A request may take less than the client's cap: beyond it the reply is refused, or with
// keepHead cut and the transfer ended, whether its length was announced or not.
TEST_F(Http, ARequestBoundsItsOwnBody) {
    struct Case {
        const char* what;
        std::string reply;
        HttpRequest request;
        bool networkError, httpError, cut;
        std::string text;   // when not a network error
        std::string error;  // part of the description, when one is expected
    };
    // The url stays empty here, since the port is known only once the case's server runs. The loop
    // fills it in on a copy, as the cases are const.
    const auto get = [](std::size_t max, bool head = false) {
        return HttpRequest{.maxBodyBytes = max, .keepHead = head};
    };
    // The bound is inclusive: 1000 bytes pass a limit of 1000 and 1001 do not. In chunks of 512
    // the limit is crossed by the second one, at 1024. With keepHead the first 1000 bytes of "abc"
    // and 5000 fillers are "abc" and 997 fillers. A bound of 20 MiB does not lift the client's
    // own, so 9 MiB is refused with the 8 MiB message. The error page shows that cut and httpError
    // can be set together.
    const std::vector<Case> cases = {
        {"at the bound", LoopbackServer::Response(200, "OK", Big(1000)), get(1000), false, false,
         false, Big(1000), ""},
        {"one past the bound with its length", LoopbackServer::Response(200, "OK", Big(1001)),
         get(1000), true, false, false, "", "larger than 1000 bytes"},
        {"past the bound in chunks", LoopbackServer::Chunked(Big(3000), 512), get(1000), true,
         false, false, "", "larger than 1000 bytes"},
        {"a bound in KiB", LoopbackServer::Response(200, "OK", Big(300u << 10)), get(256u << 10),
         true, false, false, "", "larger than 256 KiB"},
        {"a bound past the client's", LoopbackServer::Response(200, "OK", Big(9u << 20)),
         get(20u << 20), true, false, false, "", "larger than 8 MiB"},
        {"the head of a long text", LoopbackServer::Response(200, "OK", "abc" + Big(5000)),
         get(1000, true), false, false, true, "abc" + Big(997), ""},
        {"the head of 20 MB in chunks", LoopbackServer::Chunked("abc" + Big(20u << 20)),
         get(1000, true), false, false, true, "abc" + Big(997), ""},
        {"a head that is the whole text", LoopbackServer::Response(200, "OK", Big(1000)),
         get(1000, true), false, false, false, Big(1000), ""},
        {"the head of an error page", LoopbackServer::Response(404, "Not Found", Big(5000)),
         get(10, true), false, true, true, Big(10), "404 Not Found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackServer server([&](const std::string&) { return c.reply; });
        Host* host = MakeHost();
        Outcome out;
        HttpRequest request = c.request;
        request.url = server.Url("get_credits.php");
        host->StartRoutine(Ask(HttpAwait(std::move(request)), out));
        ASSERT_TRUE(FramesUntil([&] { return out.arrived; }));
        const HttpResult& r = out.result;
        EXPECT_EQ(r.networkError, c.networkError) << r.error;
        EXPECT_EQ(r.httpError, c.httpError) << r.error;
        if (!c.networkError) {
            // A shortened body is no error in itself: cut is the only sign of it, and it stays
            // false when the text just fits.
            EXPECT_EQ(r.cut, c.cut);
            EXPECT_TRUE(r.text == c.text) << "body differs, " << r.text.size() << " bytes";
        }
        if (!c.error.empty()) {
            EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        }
        Destroy(&host->gameObject());
    }
}

// A body of announced length is taken into room of its size: near the cap, doubling would
// hold twice the body.
TEST_F(Http, ABodyOfKnownLengthTakesNoSpareRoom) {
    // This is 8388607 bytes, one below the client's cap, so the body is accepted and is as large
    // as a text reply can be without touching the limit.
    const std::size_t size = (8u << 20) - 1;
    LoopbackServer server(
        [&](const std::string&) { return LoopbackServer::Response(200, "OK", Big(size)); });
    Host* host = MakeHost();
    Outcome out;
    host->StartRoutine(Ask(HttpGet(server.Url("get_credits.php")), out));
    ASSERT_TRUE(FramesUntil([&] { return out.arrived; }));
    ASSERT_TRUE(out.result.answered()) << out.result.error;
    EXPECT_EQ(out.result.text.size(), size);
    // Capacity is the memory the string really holds, so size alone would not show spare room. It
    // must stay below 8388607 + 4096 = 8392703 bytes.
    EXPECT_LT(out.result.text.capacity(), size + 4096);
}

TEST_F(Http, RefusedConnectionIsANetworkError) {
    Host* host = MakeHost();
    Outcome out;
    // ClosedPort returns a port that was bound and released without ever listening, so the local
    // system turns the connect down at once and no time limit comes into play.
    std::string url = "http://127.0.0.1:" + std::to_string(LoopbackServer::ClosedPort()) + "/";
    host->StartRoutine(Ask(HttpGet(url + "get_ranking.php"), out));
    ASSERT_TRUE(FramesUntil([&] { return out.arrived; }));
    EXPECT_TRUE(out.result.networkError);
    EXPECT_FALSE(out.result.httpError);
    EXPECT_NE(out.result.error.find("Couldn't connect"), std::string::npos) << out.result.error;
}

// Every exchange ends within its limits as a network error, whichever way the service fails
// to answer; a reply that is slow but within them still arrives.
TEST_F(Http, TimeLimitsEndEveryWaitAsANetworkError) {
    using namespace std::chrono_literals;
    // Unreachable is a host whose queue of pending connections is full, Silent a server that reads
    // the request and sends nothing, Served one that replies after the delay, whole or in pieces.
    enum Kind { Unreachable, Silent, Served };
    struct Case {
        const char* what;
        Kind host;
        std::size_t pieceBytes;  // 0: the reply at once
        std::chrono::milliseconds pause;
        std::chrono::milliseconds delay;  // before the server answers
        bool answered;
        double notBefore;  // seconds; a limit that fires early is a fault too
    };
    // Connect 0.3 s, stalled 2 s, all in all 4 s: wide enough apart that a loaded machine
    // cannot turn one case into another.
    const std::string reply = LoopbackServer::Response(200, "OK", Big(4000));
    // Each row is aimed at one limit. A pause of 2500 ms between single bytes exceeds the 2 s
    // stall limit. Pieces of 40 bytes every 50 ms never stall that long, but 4000 bytes of body
    // alone need 100 pieces, about 5 s, which passes the total of 4 s. A delay of 800 ms is longer
    // than the connect limit of 0.3 s, yet must succeed, because the connection is already made by
    // then.
    const std::vector<Case> cases = {
        {"the connection is never taken up", Unreachable, 0, 0ms, 0ms, false, 0.25},
        {"accepted and never answered", Silent, 0, 0ms, 0ms, false, 1.9},
        {"a byte now and then", Served, 1, 2500ms, 0ms, false, 1.9},
        {"a steady trickle for too long", Served, 40, 50ms, 0ms, false, 3.9},
        {"slower than the connect limit, within the rest", Served, 0, 0ms, 800ms, true, 0.7},
    };
    client().SetTimeouts({0.3, 2, 4});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared outside the branches, so that whichever one the case fills in lives until its
        // request has ended, and goes with the iteration.
        std::optional<UnreachableHost> gone;
        std::optional<LoopbackServer> server;
        std::string url;
        if (c.host == Unreachable) {
            gone.emplace();
            url = gone->Url("get_ranking.php");
        } else {
            // The return type is spelled out because the two returns differ: nullopt for silence
            // and a string for a reply, which a lambda could not deduce to one type.
            server.emplace([&](const std::string&) -> std::optional<std::string> {
                if (c.host == Silent) return std::nullopt;
                std::this_thread::sleep_for(c.delay);
                return reply;
            });
            // Set before the request goes out, since the server reads the piece size and the pause
            // while it is sending.
            if (c.pieceBytes) server->Trickle(c.pieceBytes, c.pause);
            url = server->Url("get_ranking.php");
        }
        Host* host = MakeHost();
        Outcome out;
        const auto start = std::chrono::steady_clock::now();
        host->StartRoutine(Ask(HttpGet(url), out));
        // The bound only stops a broken test: a missing limit would wait for ever.
        ASSERT_TRUE(FramesUntil([&] { return out.arrived; }, 15));
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The lower bounds sit 0.05 to 0.1 s under the limit or delay they belong to. Without
        // them, a request failing at once for some other reason could pass for a timeout.
        EXPECT_GE(took, c.notBefore);
        EXPECT_EQ(out.result.answered(), c.answered) << out.result.error;
        if (c.answered) {
            EXPECT_EQ(out.result.text, Big(4000));
        } else {
            EXPECT_TRUE(out.result.networkError);
            EXPECT_NE(out.result.error.find("Timeout"), std::string::npos) << out.result.error;
        }
        Destroy(&host->gameObject());
    }
}

// A service root that is not set leaves a bare script name: it fails at once, in the next
// frame, and is never looked up as a host name.
TEST_F(Http, AnAddressWithNoHttpSchemeFailsAtOnce) {
    for (const char* url : {"get_credits.php", "ftp://127.0.0.1/x", "file:///etc/passwd"}) {
        SCOPED_TRACE(url);
        Host* host = MakeHost();
        Outcome out;
        host->StartRoutine(Ask(HttpGet(url), out));
        // A fixed two frames instead of a wait for arrival: a failure that first needed a lookup
        // or a connection could come too late for the next check.
        Frames(2);
        ASSERT_TRUE(out.arrived);
        EXPECT_TRUE(out.result.networkError);
        EXPECT_EQ(out.result.error, "not an http or https address");
    }
}

// The form goes as the caller built it: fields in order, values percent-encoded so that
// Base64's '+', '/' and '=' and any UTF-8 arrive unchanged.
TEST_F(Http, PostSendsTheFormInOrderAndEncoded) {
    LoopbackServer server(
        [](const std::string&) { return LoopbackServer::Response(200, "OK", "success"); });
    Host* host = MakeHost();
    Outcome out;
    // The values hold the characters that would break a form if sent raw: '+', '/', '=', a space,
    // '&' and letters outside ASCII. The last one is empty, and its field must still be sent.
    FormFields form = {{"score", "ab+c/d=="}, {"playerTag", "Café Ñu&x=1"}, {"phrase", ""}};
    host->StartRoutine(Ask(HttpPostForm(server.Url("set_score.php"), form), out));
    ASSERT_TRUE(FramesUntil([&] { return out.arrived; }));
    EXPECT_TRUE(out.result.answered());
    EXPECT_EQ(out.result.text, "success");
    ASSERT_EQ(server.requests().size(), 1u);
    // Copied out on purpose: requests() returns its list by value, and a reference into that
    // temporary would dangle after this line.
    const std::string req = server.requests()[0];
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix.
    EXPECT_EQ(req.rfind("POST /set_score.php HTTP/1.1\r\n", 0), 0u) << req;
    EXPECT_NE(req.find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"),
              std::string::npos);
    // The 4 skips the blank line that ends the head. The body is complete, because the server
    // records a request only after its announced length has come in.
    const std::string body = req.substr(req.find("\r\n\r\n") + 4);
    // '+' turns into %2B, '/' into %2F and each '=' into %3D. The '&' inside the tag becomes %26
    // and so cannot start a new field, a space is %20 and not '+', and the empty phrase keeps its
    // name and its '='.
    EXPECT_EQ(body, "score=ab%2Bc%2Fd%3D%3D&playerTag=Caf%C3%A9%20%C3%91u%26x%3D1&phrase=");
}

TEST_F(Http, PercentEncodingKeepsOnlyTheUnreservedCharacters) {
    EXPECT_EQ(PercentEncode("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(PercentEncode("a b+c/d=e?f&g#h%"), "a%20b%2Bc%2Fd%3De%3Ff%26g%23h%25");
    EXPECT_EQ(PercentEncode("2026-12-24 12:33:41"), "2026-12-24%2012%3A33%3A41");
    // Encoding goes byte by byte: this letter is C3 A9 in UTF-8 and gives two escapes, with
    // upper-case hex digits.
    EXPECT_EQ(PercentEncode("é"), "%C3%A9");
    EXPECT_EQ(FormEncode({}), "");
    // The fields are not sorted: b stays in front of a, as given.
    EXPECT_EQ(FormEncode({{"b", "1"}, {"a", "2"}}), "b=1&a=2");
}

// A service that accepts and never answers: no completion, the frames go on, and quitting
// does not wait for it.
TEST_F(Http, ASilentServiceNeverHoldsAFrameNorTheQuit) {
    // With nullopt the server keeps the connection open and sends nothing until it is destroyed.
    LoopbackServer server([](const std::string&) { return std::nullopt; });
    Host* host = MakeHost();
    Outcome out;
    host->StartRoutine(Ask(HttpGet(server.Url("get_current_season.php")), out));
    // Waits until the server has read the whole request, so that the half second below is spent
    // waiting for a reply and not still connecting.
    ASSERT_TRUE(FramesUntil([&] { return server.accepted() == 1 && !server.requests().empty(); }));
    // A frame that waited on the socket would never return: any frames at all prove it.
    const auto before = eng->frameCount();
    FramesFor(0.5);
    EXPECT_FALSE(out.arrived);
    EXPECT_EQ(client().inFlight(), 1u);
    EXPECT_GE(eng->frameCount() - before, 10);

    eng->Quit();
    eng->StepFrames(1);
    ASSERT_TRUE(eng->stopped());
    const auto quit = std::chrono::steady_clock::now();
    // Destroys the engine with the request still open. The server is alive until the end of the
    // test and goes on holding the connection, so the close cannot be helped along by a hang-up
    // from the other side.
    eng.reset();
    const double closing =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - quit).count();
    // The bound is loose for a shared machine; bench/ times the close itself.
    EXPECT_LT(closing, 1.0);
    EXPECT_FALSE(out.arrived);
}

// Lets a held reply go when the test leaves early (a failed assertion), before the server
// waits for its threads: a test that fails never hangs.
struct ReleaseOnExit {
    // Held by reference: the flag has to be declared before this object so that it still exists
    // when the destructor sets it.
    std::atomic<bool>& flag;
    ~ReleaseOnExit() { flag = true; }
};

// A routine stopped while its request is out: the request is dropped and its completion
// never reaches the routine's (freed) frame. ASan watches these.
TEST_F(Http, AStoppedRoutineDropsItsRequest) {
    // Disable switches off the component, Deactivate its whole object, DestroyObject removes the
    // object, and StopHandle ends just this one routine while its host stays active.
    enum Stop { Disable, Deactivate, DestroyObject, StopHandle };
    for (Stop how : {Disable, Deactivate, DestroyObject, StopHandle}) {
        SCOPED_TRACE(static_cast<int>(how));
        std::atomic<bool> release{false};
        LoopbackServer server([&](const std::string&) {
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return std::optional(LoopbackServer::Response(200, "OK", "1"));
        });
        // Declared after the server, because locals are destroyed in reverse order: the flag is
        // set first, and the server's destructor can then join the worker that loops on it.
        ReleaseOnExit letGo{release};
        Host* host = MakeHost();
        auto out = std::make_unique<Outcome>();
        RoutineHandle h = host->StartRoutine(Ask(HttpGet(server.Url("x")), *out));
        // The request must have reached the server before the routine is stopped; otherwise the
        // case would test a request that never went out.
        ASSERT_TRUE(FramesUntil([&] { return !server.requests().empty(); }));
        switch (how) {
            case Disable:
                host->SetEnabled(false);
                break;
            case Deactivate:
                host->gameObject().SetActive(false);
                break;
            case DestroyObject:
                Destroy(&host->gameObject());
                break;
            case StopHandle:
                host->StopRoutine(h);
                break;
        }
        // One frame is all the client gets to drop the request, whichever way the routine was
        // stopped.
        Frames(1);
        EXPECT_EQ(client().inFlight(), 0u);
        // Only now may the server answer. The 0.2 s of frames that follow give the late reply time
        // to reach a client that no longer wants it.
        release = true;
        FramesFor(0.2);
        // The Outcome is separate from the host, so it can be read even when the host has been
        // destroyed.
        EXPECT_FALSE(out->arrived);
        // In the DestroyObject case the host is already gone, and its pointer must not be used
        // again.
        if (how != DestroyObject) Destroy(&host->gameObject());
        Frames(1);
    }
}

TEST_F(Http, SeveralRequestsAtOnceEachResumeTheirOwnRoutine) {
    LoopbackServer server([](const std::string& req) {
        // Cuts the path out of the request line: in "GET /r3 HTTP/1.1" it starts at 4 and the next
        // space is at 7, so three characters are taken, "/r3". Sent back as the body, it tells
        // which request a reply belongs to.
        std::string path = req.substr(4, req.find(' ', 4) - 4);
        return std::optional(LoopbackServer::Response(200, "OK", path));
    });
    Host* host = MakeHost();
    // Sized before the routines start and not grown afterwards: each routine holds a reference to
    // its element, which a reallocation would leave dangling.
    std::vector<Outcome> outs(5);
    for (int i = 0; i < 5; ++i)
        host->StartRoutine(Ask(HttpGet(server.Url("r" + std::to_string(i))), outs[i]));
    // No frame has been stepped yet, so this holds only if StartRoutine runs each routine up to
    // its await and the request is sent from there.
    EXPECT_EQ(client().inFlight(), 5u);
    ASSERT_TRUE(FramesUntil([&] {
        for (auto& o : outs)
            if (!o.arrived) return false;
        return true;
    }));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(outs[i].result.text, "/r" + std::to_string(i));
}

// Requests that must outlive the screen that asked run on the client's persistent owner,
// or as a callback; a callback bound to an owner is dropped with it.
TEST_F(Http, PersistentOwnerAndCallbacks) {
    eng->RegisterScene("Other", [](Engine& e) { e.CreateObject("scenery"); });
    std::atomic<bool> release{false};
    LoopbackServer server([&](const std::string&) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::optional(LoopbackServer::Response(200, "OK", "kept"));
    });
    ReleaseOnExit letGo{release};
    Outcome kept;
    // Three requests are held back by the server across the scene change: a routine on the
    // persistent owner, a callback without an owner, and a callback bound to the screen.
    client().PersistentOwner().StartRoutine(Ask(HttpGet(server.Url("a")), kept));
    std::string plain, owned;
    client().Send(HttpRequest{HttpMethod::Get, HttpBody::Text, server.Url("b"), {}},
                  [&](HttpResult& r) { plain = r.text; });
    Host* screen = MakeHost("screen");
    client().Send(HttpRequest{HttpMethod::Get, HttpBody::Text, server.Url("c"), {}}, screen,
                  [&](HttpResult& r) { owned = r.text; });
    // All three must be out before the scene changes, so that the change meets requests under way
    // and not ones still to be sent.
    ASSERT_TRUE(FramesUntil([&] { return server.requests().size() == 3; }));
    eng->LoadSceneImmediate("Other");  // the screen goes, the persistent owner stays
    EXPECT_EQ(eng->Find("screen"), nullptr);
    EXPECT_NE(eng->Find("HttpRequests"), nullptr);
    release = true;
    ASSERT_TRUE(FramesUntil([&] { return kept.arrived && !plain.empty(); }));
    EXPECT_EQ(kept.result.text, "kept");
    EXPECT_EQ(plain, "kept");
    // Nothing announces a dropped callback, so once the other two replies are in, a further 0.1 s
    // gives this one the chance to arrive by mistake.
    FramesFor(0.1);
    EXPECT_EQ(owned, "");
    // Repeated calls must return the same owner and not create another one.
    EXPECT_EQ(&client().PersistentOwner(), &client().PersistentOwner());
}

TEST_F(Http, DiscardedBodyStillReportsTheOutcome) {
    LoopbackServer server(
        [](const std::string&) { return LoopbackServer::Response(200, "OK", "success"); });
    Host* host = MakeHost();
    Outcome out;
    host->StartRoutine(Ask(HttpGetDiscard(server.Url("TBX_sendVibration.php?duration=0.5")), out));
    ASSERT_TRUE(FramesUntil([&] { return out.arrived; }));
    EXPECT_TRUE(out.result.answered());
    // The server did send "success": the body is thrown away, while the outcome still counts as
    // answered.
    EXPECT_EQ(out.result.text, "");
    EXPECT_EQ(server.requests()[0].rfind("GET /TBX_sendVibration.php?duration=0.5 HTTP/1.1", 0),
              0u);
}

// ---------------------------------------------------------------- images

namespace {
// Draws a gradient, saves it through a temporary file and returns the file's bytes. Width and
// height must be at least 2, since the gradient divides by w - 1 and h - 1. Any type but "png" is
// saved as JPEG.
std::string Encode(const char* type, int w, int h) {
    // SDL's RGBA32 means the bytes R, G, B, A in this order in memory on any machine, which the
    // writes through p[0] to p[3] rely on.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    auto* px = static_cast<Uint8*>(s->pixels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows are stepped by pitch, the surface's row length in bytes, which may be more than
            // w * 4.
            Uint8* p = px + y * s->pitch + x * 4;
            p[0] = static_cast<Uint8>(x * 255 / (w - 1));
            p[1] = static_cast<Uint8>(y * 255 / (h - 1));
            p[2] = 128;
            p[3] = 255;
        }
    // The process id in the name keeps test processes that run side by side from overwriting each
    // other's file.
    auto path = std::filesystem::temp_directory_path() /
                ("tsubaro-img-" + std::to_string(::getpid()) + "." + type);
    int rc = std::string(type) == "png" ? IMG_SavePNG(s, path.c_str())
                                        : IMG_SaveJPG(s, path.c_str(), 95);
    SDL_FreeSurface(s);
    EXPECT_EQ(rc, 0) << IMG_GetError();
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::filesystem::remove(path);
    return bytes.str();
}

// Gives a real 4 by 4 PNG a false size in its header. The pixel data and the header's checksum
// stay as they were, so the file could not be decoded at the claimed size.
std::string PngClaiming(std::uint32_t w, std::uint32_t h) {
    std::string png = Encode("png", 4, 4);
    for (int i = 0; i < 4; ++i) {
        // In a PNG the width is at byte 16 and the height at byte 20, after the 8-byte signature
        // and the length and type of the first chunk, both with the highest byte first. 5000 is
        // 0x1388 and is written as 00 00 13 88.
        png[16 + i] = static_cast<char>(w >> (24 - 8 * i));
        png[20 + i] = static_cast<char>(h >> (24 - 8 * i));
    }
    return png;
}
}  // namespace

TEST_F(Http, ImagesDecodeIntoTexturesWithinTheirCap) {
    struct Case {
        const char* what;
        std::string reply;
        bool networkError, httpError;
        // A width of 0 marks a case in which no image may come back.
        int width, height;
        std::string error;
    };
    // The false sizes must be reported as too large and not as undecodable, so the size has to be
    // checked before decoding. 0xFFFFFFFF would be -1 in a signed 32-bit integer and must still
    // count as too high. The 60 bytes of the truncated file include the whole 33 bytes of
    // signature and header, so its size is fine and only the decoding fails.
    const std::vector<Case> cases = {
        {"png", LoopbackServer::Response(200, "OK", Encode("png", 64, 32), "image/png"), false,
         false, 64, 32, ""},
        {"jpeg", LoopbackServer::Response(200, "OK", Encode("jpg", 40, 30), "image/jpeg"), false,
         false, 40, 30, ""},
        {"html instead", LoopbackServer::Response(200, "OK", "<html></html>", "text/html"), true,
         false, 0, 0, "not a PNG or JPEG"},
        {"claims 5000 pixels wide", LoopbackServer::Response(200, "OK", PngClaiming(5000, 4)), true,
         false, 0, 0, "more than 4096 pixels"},
        {"claims 2^32 - 1 high", LoopbackServer::Response(200, "OK", PngClaiming(4, 0xFFFFFFFF)),
         true, false, 0, 0, "more than 4096 pixels"},
        {"truncated png", LoopbackServer::Response(200, "OK", Encode("png", 64, 32).substr(0, 60)),
         true, false, 0, 0, "does not decode"},
        {"404", LoopbackServer::Response(404, "Not Found", "gone"), false, true, 0, 0, "404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackServer server([&](const std::string&) { return c.reply; });
        Host* host = MakeHost();
        Outcome out;
        host->StartRoutine(Ask(HttpGetImage(server.Url("season_top_image.jpg")), out));
        ASSERT_TRUE(FramesUntil([&] { return out.arrived; }));
        const HttpResult& r = out.result;
        EXPECT_EQ(r.networkError, c.networkError) << r.error;
        EXPECT_EQ(r.httpError, c.httpError) << r.error;
        if (!c.error.empty()) {
            EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        }
        if (c.width) {
            // An assertion and not an expectation, because the lines below use the pointer.
            ASSERT_NE(r.image, nullptr);
            EXPECT_EQ(r.image->width(), c.width);
            EXPECT_EQ(r.image->height(), c.height);
            // The gradient's corners: red grows to the right, green downwards.
            Color tl = r.image->GetPixel(0, 0), br = r.image->GetPixel(c.width - 1, c.height - 1);
            // The tolerance of 0.05 leaves room for the loss in JPEG. Blue was written as 128, and
            // 128 / 255 is about 0.502.
            EXPECT_NEAR(tl.r, 0, 0.05);
            EXPECT_NEAR(br.r, 1, 0.05);
            EXPECT_NEAR(br.g, 1, 0.05);
            EXPECT_NEAR(tl.b, 0.5, 0.05);
            EXPECT_EQ(tl.a, 1);
        } else {
            EXPECT_EQ(r.image, nullptr);
        }
        Destroy(&host->gameObject());
    }
}

// Redirects are followed, within HTTP and HTTPS; the reply read is the last one's.
TEST_F(Http, RedirectsAreFollowed) {
    // Declared before the redirecting server, whose callback asks it for its address, and so
    // destroyed after it.
    LoopbackServer target(
        [](const std::string&) { return LoopbackServer::Response(200, "OK", "moved here"); });
    LoopbackServer server([&](const std::string&) {
        // The Location names another port, so following it takes a second connection, to the other
        // server.
        return std::optional("HTTP/1.1 302 Found\r\nLocation: " + target.Url("season") +
                             "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    Host* host = MakeHost();
    Outcome out;
    host->StartRoutine(Ask(HttpGet(server.Url("get_current_season.php")), out));
    ASSERT_TRUE(FramesUntil([&] { return out.arrived; }));
    EXPECT_TRUE(out.result.answered()) << out.result.error;
    EXPECT_EQ(out.result.text, "moved here");
    EXPECT_EQ(target.requests().size(), 1u);
}
