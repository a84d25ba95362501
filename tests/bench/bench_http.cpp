#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/CurlHttp.hpp"

namespace {

// A loopback server whose one route answers only when released, so the
// request stays in flight for the whole measurement.
class HeldServer {
public:
    HeldServer() {
        server_.Get("/held", [this](const httplib::Request&, httplib::Response& response) {
            std::unique_lock lock(mutex_);
            ++received_;
            releasedSignal_.wait_for(lock, std::chrono::minutes(5), [this] { return released_; });
            response.set_content("late", "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~HeldServer() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        releasedSignal_.notify_all();
        server_.stop();
        thread_.join();
    }
    int received() {
        std::lock_guard lock(mutex_);
        return received_;
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/held"; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable releasedSignal_;
    bool released_ = false;
    int received_ = 0;
};

// One frame's Poll while a request waits on a slow server: what the HTTP client
// costs the frame loop during a payment call.
void BM_PollWithRequestInFlight(benchmark::State& state) {
    HeldServer server;
    engine::CurlHttpClient client;
    engine::HttpRequest request;
    request.url = server.Url();
    request.timeoutSeconds = 600;
    auto call = client.Send(request);
    // Connected and sent before measuring: the steady state of a call in flight.
    for (int i = 0; i < 200; ++i) {
        client.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (server.received() != 1) state.SkipWithError("the server never got the request");
    for (auto _ : state) client.Poll();
    if (call->done()) state.SkipWithError(("the call ended: " + call->response().error).c_str());
    call->Cancel();
}
BENCHMARK(BM_PollWithRequestInFlight)->Unit(benchmark::kMicrosecond);

// Send itself: building the transfer and handing it to curl, no network wait.
void BM_SendThenCancel(benchmark::State& state) {
    HeldServer server;
    engine::CurlHttpClient client;
    engine::HttpRequest request;
    request.url = server.Url();
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json"}};
    request.body = R"({"order":"A-17","amount":199})";
    for (auto _ : state) {
        auto call = client.Send(request);
        call->Cancel();
    }
}
BENCHMARK(BM_SendThenCancel)->Unit(benchmark::kMicrosecond);

}  // namespace
