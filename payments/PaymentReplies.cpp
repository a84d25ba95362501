/*
 * Turns the service's JSON replies into OrderReply and QueryReply. Both readers take the same
 * path: reset the result, then check the object, its status and its data, stopping at the first
 * thing that is wrong. False means a malformed reply, with the reason in error. True can also mean
 * that the service refused or did not answer, so a caller must look at kind or answered as well.
 */
#include "payments/PaymentReplies.hpp"

#include <charconv>

#include "payments/PaymentProtocol.hpp"

namespace payments {

namespace {
using Json = nlohmann::ordered_json;

// The member's text, or false when it is absent or not a plain value.
bool TextMember(const Json& object, const char* name, std::string& out) {
    if (!object.is_object() || !object.contains(name)) return false;
    const Json& value = object.at(name);
    // Null, arrays and objects are turned away here, since TextOf would give "" or a JSON dump for
    // them as if it were a value.
    if (!value.is_string() && !value.is_number() && !value.is_boolean()) return false;
    out = payment_protocol::TextOf(value);
    return true;
}
}  // namespace

bool ReadOrderReply(const Json& reply, OrderReply& out, std::string& error) {
    // Clears what an earlier reply left. The default kind is Refused, so the early return for a
    // refusal needs to set nothing.
    out = OrderReply{};
    if (!reply.is_object()) {
        error = "order reply is not a JSON object";
        return false;
    }
    std::string status;
    if (!TextMember(reply, "status", status)) {
        error = "order reply without status";
        return false;
    }
    // The comparison is on text: 1 and "1" pass, while 1.0 reads as "1.0" and true as "true", and
    // both count as refused.
    if (status != "1") return true;  // refused
    if (!reply.contains("data") || !reply["data"].is_object()) {
        error = "order reply without data";
        return false;
    }
    const Json& data = reply["data"];
    std::string step;
    if (!TextMember(data, "step", step)) {
        error = "order reply without data.step";
        return false;
    }
    // Any other step means there is no page to open; the order number is optional then, but
    // required along with the url for a page.
    if (step != "webview") {
        out.kind = OrderReply::Kind::NoPage;
        if (!TextMember(data, "order_no", out.orderNo)) out.orderNo.clear();
        return true;
    }
    if (!TextMember(data, "order_no", out.orderNo) || out.orderNo.empty()) {
        error = "order reply without data.order_no";
        return false;
    }
    if (!TextMember(data, "url", out.url) || out.url.empty()) {
        error = "order reply without data.url";
        return false;
    }
    // Set last, so a reply that fails above keeps the kind Refused even if orderNo is already
    // filled.
    out.kind = OrderReply::Kind::Page;
    return true;
}

bool ReadQueryReply(const Json& reply, QueryReply& out, std::string& error) {
    out = QueryReply{};
    if (!reply.is_object()) {
        error = "query reply is not a JSON object";
        return false;
    }
    std::string status;
    if (!TextMember(reply, "status", status)) {
        error = "query reply without status";
        return false;
    }
    if (status != "1") return true;  // the query was not answered
    if (!reply.contains("data") || !reply["data"].is_object()) {
        error = "query reply without data";
        return false;
    }
    std::string text;
    // TextMember lets booleans through, so they are excluded here and reported as a missing
    // status.
    if (!TextMember(reply["data"], "status", text) || reply["data"]["status"].is_boolean()) {
        error = "query reply without data.status";
        return false;
    }
    int64_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars stops at the first character that does not fit, so the end must be reached too:
    // "3" gives 3, "3.0" stops at the point and fails. A number too large for int64_t fails
    // through ec.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc{} || ptr != end) {
        error = "query reply with data.status that is not an integer";
        return false;
    }
    out.answered = true;
    out.status = value;
    return true;
}

}  // namespace payments
