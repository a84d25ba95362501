#pragma once
#include <string>

#include "platform/Component.hpp"

// What a page button does when tapped (its engine::Button's click calls
// OnClick): shows `page`, or the previous page when `back` is set. A tap
// during a panel clip is dropped.
class PageButton : public engine::Component {
public:
    std::string page;
    bool back = false;

    // Whether the tap was taken.
    bool OnClick();
};
