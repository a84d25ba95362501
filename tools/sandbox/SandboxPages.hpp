#pragma once
#include "tools/sandbox/OrderStore.hpp"

#include <string>

namespace payment_sandbox {

// The hosted payment page of an order: its amount, a note that no money is
// taken, and the buttons "pay" and "cancel" (forms, so they work without script).
// A card order's page asks to verify the card instead of to pay.
std::string PaymentPageHtml(const Order& order);
// The page behind the return and cancel addresses.
std::string ClosePageHtml(const std::string& heading);
std::string NotFoundPageHtml();

std::string HtmlEscape(const std::string& text);

}  // namespace payment_sandbox
