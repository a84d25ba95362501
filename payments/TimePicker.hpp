#pragma once
#include <functional>

#include "platform/Component.hpp"
#include "platform/Ref.hpp"

namespace engine {
class Button;
}

class CustomScroll;

// The expiry picker: a month wheel (01 to 12) and a year wheel (11 years from
// the current local year). Closing it (its button or its background) hides it
// and runs action_close.
class TimePicker : public engine::Component {
public:
    engine::Ref<CustomScroll> scroll_month, scroll_year;
    engine::Ref<engine::Button> btn_close, btn_bg;
    std::function<void()> action_close;

    void CloseAction();
    int GetMonthNum() const;
    int GetYearNum() const;
    void SetCloseAction(std::function<void()> theAction) { action_close = std::move(theAction); }
    // Fills both wheels for that year and puts them on their first entries.
    void Setup(int currentYear);

protected:
    // Sets up at creation when the wheels are linked by then, else before the first frame.
    void OnCreate() override;
    void OnEnable() override;
    void OnStart() override;

private:
    bool setUp_ = false;
};
