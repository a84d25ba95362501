#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/Http.hpp"

namespace engine {

// An HttpClient for headless tests: it records every request and answers only
// when the test says so. An answer given at any time is delivered at the next
// Poll, so a test decides the exact frame in which a routine sees it.
//
//   engine::ScriptedHttpClient http;
//   ... the code under test sends ...
//   ASSERT_EQ(http.pending(), std::vector<size_t>{0});
//   EXPECT_EQ(http.requests()[0].url, "https://...");
//   http.Answer(0, 200, R"({"ok":true})");
//   RunFrame();   // whoever runs the frame polls the client
//
// Requests are numbered from 0 in the order they were sent; the number stays
// with the request for the client's whole life.
class ScriptedHttpClient final : public HttpClient {
public:
    enum class Status {
        Pending,    // sent, not answered yet
        Answered,   // answered, delivered at the next Poll
        Done,       // delivered: the call is done()
        Cancelled,  // Cancel(), or the caller dropped its last pointer to the call
    };

    ScriptedHttpClient() = default;
    ~ScriptedHttpClient() override;
    ScriptedHttpClient(const ScriptedHttpClient&) = delete;
    ScriptedHttpClient& operator=(const ScriptedHttpClient&) = delete;

    std::shared_ptr<HttpCall> Send(HttpRequest request) override;
    void Poll() override;

    // Every request sent, oldest first.
    const std::vector<HttpRequest>& requests() const { return requests_; }
    // Numbers of the requests still waiting for an answer, oldest first.
    std::vector<size_t> pending() const;
    Status status(size_t index) const;
    size_t pollCount() const { return polls_; }

    // Answers a pending request. A status of 400 or more without an error text
    // gets "HTTP <status>", as the real client gives. Answering a request that
    // is not pending (unknown, answered, cancelled) throws std::logic_error.
    void Answer(size_t index, HttpResponse response);
    void Answer(size_t index, long status, std::string body);
    // The same for a call this client returned.
    void Answer(const std::shared_ptr<HttpCall>& call, HttpResponse response);
    // Fails a pending request at the transport level (refused, timed out...).
    void FailTransport(size_t index, std::string error);

private:
    class Call;
    struct Entry {
        Status status = Status::Pending;
        HttpResponse answer;
        Call* call = nullptr;  // null once delivered or cancelled
    };
    friend class Call;

    Entry& PendingEntry(size_t index);

    std::vector<HttpRequest> requests_;
    std::vector<Entry> entries_;
    size_t polls_ = 0;
};

const char* ToString(ScriptedHttpClient::Status status);

}  // namespace engine
