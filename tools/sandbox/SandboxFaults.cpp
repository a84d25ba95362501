/*
 * Turns a JSON object of fault switches into a Faults value, and endpoints into their names.
 * FaultsFromJson goes through the members in order, checks each with ReadBool, ReadInt or a test
 * of its own, and stops at the first that does not fit. The result is gathered in a local value
 * and handed over once the whole object has passed, so after a failure the caller still has its
 * old set.
 */
#include "tools/sandbox/SandboxFaults.hpp"

#include <set>

namespace payment_sandbox {

// The switch has no default, so a compiler that checks enum switches can point out a newly added
// endpoint. A value outside the enum gives "unknown".
const char* EndpointName(Endpoint endpoint) {
    switch (endpoint) {
        case Endpoint::WebOrder: return "web_order";
        case Endpoint::CardOrder: return "card_order";
        case Endpoint::Query: return "query";
        case Endpoint::Page: return "page";
        case Endpoint::Confirm: return "confirm";
        case Endpoint::Cancel: return "cancel";
        case Endpoint::Control: return "control";
    }
    return "unknown";
}

namespace {

const std::set<std::string> kOmittable = {"status", "data", "data.step", "data.status", "data.url", "data.order_no"};

// Takes only JSON true and false; 0, 1 and "true" are refused, and out is then left as it was.
bool ReadBool(const nlohmann::ordered_json& value, const std::string& name, bool& out, std::string& error) {
    if (!value.is_boolean()) {
        error = "\"" + name + "\" must be true or false";
        return false;
    }
    out = value.get<bool>();
    return true;
}

bool ReadInt(const nlohmann::ordered_json& value, const std::string& name, int low, int high, int& out,
             std::string& error) {
    // The range is checked at 64 bits before narrowing to int, so 4294967297 is refused instead of
    // turning into 1. A number written as 2.0 is a float in JSON terms and is refused as well.
    if (!value.is_number_integer() || value.get<int64_t>() < low || value.get<int64_t>() > high) {
        error = "\"" + name + "\" must be a whole number from " + std::to_string(low) + " to " + std::to_string(high);
        return false;
    }
    out = static_cast<int>(value.get<int64_t>());
    return true;
}

}  // namespace

bool FaultsFromJson(const nlohmann::ordered_json& json, Faults& faults, std::string& error) {
    if (!json.is_object()) {
        error = "the faults must be a JSON object";
        return false;
    }
    // Starts from the defaults, not from the caller's current faults: {"times": 3} also switches
    // off whatever was on before.
    Faults read;
    for (const auto& [name, value] : json.items()) {
        bool ok = true;
        if (name == "endpoints") {
            if (!value.is_array()) {
                error = "\"endpoints\" must be a list of names";
                return false;
            }
            // The default has all three protocol bits set, so it is cleared before the named ones
            // are added. ["web_order", "query"] gives 1 | 4 = 5, a repeated name changes nothing,
            // and an empty list leaves no endpoint selected.
            read.endpoints = 0;
            for (const auto& entry : value) {
                // An entry that is not a string is dumped as JSON text, so a 7 ends up in the
                // error message instead of throwing.
                const std::string text = entry.is_string() ? entry.get<std::string>() : entry.dump();
                if (text == "web_order") read.endpoints |= kWebOrderBit;
                else if (text == "card_order") read.endpoints |= kCardOrderBit;
                else if (text == "query") read.endpoints |= kQueryBit;
                else {
                    error = "\"endpoints\" names an unknown endpoint " + text + " (web_order, card_order, query)";
                    return false;
                }
            }
        } else if (name == "times") ok = ReadInt(value, name, -1, 1000000, read.times, error);
        else if (name == "delay_ms") ok = ReadInt(value, name, 0, 60000, read.delayMs, error);
        else if (name == "drop_connection") ok = ReadBool(value, name, read.dropConnection, error);
        else if (name == "http_status") {
            ok = ReadInt(value, name, 0, 599, read.httpStatus, error);
            // ReadInt lets 0 to 599 through; this narrows it to 0 (off) or 400 to 599, so 200 is
            // refused.
            if (ok && read.httpStatus != 0 && read.httpStatus < 400) {
                error = "\"http_status\" must be 0 or a 4xx/5xx status";
                ok = false;
            }
        } else if (name == "not_json") ok = ReadBool(value, name, read.notJson, error);
        else if (name == "refuse_orders") ok = ReadBool(value, name, read.refuseOrders, error);
        else if (name == "wrong_step") ok = ReadBool(value, name, read.wrongStep, error);
        else if (name == "omit_member") {
            // The empty string means off and is not in kOmittable, so it is let through
            // separately.
            if (!value.is_string() || (!value.get<std::string>().empty() && !kOmittable.count(value.get<std::string>()))) {
                error = "\"omit_member\" must be one of status, data, data.step, data.status, data.url, data.order_no";
                return false;
            }
            read.omitMember = value.get<std::string>();
        } else if (name == "query_status") {
            // A JSON null means no override; anything else is kept with its type, so 7 and "7"
            // stay different answers.
            if (value.is_null()) read.queryStatus.reset();
            else read.queryStatus = value;
        } else if (name == "charge_cards") ok = ReadBool(value, name, read.chargeCards, error);
        else if (name == "paid_after_queries") ok = ReadInt(value, name, 0, 1000000, read.paidAfterQueries, error);
        else if (name == "pay_only_by_api") ok = ReadBool(value, name, read.payOnlyByApi, error);
        else {
            // Unknown names are errors, so a misspelt switch does not pass unnoticed as a fault
            // that never happens.
            error = "unknown fault \"" + name + "\"";
            return false;
        }
        if (!ok) return false;
    }
    faults = read;
    return true;
}

}  // namespace payment_sandbox
