/*
 * Builds the sandbox's HTML pages as strings and keeps no state between calls. The page functions
 * each put together a body and pass it to Page, which adds the head, the inline style and the
 * closing tags. Text fields of an order go through HtmlEscape before they are joined to the
 * markup.
 */
#include "tools/sandbox/SandboxPages.hpp"

namespace payment_sandbox {
namespace {

const char* kStyle =
    "body{margin:0;font-family:system-ui,sans-serif;background:#f3f1ec;color:#222;"
    "display:flex;min-height:100vh;align-items:center;justify-content:center}"
    "main{background:#fff;border-radius:12px;padding:28px 32px;max-width:360px;width:90%;"
    "box-shadow:0 2px 10px rgba(0,0,0,.12);text-align:center}"
    "h1{font-size:1.3em;margin:0 0 8px}.amount{font-size:2.4em;font-weight:600;margin:12px 0}"
    ".note{color:#6a5d3a;background:#fff6d8;border-radius:6px;padding:8px;font-size:.9em}"
    ".detail{color:#666;font-size:.85em}form{display:inline}"
    "button{font-size:1em;padding:10px 22px;margin:16px 6px 0;border-radius:8px;border:0;cursor:pointer}"
    "#pay{background:#2b7a3d;color:#fff}#cancel{background:#ddd;color:#222}";

// Escapes the title but inserts body as it is, since body holds markup; callers must escape any
// outside text in it first.
std::string Page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" + HtmlEscape(title) + "</title><style>" + kStyle + "</style></head><body><main>" + body +
           "</main></body></html>\n";
}

}  // namespace

std::string HtmlEscape(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        // Both kinds of quote are replaced too, so the result also fits inside a quoted attribute
        // such as a form's action. Each input character is looked at once, so the added ampersands
        // are not escaped again: a<b&c becomes a&lt;b&amp;c.
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            case '\'': escaped += "&#39;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

std::string PaymentPageHtml(const Order& order) {
    const bool card = order.kind == "card";
    // A path without scheme or host, so the forms post back to whichever address and port the page
    // was loaded from.
    const std::string base = "/pay/" + HtmlEscape(order.orderNo);
    std::string body = std::string("<h1>") + (card ? "Verify your card" : "Pay Tessaroo") + "</h1>";
    body += "<div class=\"amount\">$" + std::to_string(order.amount) + "</div>";
    if (card && !order.cardLastFour.empty())
        body += "<p class=\"detail\">Card ending in " + HtmlEscape(order.cardLastFour) + "</p>";
    // The three escaped bytes are a dash in UTF-8, which matches the charset Page declares.
    body += "<p class=\"note\">Sandbox \xE2\x80\x94 no real money is taken</p>";
    body += "<p class=\"detail\">Order " + HtmlEscape(order.orderNo) + "</p>";
    // Only a pending order gets the two forms. Reloading the page of an order in another state
    // shows that state and offers nothing to press.
    if (order.state == "pending") {
        body += "<form method=\"post\" action=\"" + base + "/confirm\"><button id=\"pay\" type=\"submit\">" +
                (card ? "Verify" : "Pay") + "</button></form>";
        body += "<form method=\"post\" action=\"" + base +
                "/cancel\"><button id=\"cancel\" type=\"submit\">Cancel</button></form>";
    } else {
        body += "<p>This order is " + HtmlEscape(order.state) + ".</p>";
    }
    return Page(card ? "Verify your card" : "Payment", body);
}

// The heading serves twice: Page escapes it for the title, so only the copy in the body is escaped
// here.
std::string ClosePageHtml(const std::string& heading) {
    return Page(heading, "<h1>" + HtmlEscape(heading) + "</h1><p>You can close this page.</p>");
}

std::string NotFoundPageHtml() {
    return Page("Not found", "<h1>No such order</h1><p>You can close this page.</p>");
}

}  // namespace payment_sandbox
