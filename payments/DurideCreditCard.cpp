/*
 * Connects the card form's fields with the expiry picker. OnStart wires the picker button to open
 * the picker and the picker's closing to WriteExpiry, which keeps the full year and the month and
 * shows a short form in the expiry field. Fields are reached through capsules that tolerate a
 * missing input field.
 */
#include "payments/DurideCreditCard.hpp"

#include "payments/PaymentCtrlCredit.hpp"
#include "payments/TimePicker.hpp"
#include "platform/GameObject.hpp"
#include "platform/Scene.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/InputField.hpp"

thread_local DurideCreditCard* DurideCreditCard::instance = nullptr;

namespace {
// The comma expression registers the reset during static initialisation; its value, true, only
// gives the constant something to hold.
const bool kRegistered = (engine::Scene::AddStaticReset([] { DurideCreditCard::instance = nullptr; }), true);
}

engine::InputField* DurideCreditCardCapsule::inputField() {
    if (!_inputField) {
        const auto& children = gameObject().children();
        if (!children.empty()) _inputField = children.front()->GetComponent<engine::InputField>();
    }
    return _inputField.get();
}

// Listeners add up: a second call keeps the first callback. Without a field the callback is
// dropped.
void DurideCreditCardCapsule::SetChangeValueAction(std::function<void(const std::string&)> valueChangeAction) {
    if (engine::InputField* field = inputField()) field->onValueChanged.AddListener(std::move(valueChangeAction));
}

std::string DurideCreditCardCapsule::text() {
    engine::InputField* field = inputField();
    return field ? field->text() : std::string();
}

// Emptying the field this way does not run the value-changed listeners.
void DurideCreditCardCapsule::Clear() {
    if (engine::InputField* field = inputField()) field->SetTextWithoutNotify("");
}

void DurideCreditCard::OnCreate() { instance = this; }

void DurideCreditCard::OnDestroy() {
    // A form created later may already have taken the place, and its pointer must survive this
    // one's end.
    if (instance == this) instance = nullptr;
}

void DurideCreditCard::OnStart() {
    instance = this;
    if (TimePicker* picker = timePicker.get()) picker->SetCloseAction([this] { WriteExpiry(); });
    // The form neither formats nor checks what is typed.
    if (DurideCreditCardCapsule* card = capsule_cardNum.get()) card->SetChangeValueAction([](const std::string&) {});
    if (engine::Button* button = btn_timePicker.get()) {
        // Leaves a single listener, the one that opens the picker.
        button->RemoveAllListeners();
        button->AddListener([this] {
            if (TimePicker* picker = timePicker.get()) picker->gameObject().SetActive(true);
        });
    }
}

// Month 3 and year 2031 store "03" and "2031". Without a picker the earlier values stay.
void DurideCreditCard::WriteExpiry() {
    const TimePicker* picker = timePicker.get();
    if (!picker) return;
    const int m = picker->GetMonthNum();
    const int y = picker->GetYearNum();
    month = PaymentCtrlCredit::TimeNormal(m);
    year = std::to_string(y);
    // Two digits of the year: 2005 shows 05, 2100 shows 00.
    const std::string shown = month + "/" + PaymentCtrlCredit::TimeNormal(((y % 100) + 100) % 100);
    if (DurideCreditCardCapsule* expiry = capsule_yearMonth.get())
        if (engine::InputField* field = expiry->inputField()) field->SetTextWithoutNotify(shown);
}

void DurideCreditCard::ClearFields() {
    for (auto* capsule : {&capsule_firstName, &capsule_lastName, &capsule_cardNum, &capsule_yearMonth, &capsule_cvc,
                          &capsule_email})
        if (DurideCreditCardCapsule* c = capsule->get()) c->Clear();
    // These are stored apart from the expiry field's text, so clearing the capsules alone would
    // leave the old expiry behind.
    year.clear();
    month.clear();
}
