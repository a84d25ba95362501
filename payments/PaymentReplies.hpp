#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

// Reading the service's replies. Members are read by their text form, so the
// number 3 and the string "3" are the same. A reply that lacks what the flow
// reads is bad: false, with the reason for the log.
namespace payments {

struct OrderReply {
    enum class Kind { Refused, Page, NoPage } kind = Kind::Refused;
    std::string orderNo;  // with a page always; without one when the service gave it
    std::string url;      // with a page
};
bool ReadOrderReply(const nlohmann::ordered_json& reply, OrderReply& out, std::string& error);

struct QueryReply {
    bool answered = false;  // "status" "1"
    int64_t status = 0;     // "data" -> "status": 3 paid, up to 1 pending, otherwise failed
};
bool ReadQueryReply(const nlohmann::ordered_json& reply, QueryReply& out, std::string& error);

enum class OrderStatus { Pending, Paid, Failed };
inline OrderStatus StatusOf(int64_t status) {
    return status == 3 ? OrderStatus::Paid : status <= 1 ? OrderStatus::Pending : OrderStatus::Failed;
}

}  // namespace payments
