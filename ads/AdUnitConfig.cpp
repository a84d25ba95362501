/*
 * Turns the "ads" settings object into unit ids by matching keys against small tables of names and
 * pointers: FromJson finds the placement, then ReadIds fills that placement's members. The first
 * fault stops the reading, and its message comes back from ReadIds into `error`, while the partly
 * filled result is dropped for a default one. Faulty and absent settings both give defaults, so a
 * caller tells them apart by `error`.
 */
#include "ads/AdUnitConfig.hpp"

#include <array>
#include <optional>
#include <utility>

namespace {

using nlohmann::json;

std::string Found(const json& value) { return std::string(value.type_name()); }

// Reads one placement's object into `ids`; on a fault returns the message.
std::optional<std::string> ReadIds(const json& object, const std::string& where, AdUnitIds& ids) {
    // A null placement is a fault, unlike a null "ads": {"banner": null} gives "ads.banner:
    // expected an object, found null".
    if (!object.is_object()) return where + ": expected an object, found " + Found(object);
    const std::array<std::pair<const char*, std::string*>, 3> texts{
        {{"test", &ids.test}, {"android", &ids.android}, {"ios", &ids.ios}}};
    for (const auto& [key, value] : object.items()) {
        const std::string path = where + "." + key;
        if (key == "isTest") {
            if (!value.is_boolean()) return path + ": expected true or false, found " + Found(value);
            ids.isTest = value.get<bool>();
            continue;
        }
        // Stays null when no table entry matches, which is how an unknown name is told from a
        // known one.
        std::string* target = nullptr;
        for (const auto& [name, field] : texts)
            if (key == name) target = field;
        if (!target) return path + ": unknown member (known: test, android, ios, isTest)";
        if (!value.is_string()) return path + ": expected a string, found " + Found(value);
        *target = value.get<std::string>();
    }
    return std::nullopt;
}

}  // namespace

AdUnitConfig AdUnitConfig::FromJson(const nlohmann::json& ads, std::string& error) {
    // Cleared first, so a message left from an earlier call is not taken for a fault of this one.
    error.clear();
    AdUnitConfig config;
    if (ads.is_null()) return config;
    if (!ads.is_object()) {
        error = "ads: expected an object, found " + Found(ads);
        return {};
    }
    const std::array<std::pair<const char*, AdUnitIds*>, 4> placements{{{"banner", &config.banner},
                                                                         {"interstitial", &config.interstitial},
                                                                         {"rewarded", &config.rewarded},
                                                                         {"appOpen", &config.appOpen}}};
    for (const auto& [key, value] : ads.items()) {
        AdUnitIds* target = nullptr;
        for (const auto& [name, ids] : placements)
            if (key == name) target = ids;
        if (!target) {
            error = "ads." + key + ": unknown placement (known: banner, interstitial, rewarded, appOpen)";
            return {};
        }
        if (auto fault = ReadIds(value, "ads." + key, *target)) {
            error = std::move(*fault);
            return {};
        }
    }
    return config;
}
