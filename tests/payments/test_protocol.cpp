#include <gtest/gtest.h>

#include "payments/PaymentProtocol.hpp"
#include "platform/Crypto.hpp"

namespace pp = payment_protocol;

namespace {

constexpr const char* kSecret = "0123456789abcdef0123456789abcdef";

TEST(PaymentProtocol, SignaturesOfTheServiceExamples) {
    struct Case {
        pp::Json members;
        const char* text;
        const char* signature;
    };
    const Case cases[] = {
        {{{"amount", "5"}}, "YW1vdW50NQ==&", "d01713d4df2f95a21353a5a6eec2ab75"},
        // An empty value contributes only its name.
        {{{"amount", ""}}, "YW1vdW50&", "f411d23dcefddb46f091f7ba99d18b03"},
        // A number signs as its digits, like the string of them.
        {{{"amount", 5}}, "YW1vdW50NQ==&", "d01713d4df2f95a21353a5a6eec2ab75"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pp::SignedText(c.members, kSecret), std::string(c.text) + kSecret) << c.members.dump();
        EXPECT_EQ(pp::Signature(c.members, kSecret), c.signature) << c.members.dump();
    }
}

TEST(PaymentProtocol, MembersAreSignedInByteOrderAndTheSignatureGoesLast) {
    pp::Json order = {{"timestamp", "1700000000"}, {"nonce", "abc1234"}, {"app_key", "k"},
                      {"app_user_id", "0"},         {"app_order_id", "9"}, {"amount", "5"},
                      {"callback_url", "http://"}};
    const std::string text = pp::SignedText(order, "S");
    // amount < app_key < app_order_id < app_user_id < callback_url < nonce < timestamp
    std::string expected;
    for (auto [name, value] : {std::pair{"amount", "5"}, {"app_key", "k"}, {"app_order_id", "9"},
                               {"app_user_id", "0"}, {"callback_url", "http://"}, {"nonce", "abc1234"},
                               {"timestamp", "1700000000"}})
        expected += engine::Base64(name) + engine::Base64(value) + "&";
    EXPECT_EQ(text, expected + "S");

    pp::AddSignature(order, "S");
    EXPECT_EQ(order.items().begin().key(), "timestamp");
    EXPECT_EQ((--order.end()).key(), "signature");
    EXPECT_TRUE(pp::SignatureHolds(order, "S"));
    EXPECT_FALSE(pp::SignatureHolds(order, "T"));
    order["amount"] = "6";
    EXPECT_FALSE(pp::SignatureHolds(order, "S"));
}

TEST(PaymentProtocol, QueryTextKeepsOrderAndPercentEncodes) {
    const pp::Json query = {{"timestamp", "1"}, {"nonce", "n0"}, {"app_key", "K"}, {"app_user_id", "0"},
                            {"order_no", "A&B=C D/é"}, {"signature", "ff"}};
    EXPECT_EQ(pp::QueryText(query),
              "timestamp=1&nonce=n0&app_key=K&app_user_id=0&order_no=A%26B%3DC%20D%2F%C3%A9&signature=ff");
    EXPECT_EQ(pp::PercentEncode("aZ09-._~"), "aZ09-._~");
}

TEST(Crypto, DigestsAndEncodingsMatchTheirStandards) {
    EXPECT_EQ(engine::Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(engine::Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(engine::Base64(""), "");
    EXPECT_EQ(engine::Base64("f"), "Zg==");
    EXPECT_EQ(engine::Base64("fo"), "Zm8=");
    EXPECT_EQ(engine::Base64("foo"), "Zm9v");
    EXPECT_EQ(engine::Base64(std::string(100, 'x')).find('\n'), std::string::npos);
    for (int i = 0; i < 1000; ++i) ASSERT_LT(engine::SecureRandomBelow(7), 7u);
}

}  // namespace
