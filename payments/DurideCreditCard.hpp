#pragma once
#include <functional>
#include <string>

#include "platform/Component.hpp"
#include "platform/Ref.hpp"

namespace engine {
class Button;
class InputField;
}  // namespace engine

class TimePicker;

// One field of the card form: the input field on the first child of its object.
class DurideCreditCardCapsule : public engine::Component {
public:
    // Found on first use and kept; null when the object has no such child.
    engine::InputField* inputField();
    // Adds the callback to the field's value-changed event.
    void SetChangeValueAction(std::function<void(const std::string&)> valueChangeAction);
    // The text as typed (empty without a field).
    std::string text();
    void Clear();

private:
    engine::Ref<engine::InputField> _inputField;
};

// The card form: names, card number, security code, e-mail and the expiry
// picked on a two-wheel picker. It neither formats nor checks what is typed.
class DurideCreditCard : public engine::Component {
public:
    static thread_local DurideCreditCard* instance;

    engine::Ref<DurideCreditCardCapsule> capsule_firstName, capsule_lastName, capsule_cardNum, capsule_yearMonth,
        capsule_cvc, capsule_email;
    engine::Ref<engine::Button> btn_pay;  // present on the form; the confirm button is PaymentCtrlCredit's
    engine::Ref<engine::Button> btn_timePicker;
    engine::Ref<TimePicker> timePicker;
    // Set when the picker closes: four-digit year, two-digit month; empty until then.
    std::string year, month;

    // The expiry writer: month "03", year "2031", the expiry field "03/31".
    void WriteExpiry();
    // Empties every field and the expiry, after the details have been sent.
    void ClearFields();

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;
};
