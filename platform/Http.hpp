#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

struct HttpRequest {
    std::string method = "GET";  // "GET" or "POST"
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;             // sent as is with a POST
    double timeoutSeconds = 20;   // the whole exchange, connect included
};

struct HttpResponse {
    bool transportError = false;  // no HTTP answer at all: refused, reset, timed out, bad certificate
    long status = 0;              // the HTTP status when there was an answer
    std::string error;            // why it failed: the transport's text, or "HTTP <status>"
    std::string body;
    // Failed at the transport level or with an HTTP error status (400 and above).
    bool failed() const { return transportError || status >= 400; }
};

// One request in flight. The client fills it in; the frame-loop thread reads it.
class HttpCall {
public:
    virtual ~HttpCall() = default;
    virtual bool done() const = 0;
    // Valid once done().
    virtual const HttpResponse& response() const = 0;
    // Drops the transfer; done() stays false and nothing more arrives.
    virtual void Cancel() = 0;
};

// Requests that never block the frame: Send returns at once, and Poll, called
// once a frame by whoever runs the frame loop, moves transfers on and marks
// the finished ones done. A routine awaits a call with `co_await AwaitHttp(call)`
// (platform/HttpAwait.hpp).
class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual std::shared_ptr<HttpCall> Send(HttpRequest request) = 0;
    virtual void Poll() = 0;
};

}  // namespace engine
