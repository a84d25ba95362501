// The card form and the card flow on the scripted client.
#include <gtest/gtest.h>

#include "payments/PaymentProtocol.hpp"
#include "platform/Log.hpp"
#include "platform/ui/InputField.hpp"
#include "platform/ui/Tween.hpp"
#include "tests/payments/PaymentFixture.hpp"

namespace payments_test {
namespace {

// Drives the card form through its own input fields and wheels, so that the values take the same
// way into the order as a player's would.
class CardFlowTest : public PaymentTest {
protected:
    // Needs Build first. The email is left empty on purpose of the order test, which expects the
    // member to be sent as an empty string, not dropped.
    void Type() {
        form->capsule_firstName->inputField()->SetText("Ada");
        form->capsule_lastName->inputField()->SetText("Lovelace");
        form->capsule_cardNum->inputField()->SetText("4111111111114242");
        form->capsule_cvc->inputField()->SetText("737");
        form->capsule_email->inputField()->SetText("");
    }
    // Picks the expiry on the wheels (entries from the first) and closes the picker.
    void PickExpiry(int monthEntry, int yearEntry) {
        // Entries count from 0: month entry 2 is "03", and year entry 0 is localYear. The form
        // stays open afterwards; closing the picker is what writes the choice into it.
        packButtons[0]->Click();
        card->payButton_openCredit->Click();
        RunFrame();  // the form's first frame
        form->btn_timePicker->Click();
        picker->scroll_month->SetLocation(monthEntry);
        picker->scroll_year->SetLocation(yearEntry);
        picker->btn_close->Click();
    }
};

// The expiry is picked first and has to survive BuyWithCard opening the form again.
TEST_F(CardFlowTest, OneCardOrderPerConfirmationWithTheFormClearedAfterwards) {
    Build();
    Type();
    PickExpiry(2, 0);
    EXPECT_EQ(form->capsule_yearMonth->text(), "03/31");
    BuyWithCard(0);
    ASSERT_EQ(http.requests().size(), 1u);
    const engine::HttpRequest order = Last();
    EXPECT_EQ(order.url, std::string(kService) + kCardOrderPath);
    EXPECT_EQ(order.headers, (decltype(order.headers){{"Content-Type", "application/json;charset=utf-8"}}));
    EXPECT_EQ(order.timeoutSeconds, 20);
    const Json body = Json::parse(order.body);
    // The JSON type keeps members in the order received, so this comparison checks their order as
    // well as their names.
    std::vector<std::string> names;
    for (const auto& [name, value] : body.items()) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"timestamp", "nonce", "app_key", "app_user_id", "app_order_id", "amount",
                                               "card_number", "country", "cvc", "year", "month", "first_name",
                                               "last_name", "email", "callback_url", "signature"}));
    EXPECT_EQ(body["card_number"], "4111111111114242");
    EXPECT_EQ(body["year"], "2031");
    EXPECT_EQ(body["month"], "03");
    EXPECT_EQ(body["email"], "");
    EXPECT_EQ(body["callback_url"], "http://127.0.0.1");
    // The first 16 characters are the UTC date and time of nowMs, and the tail is nowMs in
    // seconds. The seven characters between vary, so they are copied from the id itself.
    EXPECT_EQ(body["app_order_id"], "20260101-000000-" + body["app_order_id"].get<std::string>().substr(16, 7) + "-1767225600");
    EXPECT_TRUE(payment_protocol::SignatureHolds(body, TestConfig().appSecret));
    // Cleared once sent; never in the log or the store.
    EXPECT_EQ(form->capsule_cardNum->text(), "");
    EXPECT_EQ(form->capsule_cvc->text(), "");
    EXPECT_EQ(form->year, "");

    // Refused: the failure panel, and no second card order.
    Answer(0, Json{{"status", "0"}});
    // Five more seconds of frames would bring out a retry or a query, if there were one.
    RunFrame();
    EXPECT_TRUE(Shown(ctrl->depositFailObj));
    RunSeconds(5);
    EXPECT_EQ(http.requests().size(), 1u);
    for (const auto& entry : engine::Log::Recent()) {
        EXPECT_EQ(entry.message.find("4111111111114242"), std::string::npos);
    }
    // Looks for just the first four digits, so a shortened card number in the store is caught too.
    // Values that are not strings are skipped.
    prefs.ForEach([](const std::string& key, const auto& value) {
        if (const auto* text = std::get_if<std::string>(&value)) {
            EXPECT_EQ(text->find("4111"), std::string::npos) << key;
        }
    });
}

// A card order the service took without a page may be charged already: it is
// confirmed by its number with queries, never ordered again.
TEST_F(CardFlowTest, AnAcceptedCardOrderWithoutAPageIsConfirmedByQueriesOnly) {
    Build();
    Type();
    BuyWithCard(1);
    Answer(0, NoPageReply("C77"));
    RunFrame();
    // Request 0 is the answered order; the one left waiting is the query that followed it in the
    // same frame.
    ASSERT_EQ(http.pending(), std::vector<size_t>{1});
    // Members are found by position: the order number is the fifth in the query.
    EXPECT_EQ(QueryMembers(Last().url)[4].second, "C77");
    EXPECT_EQ(Record("C77"), "pending");
    // Status 3 counts as paid: the second pack's 1200 coins join the 120 at the start.
    Answer(1, QueryReply(3));
    RunFrame();
    EXPECT_EQ(Balance(), 120 + 1200);
    EXPECT_FALSE(Shown(card->creditCardPanel));
    EXPECT_FALSE(Shown(ctrl->payPanelObj));
    EXPECT_EQ(CountTo(kCardOrderPath), 1u);
}

// No reply means no order number to query by, so the flow ends on the failure panel with the one
// request it made.
TEST_F(CardFlowTest, ACardOrderThatFailsInTransitIsNotSentAgain) {
    Build();
    Type();
    BuyWithCard(0);
    http.FailTransport(0, "Connection reset by peer");
    RunFrame();
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{"Payments: web err Connection reset by peer"});
    EXPECT_TRUE(Shown(ctrl->depositFailObj));
    EXPECT_FALSE(Shown(ctrl->waitingObj));
    RunSeconds(5);
    EXPECT_EQ(http.requests().size(), 1u);
}

TEST_F(CardFlowTest, AWebviewCardOrderPollsItsPageAndCreditsThePack) {
    Build();
    Type();
    BuyWithCard(0);
    OpenPage("C1");
    EXPECT_TRUE(views.last().IsOpen());
    RunSeconds(2);
    ASSERT_EQ(http.pending().size(), 1u);
    // A failed query is logged but does not end the flow: the page stays under polling, and a new
    // query goes out within the next 2.1 seconds.
    http.FailTransport(LastIndex(), "Timeout was reached");  // the card flow logs it
    RunFrame();
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{"Payments: web err Timeout was reached"});
    RunSeconds(2.1);
    Answer(LastIndex(), QueryReply(3));
    RunFrame();
    // 120 at the start plus 500 from the first pack.
    EXPECT_EQ(Balance(), 620);
    EXPECT_FALSE(views.last().IsOpen());
}

TEST_F(CardFlowTest, TheExpiryShowsTwoDigitsOfTheYear) {
    struct Case {
        int year, monthEntry;
        const char *shown, *month, *sent;
    } cases[] = {{2031, 2, "03/31", "03", "2031"}, {2030, 0, "01/30", "01", "2030"},
                 {2005, 11, "12/05", "12", "2005"}, {2100, 9, "10/00", "10", "2100"}};
    // The field shows the year's last two digits with zeros kept, 2005 as 05 and 2100 as 00, while
    // the form holds all four for the order.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        // Build keeps a scene that exists, so the previous case's scene has to end first for the
        // wheels to be filled from the new localYear.
        EndScene();
        localYear = c.year;
        Build();
        PickExpiry(c.monthEntry, 0);
        EXPECT_EQ(form->capsule_yearMonth->text(), c.shown);
        EXPECT_EQ(form->month, c.month);
        EXPECT_EQ(form->year, c.sent);
        EXPECT_FALSE(picker->gameObject().activeSelf());
    }
}

TEST_F(CardFlowTest, WheelsListTheirEntriesAndSnapToTheNearest) {
    Build();
    // The fixture leaves the picker switched off; activating it fills the wheels, with no frame
    // needed.
    picker->gameObject().SetActive(true);
    CustomScroll& months = *picker->scroll_month;
    CustomScroll& years = *picker->scroll_year;
    ASSERT_EQ(months.textArray.size(), 12u);
    EXPECT_EQ(months.textArray.front()->text, "01");
    EXPECT_EQ(months.textArray.back()->text, "12");
    EXPECT_EQ(months.textArray.back()->gameObject().name(), "tmp_11");
    // Eleven years: the local year and the ten after it.
    ASSERT_EQ(years.textArray.size(), 11u);
    EXPECT_EQ(years.textArray.front()->text, "2031");
    EXPECT_EQ(years.textArray.back()->text, "2041");
    const auto& content = months.content->gameObject().children();
    EXPECT_EQ(content.back()->name(), "bottom");  // the closing spacer stays last

    // Entries lie 140 apart, so the borders are at 70 and 210. Exactly 70 still belongs to entry
    // 0, and an offset above the top is held at 0.
    for (auto [offset, entry] : std::vector<std::pair<float, int>>{{70, 0}, {71, 1}, {209, 1}, {211, 2}, {-30, 0}})
        EXPECT_EQ(CustomScroll::IndexAt(offset), entry) << offset;

    // Released slower than 50 units a second at 300: stops, snaps to entry 2 in 0.5 s with back easing.
    months.content->anchoredPosition = {0, 300};
    months.movingType = 1;
    months.SetVelocity({0, 40});
    RunFrame();
    EXPECT_EQ(months.movingType, 2);
    // 300 is 20 past entry 2 at 280 and 120 short of entry 3, so the wheel goes back. directNum
    // reads one more than the entry's index.
    EXPECT_EQ(months.directNum, 3);
    // Slightly longer than the 0.5 s snap, so the position must be exactly 2 * 140 and the chosen
    // entry opaque, with the first at half alpha.
    RunSeconds(0.55);
    EXPECT_EQ(months.movingType, 0);
    EXPECT_EQ(months.content->anchoredPosition.y, 280);
    EXPECT_EQ(months.textArray[2]->color.a, 1);
    EXPECT_EQ(months.textArray[0]->color.a, 0.5f);
}

// With the time scale at 0, only real time can move the label. Each 0.7 s brings the next of three
// texts, so the third step is back at the first.
TEST_F(CardFlowTest, TheWaitingLabelCyclesOnRealTimeWhilePaused) {
    Build();
    scene().time().SetTimeScale(0);
    ctrl->waitingObj->SetActive(true);
    engine::Text& label = *ctrl->waitingObj->GetComponentInChildren<WaitingAnimation>()->waitingTxt;
    std::vector<std::string> seen = {label.text};
    for (int i = 0; i < 3; ++i) {
        RunSeconds(0.7);
        seen.push_back(label.text);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"waiting..", "waiting...", "waiting....", "waiting.."}));
}

}  // namespace
}  // namespace payments_test
