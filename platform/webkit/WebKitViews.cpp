#include "platform/webkit/WebKitViews.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/BrowserWebViews.hpp"
#include "platform/Log.hpp"
#include "platform/webkit/WebKitTestHooks.hpp"

namespace engine {
namespace {

// Turns of GTK's loop per Pump: enough to drain a busy page's events, few
// enough that a flood of them cannot stall a frame.
constexpr int kIterationsPerPump = 48;

// Web views and contexts made here and not yet finalized, for the window test.
int liveObjects = 0;
void Track(gpointer object) {
    ++liveObjects;
    g_object_weak_ref(G_OBJECT(object), [](gpointer, GObject*) { --liveObjects; }, nullptr);
}

// The pages WebKit may go to: web pages, and the empty page it uses itself.
bool MayVisit(const std::string& uri) { return IsWebPageAddress(uri) || uri == "about:blank"; }

// A navigation decision kept open until the frame thread has asked the game;
// one that is dropped undecided is refused, so a closed view loads nothing.
class HeldDecision {
public:
    explicit HeldDecision(WebKitPolicyDecision* decision)
        : decision_(decision ? WEBKIT_POLICY_DECISION(g_object_ref(decision)) : nullptr) {}
    HeldDecision(HeldDecision&& other) noexcept : decision_(std::exchange(other.decision_, nullptr)) {}
    HeldDecision& operator=(HeldDecision&& other) noexcept {
        if (this != &other) {
            Ignore();
            decision_ = std::exchange(other.decision_, nullptr);
        }
        return *this;
    }
    ~HeldDecision() { Ignore(); }

    void Use() {
        if (!decision_) return;
        webkit_policy_decision_use(decision_);
        g_object_unref(std::exchange(decision_, nullptr));
    }
    void Ignore() {
        if (!decision_) return;
        webkit_policy_decision_ignore(decision_);
        g_object_unref(std::exchange(decision_, nullptr));
    }

private:
    WebKitPolicyDecision* decision_;
};

struct Event {
    enum class Kind { Decision, PageStarted, OpenHere, ClosedByUser };
    Kind kind;
    uint64_t view;
    std::string uri;
    HeldDecision decision{nullptr};
};

}  // namespace

class WebKitPage;

struct WebKitViews::Impl {
    std::unordered_map<uint64_t, WebKitPage*> pages;
    std::vector<Event> queued;
    uint64_t nextId = 1;

    void Queue(Event event) { queued.push_back(std::move(event)); }
    void Deliver(Event& event);
    // Drops what is still queued for a view that is going away.
    void Forget(uint64_t view) {
        std::erase_if(queued, [view](const Event& event) { return event.view == view; });
    }
};

}  // namespace engine

namespace engine {

class WebKitPage final : public WebView {
public:
    WebKitPage(WebKitViews::Impl* owner, uint64_t id) : owner_(owner), id_(id) {
        // A context of its own, in memory only: nothing of one payment is
        // written to disk or seen by the next.
        context_ = webkit_web_context_new_ephemeral();
        WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(context_);
        // Certificate errors end the load; they are never waved through.
        webkit_website_data_manager_set_tls_errors_policy(data, WEBKIT_TLS_ERRORS_POLICY_FAIL);
        web_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context_));
        webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(web_), FALSE);
        Track(context_);
        Track(web_);

        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window_), "Tessaroo \u2014 payment");
        gtk_window_set_default_size(GTK_WINDOW(window_), 480, 800);
        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(web_));
        g_signal_connect(web_, "decide-policy", G_CALLBACK(&WebKitPage::OnDecidePolicy), this);
        g_signal_connect(web_, "resource-load-started", G_CALLBACK(&WebKitPage::OnResourceLoadStarted), this);
        g_signal_connect(window_, "delete-event", G_CALLBACK(&WebKitPage::OnDeleteEvent), this);
        owner_->pages[id_] = this;
    }
    ~WebKitPage() override {
        Teardown();
        if (owner_) owner_->pages.erase(id_);
    }

    void Load(const std::string& url) override {
        if (!IsOpen()) return Log::Warning("WebView", "a closed page was asked to load an address; ignored");
        // The address stays out of the log: it may carry an order's token.
        if (!IsWebPageAddress(url))
            return Log::Warning("WebView", "not loading a page that is not an http: or https: address");
        if (!shown_) {
            gtk_widget_show_all(window_);
            shown_ = true;
        }
        gtk_window_present(GTK_WINDOW(window_));
        webkit_web_view_load_uri(web_, url.c_str());
    }
    void Close() override { Teardown(); }
    bool IsOpen() const override { return window_ != nullptr; }

    WebKitWebView* web() const { return web_; }
    GtkWidget* window() const { return window_; }

    // The factory is going: close, and never reach it again.
    void Orphan() {
        Teardown();
        owner_ = nullptr;
    }
    void Teardown() {
        if (!window_) return;
        WatchMainResource(nullptr);
        g_signal_handlers_disconnect_by_data(web_, this);
        g_signal_handlers_disconnect_by_data(window_, this);
        if (owner_) owner_->Forget(id_);  // refuses the decisions still held
        webkit_web_view_stop_loading(web_);
        gtk_widget_destroy(std::exchange(window_, nullptr));  // takes the web view with it
        web_ = nullptr;
        g_object_unref(std::exchange(context_, nullptr));
        approved_.clear();
    }

    // The game let this address load (in the main frame or in a frame inside the page).
    void Approve(std::string uri) {
        // Frames' addresses are never taken back by a main-frame start: keep the list short.
        if (approved_.size() >= 32) approved_.erase(approved_.begin());
        approved_.push_back(std::move(uri));
    }

private:
    static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self) {
        auto* page = static_cast<WebKitPage*>(self);
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
            return FALSE;  // responses: WebKit's own handling
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const gchar* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        std::string uri = raw ? raw : "";
        if (!MayVisit(uri)) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            // No second window: the page goes on in this one, asked and reported as its own
            // navigation. An empty new window would only blank the payment page.
            webkit_policy_decision_ignore(decision);
            if (uri != "about:blank") page->owner_->Queue({Event::Kind::OpenHere, page->id_, std::move(uri)});
            return TRUE;
        }
        if (uri == "about:blank") return FALSE;
        // Decided from Pump, once the game has been asked, outside WebKit's callbacks.
        page->owner_->Queue({Event::Kind::Decision, page->id_, std::move(uri), HeldDecision(decision)});
        return TRUE;
    }

    // The decision above cannot tell the main frame from a frame inside the
    // page, so page starts are taken from the main frame's resource: its first
    // request, then each request a redirect makes.
    static void OnResourceLoadStarted(WebKitWebView* web, WebKitWebResource* resource, WebKitURIRequest* request,
                                      gpointer self) {
        if (resource != webkit_web_view_get_main_resource(web)) return;
        auto* page = static_cast<WebKitPage*>(self);
        page->WatchMainResource(resource);
        page->Started(webkit_uri_request_get_uri(request));
    }
    static void OnSentRequest(WebKitWebResource*, WebKitURIRequest* request, WebKitURIResponse* redirectedFrom,
                              gpointer self) {
        if (redirectedFrom) static_cast<WebKitPage*>(self)->Started(webkit_uri_request_get_uri(request));
    }
    void WatchMainResource(WebKitWebResource* resource) {
        if (mainResource_) {
            g_signal_handler_disconnect(mainResource_, sentRequestHandler_);
            g_object_unref(std::exchange(mainResource_, nullptr));
        }
        if (!resource) return;
        mainResource_ = WEBKIT_WEB_RESOURCE(g_object_ref(resource));
        sentRequestHandler_ = g_signal_connect(resource, "sent-request", G_CALLBACK(&WebKitPage::OnSentRequest), this);
    }
    // Only what the game let through is reported, once.
    void Started(const gchar* raw) {
        const std::string uri = raw ? raw : "";
        auto found = std::find(approved_.begin(), approved_.end(), uri);
        if (found == approved_.end()) return;
        approved_.erase(approved_.begin(), found + 1);  // older ones were frames'
        owner_->Queue({Event::Kind::PageStarted, id_, uri});
    }

    static gboolean OnDeleteEvent(GtkWidget* window, GdkEvent*, gpointer self) {
        auto* page = static_cast<WebKitPage*>(self);
        gtk_widget_hide(window);
        page->owner_->Queue({Event::Kind::ClosedByUser, page->id_, {}});
        return TRUE;  // the window goes when the event is delivered
    }

    WebKitViews::Impl* owner_;
    uint64_t id_;
    WebKitWebContext* context_ = nullptr;
    WebKitWebView* web_ = nullptr;
    GtkWidget* window_ = nullptr;
    WebKitWebResource* mainResource_ = nullptr;
    gulong sentRequestHandler_ = 0;
    std::vector<std::string> approved_;
    bool shown_ = false;
};

void WebKitViews::Impl::Deliver(Event& event) {
    auto found = pages.find(event.view);
    if (found == pages.end() || !found->second->IsOpen()) return;  // a held decision is refused as it goes
    WebKitPage* page = found->second;
    switch (event.kind) {
    case Event::Kind::Decision:
        if (page->allowNavigation && !page->allowNavigation(event.uri)) return;
        // The predicate may have closed or dropped the view.
        if (!pages.count(event.view) || !page->IsOpen()) return;
        page->Approve(event.uri);
        event.decision.Use();
        return;
    case Event::Kind::PageStarted:
        if (page->onPageStarted) page->onPageStarted(event.uri);
        return;
    case Event::Kind::OpenHere:
        webkit_web_view_load_uri(page->web(), event.uri.c_str());
        return;
    case Event::Kind::ClosedByUser:
        page->Teardown();
        if (page->onClosedByUser) page->onClosedByUser();
        return;
    }
}

WebKitViews::WebKitViews() : impl_(std::make_unique<Impl>()) {}

WebKitViews::~WebKitViews() {
    // Copied: closing a page changes the table.
    std::vector<WebKitPage*> pages;
    for (auto& [id, page] : impl_->pages) pages.push_back(page);
    for (WebKitPage* page : pages) page->Orphan();
    impl_->queued.clear();
}

std::unique_ptr<WebView> WebKitViews::Create() {
    return std::make_unique<WebKitPage>(impl_.get(), impl_->nextId++);
}

void WebKitViews::Pump() {
    for (int i = 0; i < kIterationsPerPump && g_main_context_pending(nullptr); ++i)
        g_main_context_iteration(nullptr, FALSE);
    std::vector<Event> events;
    events.swap(impl_->queued);
    for (Event& event : events) impl_->Deliver(event);
}

namespace webkit_test {
namespace {

WebKitPage& PageOf(const WebView& view) {
    auto* page = dynamic_cast<WebKitPage*>(const_cast<WebView*>(&view));
    if (!page) throw std::invalid_argument("webkit test hook: the view was not made by WebKitViews");
    return *page;
}

// WebKit starts a JavaScript engine in this process to hand back a script's
// result, and tears it down a few seconds after its last use. Under the
// sanitizer build that teardown trips a false vptr report (WebKit calls this
// binary's instrumented copy of a std::shared_ptr function on objects without
// type information), so the first result's engine is kept for the process.
void OnScriptDone(GObject* source, GAsyncResult* result, gpointer) {
    static JSCContext* kept = nullptr;
    GError* error = nullptr;
    if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error)) {
        if (!kept) kept = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
        g_object_unref(value);
    }
    g_clear_error(&error);
}

}  // namespace

void RunJavaScript(WebView& view, const std::string& script) {
    WebKitPage& page = PageOf(view);
    if (page.IsOpen())
        webkit_web_view_evaluate_javascript(page.web(), script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                            nullptr, nullptr, &OnScriptDone, nullptr);
}

int LiveWebKitObjects() { return liveObjects; }

bool IsLoading(const WebView& view) {
    WebKitPage& page = PageOf(view);
    return page.IsOpen() && webkit_web_view_is_loading(page.web());
}

std::string CurrentAddress(const WebView& view) {
    WebKitPage& page = PageOf(view);
    if (!page.IsOpen()) return {};
    const gchar* uri = webkit_web_view_get_uri(page.web());
    return uri ? uri : "";
}

void CloseWindowAsPlayer(WebView& view) {
    WebKitPage& page = PageOf(view);
    if (page.IsOpen()) gtk_window_close(GTK_WINDOW(page.window()));
}

}  // namespace webkit_test

std::unique_ptr<WebViews> MakeWebKitViews(std::string& error) {
    static bool started = false;
    if (!started) {
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if ((!x11 || !*x11) && (!wayland || !*wayland)) {
            error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
            return nullptr;
        }
        if (!gtk_init_check(nullptr, nullptr)) {
            error = "GTK could not open the display";
            return nullptr;
        }
        started = true;
    }
    error.clear();
    return std::unique_ptr<WebViews>(new WebKitViews());
}

}  // namespace engine
