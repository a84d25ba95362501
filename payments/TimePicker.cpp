/*
 * Prepares the month and year wheels, reports their current numbers and hides the picker on
 * closing. Setup runs from the first lifecycle step that can do it: creation and enabling need
 * both wheels linked, the start does not. setUp_ keeps the later steps from putting the wheels
 * back on their first entries.
 */
#include "payments/TimePicker.hpp"

#include "payments/CustomScroll.hpp"
#include "payments/PaymentCtrl.hpp"
#include "platform/GameObject.hpp"
#include "platform/ui/Button.hpp"

namespace {
// Takes the payment controller's clock when there is a controller, and the system clock otherwise.
int CurrentYear() {
    return PaymentCtrl::instance ? PaymentCtrl::instance->clock.LocalYear() : PaymentClock::System().LocalYear();
}
}  // namespace

void TimePicker::Setup(int currentYear) {
    if (CustomScroll* month = scroll_month.get()) {
        month->Init(12, 1);
        month->SetLocation(0);
    }
    if (CustomScroll* year = scroll_year.get()) {
        year->Init(11, currentYear);
        year->SetLocation(0);
    }
    for (const auto* button : {&btn_close, &btn_bg}) {
        if (engine::Button* b = button->get()) {
            // Setup can run more than once; clearing first leaves one close listener per button,
            // so a click closes once.
            b->RemoveAllListeners();
            b->AddListener([this] { CloseAction(); });
        }
    }
    setUp_ = true;
}

void TimePicker::OnCreate() {
    if (scroll_month && scroll_year) Setup(CurrentYear());
}

void TimePicker::OnEnable() {
    // Shown before its first frame (opened and closed in one frame): set up now.
    if (!setUp_ && scroll_month && scroll_year) Setup(CurrentYear());
}

void TimePicker::OnStart() {
    if (!setUp_) Setup(CurrentYear());
}

void TimePicker::CloseAction() {
    gameObject().SetActive(false);
    if (action_close) {
        // Runs a copy, so the callback may replace action_close while it is still executing.
        const auto action = action_close;
        action();
    }
}

int TimePicker::GetMonthNum() const { return scroll_month ? scroll_month->directNum : 0; }

int TimePicker::GetYearNum() const { return scroll_year ? scroll_year->directNum : 0; }
