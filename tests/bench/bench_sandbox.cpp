/*
 * Measures how fast the local payment sandbox answers signed order queries over HTTP. The
 * benchmark starts a sandbox on its own temporary data folder, places one order through the HTTP
 * interface, then times batches of 1,000 queries for that order's number. The sandbox has to be
 * started first, since its base URL, key and secret feed everything after.
 */
#include <benchmark/benchmark.h>

#include "payments/PaymentProtocol.hpp"
#include "tools/sandbox/HttpLib.hpp"
#include "tools/sandbox/PaymentSandbox.hpp"

#include <chrono>
#include <filesystem>
#include <random>

namespace {

using Json = payment_protocol::Json;

// 1,000 signed order queries, each built and signed as the game does, on one
// keep-alive loopback connection to the sandbox (plain HTTP, SQLite lookups).
void BM_SandboxThousandQueries(benchmark::State& state) {
    std::random_device device;
    const auto folder = std::filesystem::temp_directory_path() / ("tessaroo-bench-sandbox-" + std::to_string(device()));
    payment_sandbox::PaymentSandbox sandbox;
    payment_sandbox::PaymentSandbox::Options options;
    options.dataFolder = folder;
    std::string error;
    if (!sandbox.Start(options, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    httplib::Client client(sandbox.BaseUrl());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);  // as libcurl, the game's client, does
    const httplib::Headers headers = {{"Content-Type", "application/json;charset=utf-8"}};
    // Fields shared by the order and the queries, with the time read anew on each call. Callers
    // add their own fields first and sign last, so the signature is computed over the finished
    // object.
    auto base = [&] {
        const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch()).count();
        return Json{{"timestamp", std::to_string(now)}, {"nonce", "k3x9q2m7"}, {"app_key", sandbox.appKey()},
                    {"app_user_id", "42"}};
    };
    Json order = base();
    order["app_order_id"] = "bench-order";
    order["amount"] = "5";
    order["callback_url"] = "http://";
    payment_protocol::AddSignature(order, sandbox.appSecret());
    const auto made = client.Post("/api/v1/payments/paypal", headers, order.dump(), "application/json;charset=utf-8");
    // Parsing with exceptions off turns a malformed body into a discarded value, and a failed
    // request gives null. Neither is an object, so both end in the skip below.
    const Json reply = made ? Json::parse(made->body, nullptr, false) : Json();
    if (!reply.is_object() || reply.value("status", "") != "1") {
        state.SkipWithError("the sandbox refused the order");
        return;
    }
    const std::string orderNo = reply["data"]["order_no"];

    int64_t answered = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            Json query = base();
            query["order_no"] = orderNo;
            payment_protocol::AddSignature(query, sandbox.appSecret());
            const auto result =
                client.Get(("/api/v1/client/orders/query?" + payment_protocol::QueryText(query)).c_str(), headers);
            // The body is searched as text, so a match needs the status written exactly so, with
            // no space after the colon.
            if (result && result->status == 200 && result->body.find("\"status\":\"1\"") != std::string::npos)
                ++answered;
        }
    }
    // Three iterations must give 3,000 answers; a single miss marks the run as an error.
    if (answered != state.iterations() * 1000) state.SkipWithError("some queries were not answered");
    sandbox.Stop();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SandboxThousandQueries)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
