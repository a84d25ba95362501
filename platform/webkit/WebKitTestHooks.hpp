#pragma once
#include <string>

#include "platform/WebView.hpp"

// For the window tests only: what a player would do to a WebKit view's page.
// Each takes a view made by WebKitViews and throws std::invalid_argument for
// any other.
namespace engine::webkit_test {

// Runs a script in the page's main frame, soon (during a later Pump); its
// result is not kept. Nothing happens on a closed view.
void RunJavaScript(WebView& view, const std::string& script);

// Whether the page is still loading (its main frame, up to the end of the load).
bool IsLoading(const WebView& view);

// The address the page shows now; empty before the first load and once closed.
std::string CurrentAddress(const WebView& view);

// The web views and web contexts made by WebKitViews that still exist.
int LiveWebKitObjects();

// Asks the window to close as its close button does (a delete-event).
void CloseWindowAsPlayer(WebView& view);

}  // namespace engine::webkit_test
