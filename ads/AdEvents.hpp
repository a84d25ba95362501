#pragma once
#include <cstdint>
#include <string>

// The ad network's event arguments, as plain values. No network is linked in
// this build: these let the placements' handlers be written, and called from
// tests, the same way a network binding would call them.

// What the network says about the request that filled an ad.
struct AdResponse {
    std::string description;
};

struct AdError {
    std::string description;  // the whole report, as the network prints it
    std::string message;      // its short reason
};

// The revenue the network reports for one impression, in its own units.
struct AdValue {
    int64_t value = 0;
    std::string currencyCode;
};

struct AdReward {
    std::string type;
    double amount = 0;
};

// A filled ad of any format, standing for the network's ad object.
struct LoadedAd {
    AdResponse response;
};

namespace ad_text {

// Category of every line the ad layer logs.
inline constexpr const char* kLogCategory = "Ads";

// "{0} {1}" of a paid event: the value in decimal, then the currency code.
std::string Paid(const AdValue& value);

// The shortest text that reads back as the same double (std::to_chars without a
// precision), so 2.5 is "2.5" and 10 is "10", never "10.000000".
std::string Amount(double amount);

}  // namespace ad_text
