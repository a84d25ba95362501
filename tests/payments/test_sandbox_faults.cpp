/*
 * Switches faults on in a running sandbox and checks that signed requests then go wrong in the
 * chosen way and in no other. Faults are set for the whole service with SetFaults, for one order
 * with SetOrderFaults, or over HTTP at the control endpoint by a caller who has the token. A set
 * of faults lasts until it is replaced, cleared or, when times is given, used up. Tests whose
 * request is meant to fail use the raw Post and Get, because Parsed and QueryStatus record a test
 * failure when no proper answer comes.
 */
#include "tests/payments/test_sandbox_fixture.hpp"

#include <chrono>

namespace sandbox_test {
namespace {

using payment_sandbox::kQueryBit;
using payment_sandbox::kWebOrderBit;

constexpr const char* kWebOrder = "/api/v1/payments/paypal";

// Adds nothing to SandboxTest. TEST_F takes the suite name from the class, so this lists the fault
// tests under a name of their own.
class SandboxFaultTest : public SandboxTest {};

TEST_F(SandboxFaultTest, RefusedOrdersMakeNoOrderUntilTheSwitchIsOff) {
    Faults refuse;
    refuse.refuseOrders = true;
    sandbox.SetFaults(refuse);
    EXPECT_EQ(client->OrderWeb("order-1").value("status", ""), "0");
    EXPECT_EQ(client->OrderCard("card-1").value("status", ""), "0");
    EXPECT_EQ(sandbox.OrderNoFor("order-1"), "");
    // The refused order-1 left nothing behind, so the same id can be accepted as a new order
    // below.
    sandbox.ClearFaults();
    EXPECT_EQ(client->OrderWeb("order-1").value("status", ""), "1");
}

TEST_F(SandboxFaultTest, WrongStepForTheNextOrdersOnly) {
    Faults wrong;
    wrong.wrongStep = true;
    // attempt-1 and attempt-2 use up the two times, so attempt-3 gets the proper step without a
    // call to ClearFaults. The status stays "1" throughout: only the step is wrong.
    wrong.times = 2;
    wrong.endpoints = payment_sandbox::kOrderBits;
    sandbox.SetFaults(wrong);
    for (const char* id : {"attempt-1", "attempt-2"}) {
        const Json reply = client->OrderWeb(id);
        EXPECT_EQ(reply.value("status", ""), "1") << reply.dump();
        EXPECT_NE(reply["data"].value("step", ""), "webview") << reply.dump();
    }
    EXPECT_EQ(client->OrderWeb("attempt-3")["data"].value("step", ""), "webview");
}

TEST_F(SandboxFaultTest, DelayHoldsTheAnswerBack) {
    Faults slow;
    slow.delayMs = 300;
    sandbox.SetFaults(slow);
    // The steady clock cannot be set back during the wait. Only the lower bound is checked, as an
    // upper one would depend on how busy the machine is.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client->OrderWeb("order-1").value("status", ""), "1");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

TEST_F(SandboxFaultTest, DroppedConnectionIsATransportErrorForEveryRequest) {
    const std::string orderNo = NewOrder("order-1");
    Faults drop;
    drop.dropConnection = true;
    sandbox.SetFaults(drop);
    EXPECT_FALSE(client->Post(kWebOrder, client->WebOrder("order-2")));
    EXPECT_FALSE(client->Get(client->QueryPath(orderNo)));
    // The connection is dropped before the order is stored, so a caller that retries does not run
    // into an order it never heard of.
    EXPECT_EQ(sandbox.OrderNoFor("order-2"), "");
    sandbox.ClearFaults();
    // The same client works again once the fault is gone, and the earlier order is unharmed.
    EXPECT_EQ(client->QueryStatus(orderNo), 1);
}

TEST_F(SandboxFaultTest, HttpStatusAndNonJsonAnswers) {
    for (int status : {404, 500, 503}) {
        Faults fault;
        fault.httpStatus = status;
        // Each call replaces the faults set before it, so the statuses do not add up from one pass
        // to the next.
        sandbox.SetFaults(fault);
        const auto result = client->Post(kWebOrder, client->WebOrder("order-1"));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, status);
    }
    Faults notJson;
    notJson.notJson = true;
    sandbox.SetFaults(notJson);
    const auto result = client->Post(kWebOrder, client->WebOrder("order-1"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    // With exceptions turned off, parse returns a discarded value for bad text, which is what this
    // checks for. The lookup after it covers the status cases too, since they used the same id.
    EXPECT_TRUE(Json::parse(result->body, nullptr, false).is_discarded()) << result->body;
    EXPECT_EQ(sandbox.OrderNoFor("order-1"), "");
}

TEST_F(SandboxFaultTest, RepliesLackTheMemberAskedFor) {
    // Placed before any fault is set, so the query cases have a sound order to ask about.
    const std::string orderNo = NewOrder("order-0");
    struct Case {
        const char* member;
        bool query;
    };
    const Case cases[] = {{"status", false},    {"data", false},   {"data.url", false}, {"data.order_no", false},
                          {"data.step", false}, {"status", true},  {"data", true},      {"data.status", true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + (c.query ? " in a query" : " in an order"));
        Faults omit;
        omit.omitMember = c.member;
        sandbox.SetFaults(omit);
        // The counter gives each order case a new id, order-1 to order-5, so none of them is a
        // replay of an earlier one or of order-0.
        const Json reply = c.query ? client->Query(orderNo) : client->OrderWeb("order-" + std::to_string(++n));
        ASSERT_TRUE(reply.is_object()) << reply.dump();
        const std::string member = c.member;
        if (member.rfind("data.", 0) == 0) {
            // Has to stop the test here: reply is const, and reading a missing key of a const
            // object with [] is undefined in this JSON library.
            ASSERT_TRUE(reply.contains("data")) << reply.dump();
            // "data." is five characters long, so substr(5) turns "data.url" into "url". The check
            // after it makes sure that the other members are still there.
            EXPECT_FALSE(reply["data"].contains(member.substr(5))) << reply.dump();
            EXPECT_FALSE(reply["data"].empty());
        } else {
            EXPECT_FALSE(reply.contains(member)) << reply.dump();
            EXPECT_FALSE(reply.empty());
        }
    }
}

TEST_F(SandboxFaultTest, QueryStatusTakesAnyGivenValue) {
    const std::string orderNo = NewOrder("order-1");
    // The text "3" must arrive as text and not as the number 3 that means paid. Query is used
    // because QueryStatus accepts only integers.
    for (const Json& value : {Json(7), Json("3x"), Json(3.5), Json(-1), Json("3")}) {
        Faults status;
        status.queryStatus = value;
        sandbox.SetFaults(status);
        const Json reply = client->Query(orderNo);
        EXPECT_EQ(reply.value("status", ""), "1");
        EXPECT_EQ(reply["data"]["status"], value) << reply.dump();
    }
    // Only the reply was changed; the stored order is still pending.
    EXPECT_EQ(sandbox.OrderState(orderNo), "pending");
}

TEST_F(SandboxFaultTest, OrderFaultsTakeThePlaceOfTheGlobalOnesForThatOrder) {
    const std::string dropped = NewOrder("order-1");
    const std::string plain = NewOrder("order-2");
    Faults refuse;
    refuse.refuseOrders = true;
    sandbox.SetFaults(refuse);
    Faults drop;
    drop.dropConnection = true;
    drop.endpoints = kQueryBit;
    // By app_order_id, the faults follow the order to its queries.
    sandbox.SetOrderFaults("order-1", drop);
    // An empty set of faults is not the same as none: it shields order-3 from the refusal set for
    // the whole service. It can be given before the order exists.
    sandbox.SetOrderFaults("order-3", Faults{});

    EXPECT_FALSE(client->Get(client->QueryPath(dropped)));
    // refuseOrders concerns new orders only, so the query for an order without faults of its own
    // is answered.
    EXPECT_EQ(client->QueryStatus(plain), 1);
    EXPECT_EQ(client->OrderWeb("order-4").value("status", ""), "0");
    EXPECT_EQ(client->OrderWeb("order-3").value("status", ""), "1");
}

TEST_F(SandboxFaultTest, FaultsLimitedToSomeEndpointsAndTimes) {
    Faults fault;
    fault.httpStatus = 502;
    fault.endpoints = kWebOrderBit;
    fault.times = 1;
    sandbox.SetFaults(fault);
    // The card order and its query come first to show that they neither get the 502 nor use up its
    // single time, which is left for the web order below.
    const std::string cardOrder = client->OrderCard("card-1")["data"].value("order_no", "");
    EXPECT_EQ(client->QueryStatus(cardOrder), 1);
    const auto first = client->Post(kWebOrder, client->WebOrder("order-1"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 502);
    EXPECT_FALSE(NewOrder("order-1").empty());
}

TEST_F(SandboxFaultTest, LatePaymentLandsAfterSomeQueries) {
    const std::string orderNo = NewOrder("order-1");
    Faults late;
    late.paidAfterQueries = 2;
    sandbox.SetOrderFaults(orderNo, late);
    const auto confirm = client->http->Post(("/pay/" + orderNo + "/confirm").c_str());
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->status, 302);
    // The page has accepted the payment, but it shows late: the first query still reads 1, the
    // second reaches the count of 2 and reads 3, and later ones stay at 3.
    EXPECT_EQ(client->QueryStatus(orderNo), 1);
    EXPECT_EQ(client->QueryStatus(orderNo), 3);
    EXPECT_EQ(client->QueryStatus(orderNo), 3);
}

TEST_F(SandboxFaultTest, PaymentAfterThePageClosedComesFromTheApi) {
    const std::string orderNo = NewOrder("order-1");
    Faults held;
    held.payOnlyByApi = true;
    sandbox.SetFaults(held);
    // The page takes the confirmation, yet the order stays pending until MarkPaid is called. A
    // second MarkPaid returns false because nothing is left to change.
    ASSERT_TRUE(client->http->Post(("/pay/" + orderNo + "/confirm").c_str()));
    EXPECT_EQ(client->QueryStatus(orderNo), 1);
    EXPECT_TRUE(sandbox.MarkPaid(orderNo));
    EXPECT_EQ(client->QueryStatus(orderNo), 3);
    EXPECT_FALSE(sandbox.MarkPaid(orderNo));
}

class SandboxControlTest : public SandboxTest {
protected:
    // Does not call the base SetUp, so the sandbox is started just once, with the token already in
    // its options.
    void SetUp() override {
        auto options = DefaultOptions();
        options.controlToken = "control-token-for-tests";
        Restart(options);
    }
    // The token can be passed in so that a test can send a wrong one.
    httplib::Result Control(const std::string& body, const std::string& token = "control-token-for-tests") {
        return client->http->Post("/sandbox/faults", httplib::Headers{{"X-Sandbox-Token", token}}, body,
                                  "application/json");
    }
};

TEST_F(SandboxControlTest, TokenHoldersSetFaultsThroughTheEndpoint) {
    // The last one is the right token without its final letter, so a comparison that accepts a
    // mere beginning would be caught.
    for (const char* token : {"", "wrong-token", "control-token-for-test"}) {
        const auto denied = Control(R"({"faults": {"refuse_orders": true}})", token);
        ASSERT_TRUE(denied);
        EXPECT_EQ(denied->status, 401) << token;
    }
    // An accepted order shows that the denied requests did not switch anything on.
    EXPECT_EQ(client->OrderWeb("order-1").value("status", ""), "1");

    const auto set = Control(R"({"faults": {"refuse_orders": true}})");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->status, 200) << set->body;
    EXPECT_EQ(client->OrderWeb("order-2").value("status", ""), "0");

    // The faults are given by app_order_id before order-3 is placed, and they still apply when it
    // is queried by its order number.
    const auto perOrder = Control(R"({"clear": true, "app_order_id": "order-3", "faults": {"query_status": "3x"}})");
    ASSERT_TRUE(perOrder);
    EXPECT_EQ(perOrder->status, 200) << perOrder->body;
    const std::string orderNo = NewOrder("order-3");
    EXPECT_EQ(client->Query(orderNo)["data"]["status"], "3x");

    // The order number is joined in between two raw strings, giving {"mark_paid": "SB..."} with
    // the quotes in place.
    const auto paid = Control(R"({"mark_paid": ")" + orderNo + R"("})");
    ASSERT_TRUE(paid);
    EXPECT_EQ(paid->status, 200) << paid->body;
    EXPECT_EQ(sandbox.OrderState(orderNo), "paid");

    const auto counters = client->http->Get("/sandbox/counters",
                                            httplib::Headers{{"X-Sandbox-Token", "control-token-for-tests"}});
    ASSERT_TRUE(counters);
    const Json seen = Json::parse(counters->body, nullptr, false);
    // Three web orders were sent: order-1 is pending, order-2 was refused and order-3 is paid. So
    // one order is counted in each state, while the request count also includes the refused one.
    EXPECT_EQ(seen["orders"]["paid"], 1) << counters->body;
    EXPECT_EQ(seen["orders"]["pending"], 1) << counters->body;
    EXPECT_EQ(seen["requests"]["web_order"], 3) << counters->body;
}

TEST_F(SandboxControlTest, BadControlRequestsNameWhatWasWrong) {
    struct Case {
        const char* body;
        const char* message;
    };
    const Case cases[] = {
        {"not json", "JSON object"},
        {R"({"faults": {"refuse_everything": true}})", "refuse_everything"},
        {R"({"faults": {"delay_ms": "soon"}})", "delay_ms"},
        {R"({"faults": {"http_status": 302}})", "http_status"},
        {R"({"faults": {"omit_member": "data.nothing"}})", "omit_member"},
        {R"({"faults": {"endpoints": ["page"]}})", "endpoints"},
        {R"({"mark_paid": "SB0000000000000000"})", "mark_paid"},
    };
    // A refusal has to name the faulty member, so that whoever wrote the request can find it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const auto result = Control(c.body);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 400);
        EXPECT_NE(result->body.find(c.message), std::string::npos) << result->body;
    }
    // None of the bad requests may have left a fault switched on.
    EXPECT_EQ(client->OrderWeb("order-1").value("status", ""), "1");
}

// Uses SandboxTest because SandboxControlTest always sets a token. The empty header must not pass
// as equal to the token that was never set, and the answer is 404 and not 401, as if the endpoint
// did not exist.
TEST_F(SandboxTest, ControlEndpointIsOffWithoutAToken) {
    const auto result = client->http->Post("/sandbox/faults", httplib::Headers{{"X-Sandbox-Token", ""}},
                                           R"({"faults": {"refuse_orders": true}})", "application/json");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 404);
    EXPECT_EQ(client->OrderWeb("order-1").value("status", ""), "1");
}

}  // namespace
}  // namespace sandbox_test
