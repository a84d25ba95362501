// The back key over the payment screens: it closes the topmost overlay and
// the pages below leave it alone; a running flow's waiting overlay keeps it.
#include <gtest/gtest.h>

#include "tests/payments/PaymentFixture.hpp"

namespace payments_test {
namespace {

// Reads the back key as a page's back key does and notes whether the payment
// screens said it was theirs, once per release.
class BackKeyReader : public engine::Component {
public:
    std::vector<bool> owned;

protected:
    void OnUpdate() override {
        const engine::Input* input = engine::Services::main() ? engine::Services::main()->input : nullptr;
        if (input && input->GetKeyUp(engine::Key::Escape))
            owned.push_back(PaymentCtrl::instance && PaymentCtrl::instance->OwnsBackKey());
    }
};

class BackKeyTest : public PaymentTest {
protected:
    // One reader updated before the controller and one after it.
    void AddReaders() {
        before = &scene().CreateObject("ReaderBefore").AddComponent<BackKeyReader>();
        Build();
        after = &scene().CreateObject("ReaderAfter").AddComponent<BackKeyReader>();
        Show(ctrl->storeObj, false);
        RunFrame();
    }
    void Back() {
        backend().KeyDown(engine::Key::Escape);
        RunFrame();
        backend().KeyUp(engine::Key::Escape);
        RunFrame();
    }
    static void Show(const engine::Ref<engine::GameObject>& o, bool shown) { o->SetActive(shown); }
    // Both readers saw the last release as the payment screens' (or both as not).
    void ExpectLastOwned(bool owned) {
        ASSERT_FALSE(before->owned.empty());
        ASSERT_FALSE(after->owned.empty());
        EXPECT_EQ(before->owned.back(), owned);
        EXPECT_EQ(after->owned.back(), owned);
    }

    BackKeyReader* before = nullptr;
    BackKeyReader* after = nullptr;
};

TEST_F(BackKeyTest, ClosesTheTopmostOverlayOnePressAtATime) {
    AddReaders();
    ctrl->storeBtn->Click();
    packButtons[0]->Click();
    card->payButton_openCredit->Click();
    RunFrame();  // the form's first frame
    form->btn_timePicker->Click();
    ASSERT_TRUE(Shown(ctrl->storeObj));
    ASSERT_TRUE(Shown(ctrl->payPanelObj));
    ASSERT_TRUE(Shown(card->creditCardPanel));
    ASSERT_TRUE(picker->gameObject().activeInHierarchy());

    Back();
    ExpectLastOwned(true);
    EXPECT_FALSE(picker->gameObject().activeInHierarchy());
    EXPECT_EQ(form->month, "01");  // closed as its done button does: the choice is written
    EXPECT_TRUE(Shown(card->creditCardPanel));
    Back();
    ExpectLastOwned(true);
    EXPECT_FALSE(Shown(card->creditCardPanel));
    EXPECT_TRUE(Shown(ctrl->payPanelObj));
    Back();
    ExpectLastOwned(true);
    EXPECT_FALSE(Shown(ctrl->payPanelObj));
    EXPECT_TRUE(Shown(ctrl->storeObj));
    Back();  // the last one: still theirs, whichever reads the key first
    ExpectLastOwned(true);
    EXPECT_FALSE(Shown(ctrl->storeObj));
    Back();  // nothing is up: the page below has it
    ExpectLastOwned(false);
    EXPECT_TRUE(http.requests().empty());
}

TEST_F(BackKeyTest, TheWaitingOverlayKeepsTheKeyAndTheOpenPageClosesAsItsButtonDoes) {
    AddReaders();
    ctrl->storeBtn->Click();
    BuyPack(0);
    Back();  // the order is on its way
    ExpectLastOwned(true);
    EXPECT_TRUE(Shown(ctrl->waitingObj));
    EXPECT_TRUE(Shown(ctrl->payPanelObj));
    EXPECT_TRUE(ctrl->FlowRunning());
    EXPECT_EQ(http.requests().size(), 1u);

    OpenPage("PO1");
    Back();  // the page closes: a query at once, under the waiting overlay
    ExpectLastOwned(true);
    EXPECT_FALSE(Shown(ctrl->paymentPanel));
    EXPECT_FALSE(views.last().IsOpen());
    EXPECT_TRUE(Shown(ctrl->waitingObj));
    EXPECT_EQ(CountTo(kQueryPath), 1u);
    Back();
    EXPECT_TRUE(Shown(ctrl->payPanelObj));
    EXPECT_EQ(CountTo(kQueryPath), 1u);

    Answer(LastIndex(), QueryReply(2));  // failed: the failure panel over the purchase panel
    RunFrame();
    ASSERT_TRUE(Shown(ctrl->depositFailObj));
    Back();
    EXPECT_FALSE(Shown(ctrl->depositFailObj));
    EXPECT_TRUE(Shown(ctrl->payPanelObj));
    EXPECT_EQ(Balance(), 120);
}

TEST_F(BackKeyTest, AWaitingOverlayNoFlowWillHideGoesWithTheKey) {
    AddReaders();
    ctrl->waitingObj->SetActive(true);
    Back();
    ExpectLastOwned(true);
    EXPECT_FALSE(Shown(ctrl->waitingObj));
}

TEST_F(BackKeyTest, AHiddenControllerLeavesTheKeyToThePages) {
    AddReaders();
    ctrl->storeBtn->Click();
    ctrl->gameObject().SetActive(false);
    Back();
    ExpectLastOwned(false);
}

}  // namespace
}  // namespace payments_test
