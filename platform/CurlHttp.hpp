#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "platform/Http.hpp"

namespace engine {

// HttpClient on libcurl's multi interface. Everything runs on the thread that
// calls Send and Poll (the frame loop); names are resolved on curl's own
// resolver threads, so neither call ever waits for the network.
//
// A call holds no reference back into the client that keeps it alive: drop the
// last pointer to a call in flight and its transfer is dropped with it;
// destroy the client and every call still in flight is cancelled.
class CurlHttpClient final : public HttpClient {
public:
    struct Options {
        // PEM file of further certificate authorities to trust, such as a
        // local sandbox's self-signed certificate. It takes the place of the
        // system's bundle file; the system's certificate folder still applies.
        // Certificate and host name checks stay on whatever is given here.
        std::string extraCaFile;
        // A body larger than this ends the call as a transport error.
        size_t maxResponseBytes = size_t{1} << 20;
        // Off: a redirect comes back as the 3xx answer it is.
        bool followRedirects = false;
        long maxRedirects = 5;
        // Connecting gets at most this long, and never more than the request's whole timeout.
        double connectTimeoutSeconds = 10;
    };

    CurlHttpClient();
    explicit CurlHttpClient(Options options);
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    std::shared_ptr<HttpCall> Send(HttpRequest request) override;
    // One step of every transfer, then marks the finished calls done. Never waits.
    void Poll() override;

    // Calls sent and neither done nor cancelled.
    size_t inFlight() const;
    const Options& options() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace engine
