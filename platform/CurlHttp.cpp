#include "platform/CurlHttp.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace engine {
namespace {

class CurlCall;

void InitCurlOnce() {
    static std::once_flag once;
    static CURLcode result = CURLE_OK;
    std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (result != CURLE_OK)
        throw std::runtime_error(std::string("HTTP client: curl_global_init failed: ") + curl_easy_strerror(result));
}

long Milliseconds(double seconds) {
    // At least 1 ms: curl reads 0 as "no limit".
    return static_cast<long>(std::clamp(std::llround(seconds * 1000.0), 1LL, 1000LL * 60 * 60 * 24 * 365));
}

// Why a header cannot be sent as given, or empty when it can. A line break in
// a name or value would let the text that follows become headers of its own.
std::string HeaderProblem(const std::string& name, const std::string& value) {
    if (name.empty()) return "a header has an empty name";
    for (unsigned char c : name)
        if (c <= ' ' || c == ':' || c >= 0x7f) return "header name \"" + name + "\" holds a character a name cannot have";
    for (unsigned char c : value)
        if (c == '\r' || c == '\n' || c == '\0') return "header \"" + name + "\" has a line break or NUL in its value";
    return {};
}

}  // namespace

struct CurlHttpClient::State {
    Options options;
    CURLM* multi = nullptr;
    // Calls sent and neither delivered nor cancelled, in the order they were sent.
    std::vector<CurlCall*> active;

    ~State();
    void Forget(CurlCall* call) { std::erase(active, call); }
};

namespace {

class CurlCall final : public HttpCall {
public:
    CurlCall(CurlHttpClient::State* owner, HttpRequest request) : owner_(owner), request_(std::move(request)) {}
    ~CurlCall() override { Cancel(); }

    bool done() const override { return phase_ == Phase::Done; }
    const HttpResponse& response() const override { return response_; }

    void Cancel() override {
        if (phase_ == Phase::InFlight || phase_ == Phase::FailedEarly) {
            ReleaseTransfer();
            if (owner_) owner_->Forget(this);
            phase_ = Phase::Cancelled;
        }
    }

    // Sets the transfer up and hands it to the multi handle. A request that
    // cannot be sent fails at the next Poll, like any other failure.
    void Start() {
        if (const std::string problem = Problem(); !problem.empty()) return FailEarly(problem);
        easy_ = curl_easy_init();
        if (!easy_) return FailEarly("could not create a transfer");
        const CurlHttpClient::Options& options = owner_->options;
        CURLcode rc = CURLE_OK;
        auto set = [&](CURLoption option, auto value) {
            if (rc == CURLE_OK) rc = curl_easy_setopt(easy_, option, value);
        };
        set(CURLOPT_URL, request_.url.c_str());
        // Only the web: no file:, no other scheme, also after a redirect.
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        set(CURLOPT_NOSIGNAL, 1L);
        // Dropping a transfer mid-lookup leaves the resolver thread to end on
        // its own instead of waiting for it on the frame thread.
        set(CURLOPT_QUICK_EXIT, 1L);
        set(CURLOPT_ERRORBUFFER, errorBuffer_);
        set(CURLOPT_PRIVATE, static_cast<void*>(this));
        set(CURLOPT_WRITEFUNCTION, &CurlCall::Write);
        set(CURLOPT_WRITEDATA, static_cast<void*>(this));
        set(CURLOPT_TIMEOUT_MS, Milliseconds(request_.timeoutSeconds));
        set(CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(std::min(options.connectTimeoutSeconds, request_.timeoutSeconds)));
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options.extraCaFile.empty()) set(CURLOPT_CAINFO, options.extraCaFile.c_str());
        set(CURLOPT_FOLLOWLOCATION, options.followRedirects ? 1L : 0L);
        set(CURLOPT_MAXREDIRS, options.maxRedirects);
        set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxResponseBytes));
        bool expectGiven = false;
        for (const auto& [name, value] : request_.headers) {
            expectGiven = expectGiven || curl_strequal(name.c_str(), "Expect");
            // "Name;" is curl's way of sending a header with an empty value.
            const std::string line = value.empty() ? name + ";" : name + ": " + value;
            if (!Append(line)) return FailEarly("could not build the request headers");
        }
        // curl would otherwise hold a larger POST body back for a "100 Continue".
        if (!expectGiven && !Append("Expect:")) return FailEarly("could not build the request headers");
        set(CURLOPT_HTTPHEADER, headers_);
        if (request_.method == "POST") {
            set(CURLOPT_POST, 1L);
            set(CURLOPT_POSTFIELDSIZE, static_cast<long>(request_.body.size()));
            set(CURLOPT_POSTFIELDS, request_.body.data());
        } else {
            set(CURLOPT_HTTPGET, 1L);
        }
        if (rc != CURLE_OK) return FailEarly(std::string("could not set the transfer up: ") + curl_easy_strerror(rc));
        if (const CURLMcode mrc = curl_multi_add_handle(owner_->multi, easy_); mrc != CURLM_OK)
            return FailEarly(std::string("could not start the transfer: ") + curl_multi_strerror(mrc));
        added_ = true;
    }

    // Poll's side: the transfer ended with `code`.
    void Finish(CURLcode code) {
        long status = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
        response_.status = status;
        if (tooLarge_ || code == CURLE_FILESIZE_EXCEEDED) {
            response_.transportError = true;
            response_.error = "response too large (over " + std::to_string(owner_->options.maxResponseBytes) + " bytes)";
        } else if (code != CURLE_OK) {
            response_.transportError = true;
            response_.error = errorBuffer_[0] != '\0' ? std::string(errorBuffer_) : curl_easy_strerror(code);
        } else {
            response_.body = std::move(body_);
            if (status >= 400) response_.error = "HTTP " + std::to_string(status);
        }
        body_.clear();
        ReleaseTransfer();
        owner_->Forget(this);
        phase_ = Phase::Done;
    }

    // Poll's side: a request that never started is now reported.
    void DeliverEarlyFailure() {
        owner_->Forget(this);
        phase_ = Phase::Done;
    }
    bool failedEarly() const { return phase_ == Phase::FailedEarly; }

    // The client is going away: the call stays, cancelled, with no way back to it.
    void Detach() {
        Cancel();
        owner_ = nullptr;
    }

private:
    enum class Phase { InFlight, FailedEarly, Done, Cancelled };

    std::string Problem() const {
        if (request_.method != "GET" && request_.method != "POST")
            return "unsupported method \"" + request_.method + "\" (GET or POST)";
        if (!std::isfinite(request_.timeoutSeconds) || request_.timeoutSeconds <= 0)
            return "timeoutSeconds must be a positive number of seconds, not " + std::to_string(request_.timeoutSeconds);
        for (const auto& [name, value] : request_.headers)
            if (std::string problem = HeaderProblem(name, value); !problem.empty()) return problem;
        return {};
    }

    bool Append(const std::string& line) {
        curl_slist* grown = curl_slist_append(headers_, line.c_str());
        if (!grown) return false;
        headers_ = grown;
        return true;
    }

    void FailEarly(std::string why) {
        ReleaseTransfer();
        response_.transportError = true;
        response_.error = std::move(why);
        phase_ = Phase::FailedEarly;
    }

    void ReleaseTransfer() {
        if (easy_) {
            if (added_ && owner_) curl_multi_remove_handle(owner_->multi, easy_);
            curl_easy_cleanup(easy_);
            easy_ = nullptr;
            added_ = false;
        }
        curl_slist_free_all(headers_);
        headers_ = nullptr;
    }

    static size_t Write(char* data, size_t size, size_t count, void* user) {
        auto* call = static_cast<CurlCall*>(user);
        const size_t bytes = size * count;
        if (call->body_.size() + bytes > call->owner_->options.maxResponseBytes) {
            call->tooLarge_ = true;
            return 0;  // curl ends the transfer with a write error
        }
        call->body_.append(data, bytes);
        return bytes;
    }

    CurlHttpClient::State* owner_;
    HttpRequest request_;  // owns the POST body curl reads from
    CURL* easy_ = nullptr;
    bool added_ = false;
    curl_slist* headers_ = nullptr;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    std::string body_;
    bool tooLarge_ = false;
    Phase phase_ = Phase::InFlight;
    HttpResponse response_;
};

}  // namespace

CurlHttpClient::State::~State() {
    for (CurlCall* call : std::vector<CurlCall*>(active)) call->Detach();
    if (multi) curl_multi_cleanup(multi);
}

CurlHttpClient::CurlHttpClient() : CurlHttpClient(Options{}) {}

CurlHttpClient::CurlHttpClient(Options options) : state_(std::make_unique<State>()) {
    InitCurlOnce();
    state_->options = std::move(options);
    state_->multi = curl_multi_init();
    if (!state_->multi) throw std::runtime_error("HTTP client: curl_multi_init failed");
}

CurlHttpClient::~CurlHttpClient() = default;

std::shared_ptr<HttpCall> CurlHttpClient::Send(HttpRequest request) {
    auto call = std::make_shared<CurlCall>(state_.get(), std::move(request));
    state_->active.push_back(call.get());
    call->Start();
    return call;
}

void CurlHttpClient::Poll() {
    int running = 0;
    curl_multi_perform(state_->multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(state_->multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        // The message dies with its handle: read it first.
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;
        void* call = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &call);
        static_cast<CurlCall*>(call)->Finish(result);
    }
    // Delivering takes the call out of the list, so the same index is looked at again.
    for (size_t i = 0; i < state_->active.size();) {
        CurlCall* call = state_->active[i];
        if (call->failedEarly())
            call->DeliverEarlyFailure();
        else
            ++i;
    }
}

size_t CurlHttpClient::inFlight() const { return state_->active.size(); }

const CurlHttpClient::Options& CurlHttpClient::options() const { return state_->options; }

}  // namespace engine
