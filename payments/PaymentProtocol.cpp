/*
 * Signs and checks the service's JSON messages and writes them as query text. SignedText flattens
 * the members, Signature hashes that text, and both AddSignature and SignatureHolds go through
 * Signature, so the two sides agree as long as they share the secret and the value texts. The
 * "signature" member is left out of the hashed text, which lets a message be checked just as it
 * arrived.
 */
#include "payments/PaymentProtocol.hpp"

#include <algorithm>
#include <vector>

#include "platform/Crypto.hpp"

namespace payment_protocol {

std::string TextOf(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return "";
    return value.dump();
}

std::string SignedText(const Json& members, std::string_view secret) {
    std::vector<std::string> names;
    for (const auto& [name, value] : members.items())
        if (name != "signature") names.push_back(name);
    // Byte order, which for these ASCII names is the service's ordinal order.
    std::sort(names.begin(), names.end());
    // For members b = 2 and a = "" with the secret "k" the text is "YQ==&Yg==Mg==&k": a comes
    // first, and its empty value adds nothing before the "&".
    std::string text;
    for (const std::string& name : names) {
        text += engine::Base64(name);
        // TextOf gives "" for null, so a null member signs the same as an empty string.
        const std::string value = TextOf(members.at(name));
        if (!value.empty()) text += engine::Base64(value);
        text += '&';
    }
    text += secret;
    return text;
}

std::string Signature(const Json& members, std::string_view secret) {
    return engine::Md5Hex(SignedText(members, secret));
}

void AddSignature(Json& members, std::string_view secret) {
    const std::string signature = Signature(members, secret);
    // Assigning a new name to an ordered_json appends it; a signature already there is overwritten
    // in its old place.
    members["signature"] = signature;
}

bool SignatureHolds(const Json& members, std::string_view secret) {
    if (!members.is_object() || !members.contains("signature") || !members["signature"].is_string()) return false;
    return members["signature"].get<std::string>() == Signature(members, secret);
}

std::string PercentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // char may be signed: without the cast a byte from 0x80 up could turn negative and index
        // outside kHex. The byte 0xC3 becomes "%C3", its high half first.
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        }
    }
    return out;
}

std::string QueryText(const Json& members) {
    std::string query;
    for (const auto& [name, value] : members.items()) {
        if (!query.empty()) query += '&';
        query += PercentEncode(name);
        query += '=';
        query += PercentEncode(TextOf(value));
    }
    return query;
}

}  // namespace payment_protocol
