/*
 * Wraps an HTTP client and starts the sandbox's server when the first request to its address comes
 * by. Send sets off the start and forwards the request without waiting; a failure on the starter
 * thread is left in failure_ under the mutex, and Poll logs it.
 */
#include "tools/sandbox/SandboxOnDemand.hpp"

#include <system_error>
#include <utility>

#include "platform/Log.hpp"
#include "tools/sandbox/PaymentSandbox.hpp"

namespace payment_sandbox {

ServeOnFirstRequest::ServeOnFirstRequest(PaymentSandbox& sandbox, std::unique_ptr<engine::HttpClient> inner)
    : sandbox_(sandbox), inner_(std::move(inner)), origin_(sandbox.BaseUrl() + "/") {}

ServeOnFirstRequest::~ServeOnFirstRequest() {
    if (starter_.joinable()) starter_.join();
}

std::shared_ptr<engine::HttpCall> ServeOnFirstRequest::Send(engine::HttpRequest request) {
    // The trailing slash in origin_ ends the port number: a base URL ending in :8787 does not
    // match a request to :87870.
    if (!asked_ && request.url.compare(0, origin_.size(), origin_) == 0) StartServing();
    return inner_->Send(std::move(request));
}

void ServeOnFirstRequest::StartServing() {
    // Set before the thread is made and never cleared, so starter_ is assigned at most once and a
    // failed start is not tried again.
    asked_ = true;
    // Starting waits for the server's loop to run; that wait stays off the frame thread.
    try {
        starter_ = std::thread([this] {
            std::string error;
            if (sandbox_.Serve(error)) return;
            std::lock_guard lock(mutex_);
            failure_ = error;
        });
    } catch (const std::system_error& failure) {
        sandbox_.Stop();  // its waiting connections are refused rather than left to time out
        std::lock_guard lock(mutex_);
        failure_ = std::string("no thread for its server: ") + failure.what();
    }
}

void ServeOnFirstRequest::Poll() {
    {
        std::lock_guard lock(mutex_);
        if (!failure_.empty() && !failureLogged_) {
            failureLogged_ = true;
            engine::Log::Error("Payments", "the local payment sandbox cannot start: " + failure_);
        }
    }
    inner_->Poll();
}

}  // namespace payment_sandbox
