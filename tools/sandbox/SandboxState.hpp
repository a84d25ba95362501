#pragma once
// The sandbox's insides, shared by the facade and the request handlers.
#include "tools/sandbox/HttpLib.hpp"
#include "tools/sandbox/OrderStore.hpp"
#include "tools/sandbox/PaymentSandbox.hpp"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace payment_sandbox {

struct PaymentSandbox::State {
    Options options;
    OrderStore store;
    std::mutex lifecycle;  // held by Prepare, Serve and Stop, which may come from different threads
    std::unique_ptr<httplib::Server> server;
    socket_t listeningSocket = INVALID_SOCKET;
    std::thread thread;
    std::atomic<bool> stopping{false};

    mutable std::mutex mutex;  // guards everything below
    bool running = false;
    bool serving = false;
    int port = 0;
    std::string baseUrl, appKey, appSecret;
    std::filesystem::path caFile;
    Faults globalFaults;
    std::map<std::string, Faults> orderFaults;  // by app_order_id or order_no
    std::array<int64_t, kEndpointCount> requests{};
    std::map<std::string, int> paymentsDue;  // order_no -> queries left before a late payment lands

    void Count(Endpoint endpoint);
    // The fault set for a request of this endpoint about an order known by
    // these keys; uses up one of its times when it applies.
    Faults TakeFaults(Endpoint endpoint, const std::vector<std::string>& keys);
    // The set whose late-payment switches rule this order (nothing used up).
    Faults PaymentFaults(const std::vector<std::string>& keys) const;
    // Sleeps for the fault's delay in short steps, so Stop is not held up.
    void Delay(int milliseconds) const;

    bool Pay(const std::string& orderNo);
    bool MarkPaid(const std::string& orderNo);
    bool Cancel(const std::string& orderNo);
    std::string PageUrl(const std::string& orderNo) const;

    void AddRoutes();
};

}  // namespace payment_sandbox
