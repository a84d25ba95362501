#pragma once
#include <string>

#include "platform/Component.hpp"

// What a page button does when tapped, until the window brings real buttons
// (which will call OnClick from their click event): shows `page`, or the
// previous page when `back` is set. A tap during a panel clip is dropped.
class PageButton : public engine::Component {
public:
    std::string page;
    bool back = false;

    // Whether the tap was taken.
    bool OnClick();
};
