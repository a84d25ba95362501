#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Preferences;
}

enum class OrderKind { Web, Card };
// pending: the service may still report it paid; credited: its coins are in
// the balance (set in the same store batch as the balance); failed: the
// service said so; given_up: pending past the last recovery query.
enum class OrderState { Pending, Credited, Failed, GivenUp };

// One order the service has accepted, from before its page opens until its
// coins are credited or it ends otherwise.
struct PaymentOrder {
    std::string orderNo;  // the service's order number
    int coins = 0;        // what it credits: the pack confirmed, whatever opens later
    OrderKind kind = OrderKind::Web;
    OrderState state = OrderState::Pending;
    int attempts = 0;          // recovery queries made after its flow ended
    int64_t lastQueryMs = 0;   // UTC ms of the last query (or of its creation)
};

const char* ToString(OrderKind kind);
const char* ToString(OrderState state);

// The order records in the preference store: one JSON array under kKey, e.g.
//   [{"order_no":"PO123","coins":500,"kind":"web","state":"pending","attempts":0,"last_query_ms":1767225600000}]
// Pending orders are kept until they end; ended ones only the latest kKeepEnded.
class PaymentOrderBook {
public:
    static constexpr const char* kKey = "payment_orders";
    static constexpr size_t kKeepEnded = 32;

    // An unreadable record is logged and read as no orders.
    static std::vector<PaymentOrder> Load(const engine::Preferences& store);
    static std::optional<PaymentOrder> Find(const engine::Preferences& store, const std::string& orderNo);
    // Writes the list (pruned) without a batch of its own: for use inside one.
    static void Write(engine::Preferences& store, std::vector<PaymentOrder> orders);
    // Adds or replaces the order with its number, in a batch; false when it did not land.
    static bool Put(engine::Preferences& store, const PaymentOrder& order);

    static std::string ToJson(const std::vector<PaymentOrder>& orders);
    // False with error when the text is not a list of orders.
    static bool FromJson(const std::string& text, std::vector<PaymentOrder>& orders, std::string& error);
};
