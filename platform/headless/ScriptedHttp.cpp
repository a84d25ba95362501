/*
 * Stores each request with an entry that tracks its progress, and hands out a call object for it.
 * Answer only parks a response in the entry; Poll moves it into the call, which then becomes done.
 * Entry and call point at each other without owning, so delivery, cancelling and the client's
 * destruction each cut those links.
 */
#include "platform/headless/ScriptedHttp.hpp"

#include <stdexcept>
#include <utility>

namespace engine {

class ScriptedHttpClient::Call final : public HttpCall {
public:
    Call(ScriptedHttpClient* client, size_t index) : sender_(client), client_(client), index_(index) {}
    // Dropping the last pointer clears the entry's raw pointer, so Poll never reaches a destroyed
    // call.
    ~Call() override { Cancel(); }

    bool done() const override { return done_; }
    const HttpResponse& response() const override { return response_; }
    void Cancel() override {
        // Does nothing after delivery, an earlier Cancel or the client's end.
        if (done_ || !client_) return;
        Entry& entry = client_->entries_[index_];
        // An answer already given but not yet polled is dropped too, since Poll passes over
        // cancelled entries.
        entry.status = Status::Cancelled;
        entry.call = nullptr;
        client_ = nullptr;
    }

    void Deliver(HttpResponse response) {
        response_ = std::move(response);
        done_ = true;
        client_ = nullptr;
    }
    // Used when the client goes first: a later Cancel then finds no client and leaves its freed
    // entries alone.
    void Detach() { client_ = nullptr; }
    size_t index() const { return index_; }
    const ScriptedHttpClient* sender() const { return sender_; }

private:
    const ScriptedHttpClient* sender_;  // only compared, never followed: it may be gone
    ScriptedHttpClient* client_;
    size_t index_;
    bool done_ = false;
    HttpResponse response_;
};

ScriptedHttpClient::~ScriptedHttpClient() {
    // Calls that outlive the client stay not done, as with the real client.
    for (Entry& entry : entries_)
        if (entry.call) entry.call->Detach();
}

std::shared_ptr<HttpCall> ScriptedHttpClient::Send(HttpRequest request) {
    // Both vectors grow by one here and never shrink, so one index fits the request, its entry and
    // its call.
    const size_t index = requests_.size();
    requests_.push_back(std::move(request));
    auto call = std::make_shared<Call>(this, index);
    // The entry holds a plain pointer, because a shared one would keep the call alive after the
    // caller dropped it.
    entries_.push_back({Status::Pending, {}, call.get()});
    return call;
}

void ScriptedHttpClient::Poll() {
    ++polls_;
    for (Entry& entry : entries_) {
        if (entry.status != Status::Answered) continue;
        entry.status = Status::Done;
        // The link is cleared before delivery, so neither a second Poll nor the client's
        // destructor touches this call again.
        Call* call = std::exchange(entry.call, nullptr);
        call->Deliver(std::move(entry.answer));
    }
}

std::vector<size_t> ScriptedHttpClient::pending() const {
    std::vector<size_t> waiting;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].status == Status::Pending) waiting.push_back(i);
    return waiting;
}

ScriptedHttpClient::Status ScriptedHttpClient::status(size_t index) const {
    if (index >= entries_.size())
        throw std::out_of_range("scripted HTTP: no request " + std::to_string(index) + " (" +
                                std::to_string(entries_.size()) + " sent)");
    return entries_[index].status;
}

ScriptedHttpClient::Entry& ScriptedHttpClient::PendingEntry(size_t index) {
    // An unknown number throws std::out_of_range here, which is itself a std::logic_error.
    const Status now = status(index);
    if (now != Status::Pending)
        throw std::logic_error("scripted HTTP: request " + std::to_string(index) + " (" + requests_[index].method + " " +
                               requests_[index].url + ") is " + ToString(now) + ", not pending");
    return entries_[index];
}

void ScriptedHttpClient::Answer(size_t index, HttpResponse response) {
    // A transport failure is left out, so its own text reaches the caller as given, even when
    // empty.
    Entry& entry = PendingEntry(index);
    if (!response.transportError && response.status >= 400 && response.error.empty())
        response.error = "HTTP " + std::to_string(response.status);
    entry.answer = std::move(response);
    entry.status = Status::Answered;
}

void ScriptedHttpClient::Answer(size_t index, long status, std::string body) {
    HttpResponse response;
    response.status = status;
    response.body = std::move(body);
    Answer(index, std::move(response));
}

void ScriptedHttpClient::Answer(const std::shared_ptr<HttpCall>& call, HttpResponse response) {
    // The cast gives null for a null pointer as well as for another kind of call, so both end in
    // the error below.
    const auto* ours = dynamic_cast<const Call*>(call.get());
    if (!ours || ours->sender() != this) throw std::logic_error("scripted HTTP: that call was not sent through this client");
    // The call keeps its index after delivery or cancelling, so answering it again reaches
    // PendingEntry and throws with the request's details.
    Answer(ours->index(), std::move(response));
}

void ScriptedHttpClient::FailTransport(size_t index, std::string error) {
    HttpResponse response;
    response.transportError = true;
    response.error = std::move(error);
    Answer(index, std::move(response));
}

const char* ToString(ScriptedHttpClient::Status status) {
    switch (status) {
        case ScriptedHttpClient::Status::Pending: return "pending";
        case ScriptedHttpClient::Status::Answered: return "answered";
        case ScriptedHttpClient::Status::Done: return "done";
        case ScriptedHttpClient::Status::Cancelled: return "cancelled";
    }
    return "?";
}

}  // namespace engine
