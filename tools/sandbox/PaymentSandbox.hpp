#pragma once
#include "tools/sandbox/SandboxFaults.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace payment_sandbox {

// A local stand-in for the operator's payment service: a real HTTP or HTTPS
// server that accepts the game's three signed requests, keeps orders in
// SQLite, serves a payment page, and misbehaves on request (Faults).
// Every member may be called from any thread.
class PaymentSandbox {
public:
    struct Options {
        std::string host = "127.0.0.1";
        int port = 0;  // 0: any free port
        bool tls = false;
        // TLS: both given, or both empty for a self-signed pair made once and kept in dataFolder.
        std::filesystem::path certFile, keyFile;
        std::filesystem::path dataFolder;  // holds payment-sandbox.sqlite3; created when missing
        // Empty: generated once and kept in the store, so a restart keeps them.
        std::string appKey, appSecret;
        int timestampWindowSeconds = 300;
        std::string returnPath = "/return", cancelPath = "/cancel";
        // Empty: the control endpoint (POST /sandbox/faults) is off.
        std::string controlToken;
    };

    struct Counters {
        std::array<int64_t, kEndpointCount> requests{};  // by Endpoint
        std::map<std::string, int64_t> ordersByState;     // "pending", "paid", "failed"
        int64_t Requests(Endpoint endpoint) const { return requests[static_cast<int>(endpoint)]; }
        int64_t Orders(const std::string& state) const {
            auto found = ordersByState.find(state);
            return found == ordersByState.end() ? 0 : found->second;
        }
    };

    PaymentSandbox();
    ~PaymentSandbox();  // stops
    PaymentSandbox(const PaymentSandbox&) = delete;
    PaymentSandbox& operator=(const PaymentSandbox&) = delete;

    // Opens the store and listens; the server runs on its own threads.
    // False with error when it cannot (busy port, bad folder, bad certificate).
    // The same as Prepare, then Serve.
    bool Start(Options options, std::string& error);
    // Everything but the server's threads: the store is open, the keys and the
    // port are fixed and the socket listens, so BaseUrl, appKey and appSecret
    // hold; connections wait in the socket's queue until Serve. For a game
    // that may never need its sandbox: no thread runs until then.
    bool Prepare(Options options, std::string& error);
    // Starts the server's threads on a prepared sandbox and returns once its
    // loop runs; true at once when already serving. False with error when it
    // was not prepared or its loop ends at once (the sandbox is stopped then).
    bool Serve(std::string& error);
    // Stops serving, or closes a prepared socket (its waiting connections are refused).
    void Stop();
    bool Running() const;  // prepared or serving
    bool Serving() const;

    std::string BaseUrl() const;  // "http://127.0.0.1:PORT" or "https://..."
    int port() const;
    std::string appKey() const;
    std::string appSecret() const;
    std::filesystem::path caFile() const;  // the certificate a client trusts for TLS; empty without TLS

    // Fault switches: one global set, and sets per app_order_id or order_no
    // that take its place for that order while they last.
    void SetFaults(const Faults& faults);
    void SetOrderFaults(const std::string& appOrderIdOrOrderNo, const Faults& faults);
    void ClearFaults();  // global and per order

    // Pays a pending order now, as if the payer had finished after closing the page.
    bool MarkPaid(const std::string& orderNo);
    // Pays as the page's Pay button does (late-payment faults apply).
    bool Pay(const std::string& orderNo);
    // "pending", "paid", "failed"; empty for an unknown order.
    std::string OrderState(const std::string& orderNo) const;
    // The order made for an app_order_id; empty when none.
    std::string OrderNoFor(const std::string& appOrderId) const;

    Counters counters() const;
    void ResetRequestCounters();

    struct State;  // shared with the request handlers

private:
    void StopLocked();
    std::unique_ptr<State> state;
};

}  // namespace payment_sandbox
