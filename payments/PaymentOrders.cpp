/*
 * Keeps the payment orders as one JSON text in the preference store and reads them back. No list
 * is held between calls: Find and Put each parse the stored text anew through Load. Put then
 * replaces or appends one order and passes the list to Write, which prunes ended orders and stores
 * the text. ToJson and FromJson hold the format, and both depend on the state words that ToString
 * returns.
 */
#include "payments/PaymentOrders.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/Log.hpp"
#include "platform/Preferences.hpp"

namespace {
using Json = nlohmann::ordered_json;

// Indexed by the enum's value, so the order here must follow OrderState. The words are also the
// stored form: after renaming one, a record holding the old word fails in FromJson and Load
// returns no orders.
constexpr const char* kStates[] = {"pending", "credited", "failed", "given_up"};
constexpr const char* kKinds[] = {"web", "card"};
}  // namespace

const char* ToString(OrderKind kind) { return kKinds[static_cast<int>(kind)]; }
const char* ToString(OrderState state) { return kStates[static_cast<int>(state)]; }

std::string PaymentOrderBook::ToJson(const std::vector<PaymentOrder>& orders) {
    Json list = Json::array();
    for (const PaymentOrder& o : orders) {
        list.push_back(Json{{"order_no", o.orderNo},
                            {"coins", o.coins},
                            {"kind", ToString(o.kind)},
                            {"state", ToString(o.state)},
                            {"attempts", o.attempts},
                            {"last_query_ms", o.lastQueryMs}});
    }
    // The replace handler writes a replacement character for invalid UTF-8, where the default
    // would throw. An indent of -1 keeps the text on one line.
    return list.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool PaymentOrderBook::FromJson(const std::string& text, std::vector<PaymentOrder>& orders, std::string& error) {
    orders.clear();
    // With exceptions off, broken text gives a discarded value, which is not an array and so ends
    // in the check below.
    const Json list = Json::parse(text, nullptr, false);
    if (!list.is_array()) {
        error = "not a JSON list";
        return false;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& o = list[i];
        const std::string where = "order " + std::to_string(i) + ": ";
        if (!o.is_object() || !o.contains("order_no") || !o["order_no"].is_string() || !o.contains("coins") ||
            !o["coins"].is_number_integer() || !o.contains("state") || !o["state"].is_string()) {
            // One bad order fails the whole list. The orders read before it are still in the
            // output then, so a caller must not use them after false.
            error = where + "needs order_no, coins and state";
            return false;
        }
        PaymentOrder order;
        order.orderNo = o["order_no"].get<std::string>();
        order.coins = o["coins"].get<int>();
        const std::string state = o["state"].get<std::string>();
        const auto s = std::find(std::begin(kStates), std::end(kStates), state);
        if (s == std::end(kStates)) {
            error = where + "unknown state \"" + state + "\"";
            return false;
        }
        // The position in kStates is the enum's value: "failed" is found at index 2, which is
        // OrderState::Failed.
        order.state = static_cast<OrderState>(s - std::begin(kStates));
        // A record without a kind counts as web, and so does any word other than "card".
        order.kind = o.value("kind", std::string("web")) == "card" ? OrderKind::Card : OrderKind::Web;
        // Both counters are optional; absent or not an integer, they keep the struct's 0.
        if (o.contains("attempts") && o["attempts"].is_number_integer()) order.attempts = o["attempts"].get<int>();
        if (o.contains("last_query_ms") && o["last_query_ms"].is_number_integer())
            order.lastQueryMs = o["last_query_ms"].get<int64_t>();
        orders.push_back(std::move(order));
    }
    return true;
}

std::vector<PaymentOrder> PaymentOrderBook::Load(const engine::Preferences& store) {
    std::vector<PaymentOrder> orders;
    if (!store.HasKey(kKey)) return orders;
    std::string error;
    if (!FromJson(store.GetString(kKey), orders, error)) {
        engine::Log::Error("Payments", std::string("the stored payment orders (") + kKey + ") are unreadable: " + error);
        // Drops the orders that FromJson had read before it met the bad one.
        orders.clear();
    }
    return orders;
}

std::optional<PaymentOrder> PaymentOrderBook::Find(const engine::Preferences& store, const std::string& orderNo) {
    // The loaded list lives until the loop ends, so the match can be moved out of it.
    for (PaymentOrder& o : Load(store))
        if (o.orderNo == orderNo) return std::move(o);
    return std::nullopt;
}

void PaymentOrderBook::Write(engine::Preferences& store, std::vector<PaymentOrder> orders) {
    // Drop the oldest ended orders beyond the ones kept; pending ones always stay.
    size_t ended = 0;
    for (const PaymentOrder& o : orders) ended += o.state != OrderState::Pending;
    // Put appends new orders, so the front holds the oldest. With 34 ended orders the first two
    // ended ones from the front go, and pending ones between them are stepped over. erase already
    // returns the next element, hence the step only in the other branch.
    for (auto it = orders.begin(); ended > kKeepEnded && it != orders.end();) {
        if (it->state != OrderState::Pending) {
            it = orders.erase(it);
            --ended;
        } else {
            ++it;
        }
    }
    store.SetString(kKey, ToJson(orders));
}

bool PaymentOrderBook::Put(engine::Preferences& store, const PaymentOrder& order) {
    std::vector<PaymentOrder> orders = Load(store);
    const auto same = std::find_if(orders.begin(), orders.end(),
                                   [&](const PaymentOrder& o) { return o.orderNo == order.orderNo; });
    // Replacing in place keeps the order's position, which Write takes as its age when it prunes.
    if (same != orders.end()) *same = order;
    else orders.push_back(order);
    // Write opens no batch itself, so the batch has to exist before it is called; the commit's
    // result is what the caller gets.
    engine::PreferenceBatch batch(store);
    Write(store, std::move(orders));
    return batch.Commit();
}
