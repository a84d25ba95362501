#pragma once
#include <nlohmann/json.hpp>
#include <string>

// The unit identifiers of one placement. No identifier is built in: they come
// from the game's settings, and a unit left empty requests nothing.
struct AdUnitIds {
    std::string test;     // the network's test unit
    std::string android;  // the production unit
    std::string ios;      // kept for the other mobile build; never used here
    // Test units unless the settings say otherwise, so a development build
    // never asks for production ads by accident.
    bool isTest = true;
};

struct AdUnitConfig {
    AdUnitIds banner, interstitial, rewarded, appOpen;

    // Reads the "ads" member of the settings:
    //   {"banner": {"test": "...", "android": "...", "ios": "...", "isTest": false},
    //    "interstitial": {...}, "rewarded": {...}, "appOpen": {...}}
    // Every member is optional; a missing one keeps its default, and a null
    // "ads" is the defaults. A member of the wrong type or an unknown name
    // (a misspelt "isTest" would silently switch to production units) sets
    // `error`, naming it as "ads.banner.isTest", and gives the defaults.
    static AdUnitConfig FromJson(const nlohmann::json& ads, std::string& error);
};
