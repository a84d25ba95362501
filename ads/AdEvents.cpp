/*
 * Formats the numbers of ad events as text for the log.
 */
#include "ads/AdEvents.hpp"

#include <charconv>

namespace ad_text {

std::string Paid(const AdValue& value) { return std::to_string(value.value) + " " + value.currencyCode; }

std::string Amount(double amount) {
    // Room for any double: the shortest form takes at most 24 characters.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, amount);
    return std::string(buffer, result.ptr);
}

}  // namespace ad_text
