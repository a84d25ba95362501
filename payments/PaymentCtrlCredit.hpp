#pragma once
#include <string>

#include "payments/PaymentFlow.hpp"
#include "platform/Ref.hpp"
#include "platform/Routine.hpp"

namespace engine {
class Button;
class GameObject;
}  // namespace engine

// The card flow: the card form's details go to the service in one signed card
// order per confirmation, and from the reply on the flow is the web flow's
// (a page to show, or straight to confirming by the order number). Sits on
// the purchase controller's object and uses its panels through
// PaymentCtrl::instance. The card details are read at the moment the order is
// built, sent only in its body, never logged or stored, and the form's fields
// are cleared once it is sent.
class PaymentCtrlCredit : public PaymentFlow {
public:
    static thread_local PaymentCtrlCredit* instance;

    engine::Ref<engine::Button> payButton_openCredit;  // on the purchase panel: opens the card form
    engine::Ref<engine::Button> payButton_Credit;      // on the card form: confirms
    engine::Ref<engine::GameObject> creditCardPanel;
    engine::Ref<engine::Button> finalCloseBtn_credit;  // closes the card form

    PaymentCtrlCredit() : PaymentFlow(OrderKind::Card) {}

    // Arms the three buttons for the pack open on the purchase panel.
    void SetBtnClick(int dollarCount);
    void StartRequest_credit(int theMoneyAmount);
    // YYYYMMDD-hhmmss-RRRRRRR-U from one reading of the clock (UTC).
    std::string OrderId_credit() const;
    static std::string TimeNormal(int theNum);
    engine::Routine WebRequest_credit(std::string theOrderId);

protected:
    void OnCreate() override;
    void OnDestroy() override;

    void OrderWithoutPage(const std::string& orderNo) override;
    void QueryTransportFailed(const std::string& reason) override;
    void OnPaid() override;
    bool ClearsCloseButton() const override { return false; }
};
