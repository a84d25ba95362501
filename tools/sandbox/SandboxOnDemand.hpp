#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Http.hpp"

namespace payment_sandbox {

class PaymentSandbox;

// The game's HTTP client while it buys from its own sandbox: the sandbox is
// only prepared at start (its port and keys fixed, no thread running), and the
// first request to it starts its server on a thread of its own. The request
// goes out at once all the same: its connection waits in the listening
// socket's queue until the server takes it, so no frame waits for the start,
// and the coin store shows its waiting overlay as for any slow answer.
// Requests to other addresses pass straight through and start nothing.
class ServeOnFirstRequest final : public engine::HttpClient {
public:
    // The sandbox must be prepared and outlive this client.
    ServeOnFirstRequest(PaymentSandbox& sandbox, std::unique_ptr<engine::HttpClient> inner);
    // Waits for a start under way.
    ~ServeOnFirstRequest() override;
    ServeOnFirstRequest(const ServeOnFirstRequest&) = delete;
    ServeOnFirstRequest& operator=(const ServeOnFirstRequest&) = delete;

    std::shared_ptr<engine::HttpCall> Send(engine::HttpRequest request) override;
    // Also logs, once, a start that failed (its requests then fail as refused).
    void Poll() override;

    // Whether a request has asked for the server yet.
    bool StartAsked() const { return asked_; }

private:
    void StartServing();

    PaymentSandbox& sandbox_;
    std::unique_ptr<engine::HttpClient> inner_;
    std::string origin_;  // the sandbox's base URL with a trailing slash
    std::atomic<bool> asked_{false};
    std::thread starter_;
    std::mutex mutex_;  // guards the two below
    std::string failure_;
    bool failureLogged_ = false;
};

}  // namespace payment_sandbox
