#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace payment_sandbox {

// The requests of the payment protocol, as the fault switches and counters name them.
enum class Endpoint { WebOrder, CardOrder, Query, Page, Confirm, Cancel, Control };
inline constexpr int kEndpointCount = 7;
const char* EndpointName(Endpoint endpoint);

// Bits of Faults::endpoints.
inline constexpr unsigned kWebOrderBit = 1u << static_cast<int>(Endpoint::WebOrder);
inline constexpr unsigned kCardOrderBit = 1u << static_cast<int>(Endpoint::CardOrder);
inline constexpr unsigned kQueryBit = 1u << static_cast<int>(Endpoint::Query);
inline constexpr unsigned kOrderBits = kWebOrderBit | kCardOrderBit;
inline constexpr unsigned kProtocolBits = kOrderBits | kQueryBit;

// Ways the sandbox misbehaves on purpose, so the game's handling of a bad
// service can be tried. A default Faults is a well-behaved service.
//
// The answer-replacing faults (drop, httpStatus, notJson) act before the
// request is looked at: the order is not created, the query not counted.
struct Faults {
    // Which requests the set applies to (bits above); the page faults below
    // (late payment) apply to the page whatever this says.
    unsigned endpoints = kProtocolBits;
    // How many matching requests the set still applies to; negative: no end.
    int times = -1;

    int delayMs = 0;               // wait this long before answering
    bool dropConnection = false;   // close the connection without a usable answer
    int httpStatus = 0;            // answer this HTTP status (4xx/5xx) instead; 0: off
    bool notJson = false;          // answer 200 with a body that is not JSON
    bool refuseOrders = false;     // order requests answer "status": "0"
    bool wrongStep = false;        // order requests answer a step other than "webview", no order made
    // Leave this member out of the reply: "status", "data", "data.step",
    // "data.status", "data.url" or "data.order_no"; empty: off.
    std::string omitMember;
    // Queries answer this as "data"/"status" (any JSON value: 7, "3x", 3.5).
    std::optional<nlohmann::ordered_json> queryStatus;
    bool chargeCards = false;      // card orders are charged at once: step "charged", order paid

    // Late payment: Pay on the page leaves the order pending, and it becomes
    // paid at the K-th query after that.
    int paidAfterQueries = 0;
    // Pay on the page leaves the order pending for good; only MarkPaid pays it.
    bool payOnlyByApi = false;
};

// The control endpoint's spelling of Faults: snake_case members, each optional;
// "endpoints" is a list of names ("web_order", "card_order", "query").
// False with error naming the member when the object does not fit.
bool FaultsFromJson(const nlohmann::ordered_json& json, Faults& faults, std::string& error);

}  // namespace payment_sandbox
