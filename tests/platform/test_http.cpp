/*
 * Checks two HTTP clients, the awaiting of a call inside a routine, and the device services. The
 * curl client talks over real sockets to a LoopbackServer in another thread, while the scripted
 * client is answered by the test itself. With both, Send hands back a shared HttpCall and the
 * answer arrives during a later Poll, so Drive and PollUntil stand in for a frame loop. The await
 * tests let a scene component do the polling instead. The device tests swap the program launcher
 * for a probe or start a small real program.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Component.hpp"
#include "platform/CurlHttp.hpp"
#include "platform/GameObject.hpp"
#include "platform/HttpAwait.hpp"
#include "platform/Log.hpp"
#include "platform/SystemDevice.hpp"
#include "platform/headless/ScriptedHttp.hpp"
#include "tests/common/SceneFixture.hpp"
#include "tests/common/TestCertificate.hpp"

namespace {

using engine::CurlHttpClient;
using engine::HttpCall;
using engine::HttpRequest;
using engine::HttpResponse;
using Clock = std::chrono::steady_clock;

// A real HTTP (or HTTPS) server on 127.0.0.1 and a free port, in a thread of its
// own, with the few routes the tests need. It keeps what it received.
class LoopbackServer {
public:
    struct Received {
        std::string method, path, body;
        httplib::Headers headers;
    };

    // Given a certificate the server speaks HTTPS, otherwise plain HTTP. The routes are registered
    // before the thread starts, so no request can meet a half-built table. Throws when no port can
    // be bound.
    explicit LoopbackServer(const testing_support::TestCertificate* tls = nullptr) {
        if (tls)
            server_ = std::make_unique<httplib::SSLServer>(tls->certFile.c_str(), tls->keyFile.c_str());
        else
            server_ = std::make_unique<httplib::Server>();
        auto record = [this](const httplib::Request& request, httplib::Response& response) {
            {
                // Handlers run on the server's threads while the test may be reading the list,
                // hence the lock. The entry is stored before the answer is set, so a test that has
                // its response also finds the request here.
                std::lock_guard lock(mutex_);
                received_.push_back({request.method, request.path, request.body, request.headers});
            }
            ++hits_;
            response.set_content("echo:" + request.body, "text/plain");
        };
        server_->Get("/echo", record);
        server_->Post("/echo", record);
        server_->Get(R"(/status/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            // The path picks the answer: /status/404 gives status 404 with the body "why 404".
            response.status = std::stoi(request.matches[1]);
            response.set_content("why " + std::string(request.matches[1]), "text/plain");
        });
        server_->Get("/redirect", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/landed", 302);
        });
        server_->Get("/landed", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("landed", "text/plain");
        });
        // Answers only once the test lets it go (or after a minute).
        server_->Get("/slow", [this](const httplib::Request&, httplib::Response& response) {
            // Counted before the wait, so a test can tell that the request has arrived while its
            // answer is still held back.
            ++hits_;
            std::unique_lock lock(mutex_);
            // The wait gives up the mutex, so Release and received() can get in meanwhile. The
            // predicate lets a request through at once when Release came first, and ignores
            // wakeups without cause.
            released_.wait_for(lock, std::chrono::minutes(1), [this] { return released; });
            response.set_content("late", "text/plain");
        });
        server_->Get(R"(/bytes/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(std::string(std::stoul(request.matches[1]), 'x'), "application/octet-stream");
        });
        // The same without a length up front, so only the bytes as they come show the size.
        server_->Get(R"(/chunked/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            const size_t total = std::stoul(request.matches[1]);
            response.set_chunked_content_provider("application/octet-stream",
                                                  [total](size_t offset, httplib::DataSink& sink) {
                                                      // Pieces are at most 4096 bytes: a total of 10001
                                                      // goes out as 4096, 4096 and 1809. After the third,
                                                      // 8192 + 1809 reaches the total and done() closes
                                                      // the body.
                                                      const std::string piece(std::min<size_t>(4096, total - offset), 'y');
                                                      sink.write(piece.data(), piece.size());
                                                      if (offset + piece.size() >= total) sink.done();
                                                      return true;
                                                  });
        });
        // The system chooses the port, so servers in tests that run side by side do not clash.
        // Binding here rather than in the thread makes the number known before Url needs it.
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("loopback server: no port");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // listen_after_bind blocks in its own thread, so the constructor waits, for ten seconds at
        // most, until the server reports that it is running.
        const auto limit = Clock::now() + std::chrono::seconds(10);
        while (!server_->is_running() && Clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // The order matters: a /slow handler still waiting could hold up the shutdown for as long as a
    // minute, so it is let go first. The join then makes sure that the listening thread has ended
    // before the members it uses are destroyed.
    ~LoopbackServer() {
        Release();
        server_->stop();
        thread_.join();
    }

    // The flag changes under the mutex, so a handler cannot check it, miss the change and then
    // sleep through the notification.
    void Release() {
        {
            std::lock_guard lock(mutex_);
            released = true;
        }
        released_.notify_all();
    }

    // The host can be chosen because the TLS test reaches the same port both by address and by
    // name.
    std::string Url(const std::string& path, const std::string& host = "127.0.0.1") const {
        return std::string(tls() ? "https://" : "http://") + host + ":" + std::to_string(port_) + path;
    }
    // Read off the server object itself, so no separate flag can disagree with it.
    bool tls() const { return dynamic_cast<httplib::SSLServer*>(server_.get()) != nullptr; }
    int hits() const { return hits_; }
    // Returns a copy made under the lock, so the caller can walk through it while handlers go on
    // adding entries.
    std::vector<Received> received() {
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable released_;
    // Guarded by mutex_. Nothing sets it back, so after one Release later /slow requests are
    // answered at once.
    bool released = false;
    std::vector<Received> received_;
    // Atomic because handlers raise it while the test polls it through hits() without the lock.
    // Only /echo and /slow count.
    std::atomic<int> hits_{0};
};

// Polls as a frame loop would, until the call is done; a wall-clock bound only
// keeps a broken client from hanging the suite.
HttpResponse Drive(engine::HttpClient& client, const std::shared_ptr<HttpCall>& call) {
    const auto limit = Clock::now() + std::chrono::seconds(20);
    while (!call->done()) {
        // Throws because gtest's fatal assertions work only in functions that return void.
        if (Clock::now() > limit) throw std::runtime_error("the call never finished");
        client.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The response is copied out, so it stays valid after the caller's pointer to the call is
    // gone.
    return call->response();
}

// Polls until `condition` holds (the server side has seen something).
void PollUntil(engine::HttpClient& client, const std::function<bool()>& condition) {
    const auto limit = Clock::now() + std::chrono::seconds(20);
    // The condition is checked before the first Poll, so one that already holds returns without
    // touching the client.
    while (!condition()) {
        if (Clock::now() > limit) throw std::runtime_error("the server never saw the request");
        client.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Sets only the address and the timeout. Tests that need another method, headers or a body fill
// them in afterwards.
HttpRequest Get(std::string url, double timeoutSeconds = 10) {
    HttpRequest request;
    request.url = std::move(url);
    request.timeoutSeconds = timeoutSeconds;
    return request;
}

// httplib compares header names without regard to case, so the spelling asked for need not match
// the one sent. The marker text tells a missing header from one that is there but empty.
std::string HeaderOf(const LoopbackServer::Received& received, const std::string& name) {
    auto it = received.headers.find(name);
    return it == received.headers.end() ? std::string("<absent>") : it->second;
}

// A port with nothing listening on it.
int ClosedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the address is still 0, which makes the system pick a free one; getsockname then
    // reads which. The socket is closed without listen, so a connection to that port is refused.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ---- the curl client against a real server ----

struct RequestCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits or underscores.
    std::string name;
    std::string method;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};
// gtest finds this by argument type and prints the name when a case fails, instead of the raw
// bytes of the struct.
void PrintTo(const RequestCase& c, std::ostream* out) { *out << c.name; }

class CurlRequests : public testing::TestWithParam<RequestCase> {};

// What the caller gives is what the server gets: method, every header (a GET's
// Content-Type too) and the body byte for byte, NULs and line breaks included.
TEST_P(CurlRequests, ReachTheServerAsGiven) {
    const RequestCase& c = GetParam();
    LoopbackServer server;
    CurlHttpClient client;
    HttpRequest request = Get(server.Url("/echo"));
    request.method = c.method;
    request.headers = c.headers;
    request.body = c.body;
    const HttpResponse response = Drive(client, client.Send(request));

    EXPECT_FALSE(response.failed()) << response.error;
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "echo:" + c.body);
    const auto received = server.received();
    // Stops the test here when nothing arrived, since the lines below index the first entry.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, c.method);
    EXPECT_EQ(received[0].body, c.body);
    for (const auto& [name, value] : c.headers) EXPECT_EQ(HeaderOf(received[0], name), value) << name;
    if (c.method == "POST") {
        // An empty POST must still state its length, as "0"; were the header missing, HeaderOf
        // would return "<absent>".
        EXPECT_EQ(HeaderOf(received[0], "Content-Length"), std::to_string(c.body.size()));
    }
    EXPECT_EQ(client.inFlight(), 0u);
}

std::string BinaryBody() {
    // The length is given because the text would otherwise end at the NUL after "b="; 21 takes in
    // the closing NUL too. Doubling goes 21, 42, 84 and so on up to 5376, the first size of at
    // least 5000.
    std::string body("a=1&b=\0two\r\n\r\nthree\xff", 21);
    while (body.size() < 5000) body += body;  // past the size at which curl would ask for "100 Continue"
    return body;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CurlRequests,
    testing::Values(
        RequestCase{"GetWithContentTypeAndNoBody", "GET",
                    {{"Content-Type", "application/json"}, {"X-Payment-Token", "t0k3n"}}, ""},
        RequestCase{"PostBinaryBody", "POST", {{"Content-Type", "application/octet-stream"}}, BinaryBody()},
        RequestCase{"PostJson", "POST", {{"Content-Type", "application/json"}, {"Accept", "application/json"}},
                    R"({"order":"A-17","amount":199})"},
        RequestCase{"PostEmptyBody", "POST", {}, ""}),
    [](const auto& info) { return info.param.name; });

TEST(CurlHttp, AnErrorStatusFailsWithTheStatusAndKeepsTheBody) {
    LoopbackServer server;
    CurlHttpClient client;
    // One client makes all these calls in turn, so a failed one must not spoil the next.
    for (long status : {400L, 404L, 500L, 503L}) {
        const HttpResponse response = Drive(client, client.Send(Get(server.Url("/status/" + std::to_string(status)))));
        EXPECT_TRUE(response.failed()) << status;
        EXPECT_FALSE(response.transportError) << status;
        EXPECT_EQ(response.status, status);
        EXPECT_EQ(response.error, "HTTP " + std::to_string(status));
        EXPECT_EQ(response.body, "why " + std::to_string(status));
    }
    const HttpResponse ok = Drive(client, client.Send(Get(server.Url("/status/204"))));
    EXPECT_FALSE(ok.failed());
    EXPECT_EQ(ok.status, 204);
    EXPECT_EQ(ok.error, "");
}

TEST(CurlHttp, ConnectionRefusedIsATransportError) {
    CurlHttpClient client;
    // Drive returns by value; binding the result to a const reference keeps it alive until the end
    // of the test.
    const HttpResponse& response =
        Drive(client, client.Send(Get("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/echo")));
    EXPECT_TRUE(response.transportError);
    EXPECT_TRUE(response.failed());
    // No HTTP answer came at all, so there is no status to report.
    EXPECT_EQ(response.status, 0);
    EXPECT_FALSE(response.error.empty());
}

TEST(CurlHttp, ASlowServerTimesOutAsATransportError) {
    LoopbackServer server;
    CurlHttpClient client;
    // The server would hold the answer for up to a minute, so the limit of 0.2 seconds runs out
    // first. At the end the client is destroyed before the server, whose destructor lets the
    // waiting handler go.
    const HttpResponse response = Drive(client, client.Send(Get(server.Url("/slow"), 0.2)));
    EXPECT_TRUE(response.transportError);
    EXPECT_TRUE(Contains(response.error, "timed out")) << response.error;
}

// With a length up front and without one: the cap holds either way, and the
// body read so far is not handed out.
TEST(CurlHttp, ABodyOverTheCapIsATransportError) {
    LoopbackServer server;
    CurlHttpClient::Options options;
    // The cap is inclusive: a body of 10000 bytes passes and one of 10001 fails.
    options.maxResponseBytes = 10000;
    CurlHttpClient client(options);
    for (const std::string path : {"/bytes/", "/chunked/"}) {
        const HttpResponse fits = Drive(client, client.Send(Get(server.Url(path + "10000"))));
        EXPECT_FALSE(fits.failed()) << path << fits.error;
        EXPECT_EQ(fits.body.size(), 10000u) << path;
        const HttpResponse over = Drive(client, client.Send(Get(server.Url(path + "10001"))));
        EXPECT_TRUE(over.transportError) << path;
        EXPECT_TRUE(Contains(over.error, "response too large")) << path << over.error;
        EXPECT_EQ(over.body, "") << path;
    }
    CurlHttpClient defaults;
    // The default cap is 1 << 20 = 1048576 bytes, so the 1048577 requested below is one too many.
    EXPECT_EQ(defaults.options().maxResponseBytes, 1u << 20);
    EXPECT_TRUE(Drive(defaults, defaults.Send(Get(server.Url("/chunked/1048577")))).transportError);
}

struct RefusedCase {
    std::string name;
    HttpRequest request;  // a url starting with "/" is a path on the server
    // A piece of text the error must contain; the rest of its wording is left free.
    std::string errorMentions;
};
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class CurlRefusals : public testing::TestWithParam<RefusedCase> {};

// A request that cannot be sent as written fails like any other call, at the
// next Poll, with a text naming what was wrong, and never reaches the server
// (a line break in a header would have smuggled in a header of its own).
TEST_P(CurlRefusals, FailWithoutReachingTheServer) {
    const RefusedCase& c = GetParam();
    LoopbackServer server;
    CurlHttpClient client;
    HttpRequest request = c.request;
    // The port is known only once the server runs, so the table holds paths. The empty address and
    // the file: address do not start with a slash and go through as written.
    if (request.url.starts_with("/")) request.url = server.Url(request.url);
    auto call = client.Send(request);
    // Even a request known to be bad is not finished inside Send, so a caller sees every failure
    // the same way, after a Poll.
    EXPECT_FALSE(call->done());
    const HttpResponse response = Drive(client, call);
    EXPECT_TRUE(response.transportError);
    EXPECT_TRUE(Contains(response.error, c.errorMentions)) << response.error;
    EXPECT_EQ(server.hits(), 0);
}

// Builds a row in the order test name, method, address, headers, timeout and expected piece of the
// error. The body stays empty, as none of the refusals is about it.
RefusedCase Refused(std::string name, std::string method, std::string url,
                    std::vector<std::pair<std::string, std::string>> headers, double timeout, std::string mentions) {
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.headers = std::move(headers);
    request.timeoutSeconds = timeout;
    return {std::move(name), std::move(request), std::move(mentions)};
}

INSTANTIATE_TEST_SUITE_P(
    Table, CurlRefusals,
    testing::Values(Refused("LineBreakInAHeaderValue", "GET", "/echo", {{"X-Note", "a\r\nX-Admin: yes"}}, 5, "X-Note"),
                    Refused("ColonInAHeaderName", "GET", "/echo", {{"X-Admin: yes\r\nX", "1"}}, 5, "header name"),
                    Refused("EmptyHeaderName", "GET", "/echo", {{"", "1"}}, 5, "empty name"),
                    Refused("UnsupportedMethod", "DELETE", "/echo", {}, 5, "DELETE"),
                    Refused("ZeroTimeout", "GET", "/echo", {}, 0, "timeoutSeconds"),
                    Refused("FileScheme", "GET", "file:///etc/hostname", {}, 5, "Protocol"),
                    Refused("NoUrl", "GET", "", {}, 5, "URL")),
    [](const auto& info) { return info.param.name; });

TEST(CurlHttp, RedirectsAreReturnedUnlessFollowingIsAskedFor) {
    LoopbackServer server;
    CurlHttpClient stays;
    const HttpResponse redirect = Drive(stays, stays.Send(Get(server.Url("/redirect"))));
    EXPECT_EQ(redirect.status, 302);
    // A redirect that is not followed counts as an answer, not as a failure; the caller sees the
    // 302 itself.
    EXPECT_FALSE(redirect.failed());

    CurlHttpClient::Options options;
    // Following is an option of the client rather than of a request, so the second half needs a
    // client of its own.
    options.followRedirects = true;
    CurlHttpClient follows(options);
    const HttpResponse landed = Drive(follows, follows.Send(Get(server.Url("/redirect"))));
    EXPECT_EQ(landed.status, 200);
    EXPECT_EQ(landed.body, "landed");
}

// ---- calls that end early ----

class CurlInFlight : public testing::Test {
protected:
    // Declared before the client, so the client is destroyed first and drops its calls while the
    // server is still there.
    LoopbackServer server;
    std::unique_ptr<CurlHttpClient> client = std::make_unique<CurlHttpClient>();

    // A call the server has received and holds.
    std::shared_ptr<HttpCall> SendHeld() {
        // The 30 seconds leave room for the whole test, so a held call does not end by its own
        // timeout.
        auto call = client->Send(Get(server.Url("/slow"), 30));
        // Expects this to be the first counted request on the fixture's server, so a test can hold
        // only one call this way.
        PollUntil(*client, [&] { return server.hits() == 1; });
        return call;
    }
    // An answer that must not arrive cannot be waited for. So the server is let go and the client
    // polled 50 times, 2 ms apart, which gives a late answer about 100 ms to show up.
    void PollAfterRelease() {
        server.Release();
        for (int i = 0; i < 50; ++i) {
            client->Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

TEST_F(CurlInFlight, ACancelledCallNeverFinishes) {
    auto call = SendHeld();
    EXPECT_EQ(client->inFlight(), 1u);
    call->Cancel();
    // No Poll lies between the two, so Cancel itself has to take the call out of the client.
    EXPECT_EQ(client->inFlight(), 0u);
    PollAfterRelease();
    EXPECT_FALSE(call->done());
    call->Cancel();  // twice is harmless
    // The client goes on working.
    EXPECT_EQ(Drive(*client, client->Send(Get(server.Url("/echo")))).body, "echo:");
}

TEST_F(CurlInFlight, DroppingTheLastPointerCancelsTheCall) {
    // The returned temporary holds the only pointer on the caller's side. For the reset to cancel
    // anything, the client must not keep the call alive with a shared pointer of its own.
    SendHeld().reset();
    EXPECT_EQ(client->inFlight(), 0u);
    PollAfterRelease();
    EXPECT_EQ(Drive(*client, client->Send(Get(server.Url("/echo")))).status, 200);
}

TEST_F(CurlInFlight, DestroyingTheClientCancelsItsCalls) {
    auto held = SendHeld();
    // A timeout of 0 is refused, but the refusal is reported only by a Poll. The client thus goes
    // away with one call on the wire and one failure still undelivered.
    auto notStarted = client->Send(Get(server.Url("/echo"), 0));  // fails at a Poll that never comes
    client.reset();
    EXPECT_FALSE(held->done());
    EXPECT_FALSE(notStarted->done());
    // The calls outlive their client here, so cancelling and dropping them must not reach back
    // into it.
    held->Cancel();
    held.reset();
    notStarted.reset();
}

// ---- TLS ----

class CurlTls : public testing::Test {
protected:
    // Declared before the server, which needs the certificate's files when it is constructed.
    testing_support::TestCertificate certificate = testing_support::MakeTestCertificate();
    LoopbackServer server{&certificate};
    // Runs before the members are destroyed, so the files go while the server still exists; it
    // read them when it was constructed.
    ~CurlTls() override { std::filesystem::remove_all(certificate.folder); }
};

TEST_F(CurlTls, ASelfSignedCertificateIsRefusedUnlessItsCaIsGiven) {
    CurlHttpClient plain;
    const HttpResponse refused = Drive(plain, plain.Send(Get(server.Url("/echo"))));
    EXPECT_TRUE(refused.transportError);
    EXPECT_TRUE(Contains(refused.error, "certificate")) << refused.error;
    // The handshake fails before any request is sent, so no handler ran.
    EXPECT_EQ(server.hits(), 0);

    CurlHttpClient::Options options;
    // The certificate is self-signed, so it serves as its own authority.
    options.extraCaFile = certificate.certFile.string();
    CurlHttpClient trusting(options);
    // The host is checked against the certificate, so both the address and the name have to be
    // covered by it.
    for (const std::string host : {"127.0.0.1", "localhost"}) {
        HttpRequest request = Get(server.Url("/echo", host));
        request.method = "POST";
        request.body = "over tls";
        const HttpResponse accepted = Drive(trusting, trusting.Send(request));
        EXPECT_FALSE(accepted.failed()) << host << ": " << accepted.error;
        EXPECT_EQ(accepted.body, "echo:over tls") << host;
    }
}

// ---- the scripted client ----

class ScriptedHttp : public testing::Test {
protected:
    engine::ScriptedHttpClient http;
    HttpRequest Post(std::string url, std::string body) {
        HttpRequest request = Get(std::move(url));
        request.method = "POST";
        request.headers = {{"Content-Type", "application/json"}};
        request.body = std::move(body);
        return request;
    }
};

TEST_F(ScriptedHttp, AnswersArriveAtTheNextPollInAnyOrder) {
    using Status = engine::ScriptedHttpClient::Status;
    auto first = http.Send(Post("https://pay.test/a", "1"));
    auto second = http.Send(Get("https://pay.test/b"));
    ASSERT_EQ(http.requests().size(), 2u);
    EXPECT_EQ(http.requests()[0].method, "POST");
    EXPECT_EQ(http.requests()[0].body, "1");
    EXPECT_EQ(http.requests()[0].headers.at(0).second, "application/json");
    // Calls are known by their index in the order of Send, and pending() lists those not yet
    // answered or cancelled.
    EXPECT_EQ(http.pending(), (std::vector<size_t>{0, 1}));

    // Answer only queues the response: the status becomes Answered at once, but the call is done
    // only after Poll. Answering the second call first shows that the order of Send does not bind
    // the test.
    http.Answer(1, 503, "busy");
    EXPECT_EQ(http.status(1), Status::Answered);
    EXPECT_FALSE(second->done());
    EXPECT_EQ(http.pending(), (std::vector<size_t>{0}));
    http.Poll();
    ASSERT_TRUE(second->done());
    EXPECT_EQ(second->response().error, "HTTP 503");
    EXPECT_TRUE(second->response().failed());
    EXPECT_EQ(second->response().body, "busy");
    EXPECT_FALSE(first->done());

    http.FailTransport(0, "connection reset");
    http.Poll();
    EXPECT_TRUE(first->response().transportError);
    EXPECT_EQ(first->response().error, "connection reset");
    EXPECT_EQ(http.status(0), Status::Done);
    // A call can be answered only once, and the index 7 below was never handed out.
    EXPECT_THROW(http.Answer(0, 200, ""), std::logic_error);
    EXPECT_THROW(http.Answer(7, 200, ""), std::out_of_range);
}

TEST_F(ScriptedHttp, CancelledAndDroppedCallsAreNoLongerPending) {
    using Status = engine::ScriptedHttpClient::Status;
    auto kept = http.Send(Get("https://pay.test/kept"));
    auto cancelled = http.Send(Get("https://pay.test/cancelled"));
    http.Send(Get("https://pay.test/dropped"));  // nobody keeps it
    cancelled->Cancel();
    // Indexes are not reused or shifted: the cancelled and dropped calls keep 1 and 2, and their
    // status can still be asked for.
    EXPECT_EQ(http.pending(), (std::vector<size_t>{0}));
    EXPECT_EQ(http.status(1), Status::Cancelled);
    EXPECT_EQ(http.status(2), Status::Cancelled);
    EXPECT_THROW(http.Answer(cancelled, HttpResponse{}), std::logic_error);

    engine::ScriptedHttpClient other;
    // A call can be answered only by the client that made it; the refused attempt leaves it
    // pending, so the next line still works.
    EXPECT_THROW(other.Answer(kept, HttpResponse{}), std::logic_error);
    http.Answer(kept, HttpResponse{false, 200, "", "fine"});
    http.Poll();
    EXPECT_EQ(kept->response().body, "fine");
}

TEST(ScriptedHttpLifetime, CallsOutlivingTheClientStayNotDone) {
    std::shared_ptr<HttpCall> call;
    {
        engine::ScriptedHttpClient http;
        call = http.Send(Get("https://pay.test/x"));
        // Queued but not polled for, so the client is destroyed with an answer in hand, and the
        // call must not turn done on the way.
        http.Answer(0, 200, "never delivered");
    }
    EXPECT_FALSE(call->done());
    call->Cancel();
}

// ---- awaiting a call in a routine ----

class HttpAwaitTest : public testing_support::SceneTest {
protected:
    // Declared before poller, whose initializer takes its address.
    engine::ScriptedHttpClient http;
    // Polls the client in its per-frame hook, before the routine phase, as the frame loop's owner does.
    struct Poller : engine::Component {
        // Not owned. It is set right after the component is added, before a frame can call
        // OnUpdate.
        engine::HttpClient* client = nullptr;
        void OnUpdate() override { client->Poll(); }
    };
    // Runs while the fixture is being constructed. The base class is already complete by then, so
    // its scene can take the new object.
    Poller& poller = [this]() -> Poller& {
        Poller& p = scene().CreateObject("http").AddComponent<Poller>();
        p.client = &http;
        return p;
    }();
    // 0 means not resumed yet. That works because the test runs two frames first, so no real frame
    // number it stores can be 0.
    uint64_t resumedIn = 0;

    uint64_t frame() { return scene().time().frameCount(); }
};

// The helper goes on in the frame whose Poll delivered the answer; a zero-delay
// condition wait only on the frame after.
TEST_F(HttpAwaitTest, AwaitHttpResumesInTheFrameOfTheAnswer) {
    RunFrames(2);
    auto call = http.Send(Get("https://pay.test/a"));
    // The call and the pointer are passed as parameters because a coroutine copies those into its
    // own frame. Captures would live in the lambda, a temporary that is gone at the end of this
    // statement while the routine is still waiting.
    poller.StartRoutine([](std::shared_ptr<HttpCall> call, uint64_t* resumedIn) -> engine::Routine {
        co_await engine::AwaitHttp(call);
        const engine::Time& time = co_await engine::Wait::Clock();
        *resumedIn = time.frameCount();
    }(call, &resumedIn));
    uint64_t untilResumedIn = 0;
    poller.StartRoutine([](std::shared_ptr<HttpCall> call, uint64_t* resumedIn) -> engine::Routine {
        // Named first: g++ 12 destroys a lambda's captures twice when the lambda is
        // a temporary inside a co_await expression.
        auto isDone = [call] { return call->done(); };
        co_await engine::Wait::Until(isDone, 0);
        const engine::Time& time = co_await engine::Wait::Clock();
        *resumedIn = time.frameCount();
    }(call, &untilResumedIn));
    RunFrames(3);
    EXPECT_EQ(resumedIn, 0u);
    // Still only queued; the poller delivers it in the next frame, before routines get their turn.
    http.Answer(0, 200, "ok");
    RunFrame();
    const uint64_t answeredIn = frame();
    EXPECT_EQ(resumedIn, answeredIn);
    EXPECT_EQ(untilResumedIn, 0u);
    RunFrame();
    // Frames 1 to 5 bring no answer and frame 6 delivers it. AwaitHttp therefore resumes in 6 and
    // the condition wait in 7.
    EXPECT_EQ(untilResumedIn, answeredIn + 1);
    // The client is a member of this fixture and is destroyed before the base class with its
    // scene, so the scene is ended while the client still exists.
    EndScene();
}

TEST_F(HttpAwaitTest, AnAnswerAlreadyThereDoesNotSuspend) {
    auto call = http.Send(Get("https://pay.test/a"));
    http.Answer(0, 200, "ok");
    // Delivers the answer before the routine starts, so the wait finds the call already done.
    RunFrame();
    ASSERT_TRUE(call->done());
    bool passed = false;
    poller.StartRoutine([](std::shared_ptr<HttpCall> call, bool* passed) -> engine::Routine {
        co_await engine::AwaitHttp(call);
        *passed = true;
    }(call, &passed));
    // No frame has run since StartRoutine, so the routine must have gone through the await while
    // it was being started.
    EXPECT_TRUE(passed);
    EndScene();
}

// A routine that is stopped drops its pointer; that cancels the call.
TEST_F(HttpAwaitTest, StoppingTheAwaitingRoutineCancelsTheCall) {
    engine::RoutineHandle waiting = poller.StartRoutine([](engine::HttpClient* http) -> engine::Routine {
        // The call has no other owner: the pointer returned by Send lives only in the waiting
        // routine.
        co_await engine::AwaitHttp(http->Send(Get("https://pay.test/a")));
    }(&http));
    RunFrames(2);
    EXPECT_EQ(http.status(0), engine::ScriptedHttpClient::Status::Pending);
    // Stopping destroys the suspended routine and with it the last pointer, so the status changes
    // without another Poll.
    waiting.Stop();
    EXPECT_EQ(http.status(0), engine::ScriptedHttpClient::Status::Cancelled);
    EndScene();
}

// ---- device services ----

struct SpawnProbe {
    std::vector<std::vector<std::string>> spawned;
    // The returned function keeps a pointer to this probe, so the probe must outlive the device
    // that uses it.
    engine::SystemDevice::Spawner spawner() {
        return [this](const std::vector<std::string>& argv) {
            spawned.push_back(argv);
            return std::string();
        };
    }
};

// Allowed addresses reach xdg-open whole, as its one argument, whatever they
// hold; any other scheme is refused and never started.
TEST(SystemDevice, OpensOnlyMailAndWebAddressesAsOneArgument) {
    SpawnProbe probe;
    engine::SystemDevice device("1.2.3", nullptr, probe.spawner());
    // The first address is full of characters a shell would act on, such as ; | ` $( and quotes,
    // besides a space that would split it. The third shows that the scheme is matched without
    // regard to case.
    const std::vector<std::string> allowed = {
        "https://pay.test/return?order=1&sig=a;b|c`id`$(touch /tmp/x) 'q' \"qq\"",
        "http://example.test/",
        "HTTPS://EXAMPLE.TEST/",
        "mailto:help@example.test?subject=Order 17&body=line1%0Aline2",
    };
    for (const std::string& url : allowed) device.OpenUrl(url);
    // Stops here on a wrong count, since the loop below indexes both lists together.
    ASSERT_EQ(probe.spawned.size(), allowed.size());
    for (size_t i = 0; i < allowed.size(); ++i)
        EXPECT_EQ(probe.spawned[i], (std::vector<std::string>{"xdg-open", allowed[i]}));

    // The log is shared by the whole process, so earlier entries would spoil the count below.
    engine::Log::Clear();
    // Among these are near misses: a leading space, a scheme that merely begins with https, and
    // "--help", which xdg-open would read as an option. The scheme has to match as a whole and
    // from the first character.
    const std::vector<std::string> refused = {"file:///etc/passwd", "javascript:alert(1)", "--help",
                                              "",  " https://x.test", "ftp://x.test/", "x-scheme-handler:foo",
                                              "httpsx://x.test", "/usr/bin/xterm"};
    for (const std::string& url : refused) device.OpenUrl(url);
    EXPECT_EQ(probe.spawned.size(), allowed.size());
    EXPECT_EQ(engine::Log::Recent("Device").size(), refused.size());
    EXPECT_EQ(device.AppVersion(), "1.2.3");
}

TEST(SystemDevice, StartsProgramsWithoutAShellAndReapsThem) {
    std::string error;
    // The second argument would be expanded by a shell; here it is plain text, which `true`
    // ignores. On success the result is the child's process id.
    const int child = engine::SystemDevice::StartDetached({"true", "$(exit 1)"}, error);
    ASSERT_GT(child, 0) << error;
    // Gone entirely, not left a zombie (kill still finds a zombie).
    const auto limit = Clock::now() + std::chrono::seconds(20);
    while (kill(child, 0) == 0 && Clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Signal 0 sends nothing and only asks whether the process exists.
    EXPECT_EQ(kill(child, 0), -1);
    EXPECT_EQ(errno, ESRCH);

    // A program that cannot be started has to be reported to the caller itself, as -1 and a text
    // with its name.
    EXPECT_EQ(engine::SystemDevice::StartDetached({"tessaroo-no-such-program"}, error), -1);
    EXPECT_TRUE(Contains(error, "tessaroo-no-such-program")) << error;
}

TEST(SystemDevice, QuitCallsTheAppsCallback) {
    int quits = 0;
    // No spawner is given, as this test opens no address.
    engine::SystemDevice device("1.0", [&] { ++quits; }, nullptr);
    device.Quit();
    EXPECT_EQ(quits, 1);
    // The name depends on the machine, so the test asks only that there is one.
    EXPECT_FALSE(device.DeviceName().empty());
}

}  // namespace
