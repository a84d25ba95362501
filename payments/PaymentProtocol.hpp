#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

// The payment service's signed wire format, shared by the game's client and
// the local sandbox that plays the service.
namespace payment_protocol {

using Json = nlohmann::ordered_json;

// The text that is hashed: for each member name in byte order, Base64 of the
// name, Base64 of the value unless it is empty, "&"; then the secret. Values
// are taken by their text form (a number's digits, a string's characters).
std::string SignedText(const Json& members, std::string_view secret);
// MD5 of SignedText, lower-case hex.
std::string Signature(const Json& members, std::string_view secret);
// Adds "signature" after the other members.
void AddSignature(Json& members, std::string_view secret);
// True when members carries a "signature" equal to the signature of the other members.
bool SignatureHolds(const Json& members, std::string_view secret);

// A member's text form: a string as it is, a number by its digits, anything else dumped.
std::string TextOf(const Json& value);

// RFC 3986: everything but letters, digits and "-._~" as %XX.
std::string PercentEncode(std::string_view text);
// name=value&name=value in member order, names and values percent-encoded.
std::string QueryText(const Json& members);

}  // namespace payment_protocol
