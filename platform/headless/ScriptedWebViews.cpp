/*
 * Stands in for real web views by passing events through one queue. The game's Load and the test's
 * Navigate, Redirect and CloseByUser append to the factory's queue, and Pump hands each event to
 * Deliver, which calls the handlers set on the game's object. The page is shared by factory, view
 * and queued events, while its pointers back to the first two are raw and are cleared by their
 * destructors.
 */
#include "platform/headless/ScriptedWebViews.hpp"

#include <stdexcept>
#include <utility>

#include "platform/BrowserWebViews.hpp"

namespace engine {

// The game's object; all its state lives in the page, which the test keeps.
class ScriptedWebView::View final : public WebView {
public:
    explicit View(std::shared_ptr<ScriptedWebView> page) : page_(std::move(page)) { page_->view_ = this; }
    ~View() override {
        page_->view_ = nullptr;
        page_->open_ = false;
    }

    void Load(const std::string& url) override {
        page_->loads_.push_back(url);
        // An event holds one address for a load and two for a redirect; an empty list means the
        // player closed the page.
        if (page_->open_ && page_->owner_) page_->owner_->queued_.push_back({page_, {url}});
    }
    void Close() override {
        ++page_->closeCalls_;
        page_->open_ = false;
    }
    bool IsOpen() const override { return page_->open_; }

private:
    std::shared_ptr<ScriptedWebView> page_;
};

void ScriptedWebView::Require(const char* what) const {
    if (!view_) throw std::logic_error(std::string("scripted web view: ") + what + " on a view the game has dropped");
    if (!open_) throw std::logic_error(std::string("scripted web view: ") + what + " on a closed view");
    if (!owner_) throw std::logic_error(std::string("scripted web view: ") + what + " after its factory was destroyed");
}

void ScriptedWebView::Navigate(std::string url) {
    Require("Navigate");
    owner_->queued_.push_back({shared_from_this(), {std::move(url)}});
}

void ScriptedWebView::Redirect(std::string from, std::string to) {
    Require("Redirect");
    owner_->queued_.push_back({shared_from_this(), {std::move(from), std::move(to)}});
}

void ScriptedWebView::CloseByUser() {
    Require("CloseByUser");
    owner_->queued_.push_back({shared_from_this(), {}});
}

ScriptedWebViews::~ScriptedWebViews() {
    for (const auto& page : views_) {
        // A view the game still holds keeps its page alive past this point, so a later Load must
        // find null here, not a dangling pointer.
        page->owner_ = nullptr;
        page->open_ = false;
    }
}

std::unique_ptr<WebView> ScriptedWebViews::Create() {
    // The constructor is private, which rules out make_shared; shared_from_this needs a shared_ptr
    // owner.
    std::shared_ptr<ScriptedWebView> page(new ScriptedWebView());
    page->owner_ = this;
    views_.push_back(page);
    return std::make_unique<ScriptedWebView::View>(std::move(page));
}

void ScriptedWebViews::Pump() {
    ++pumps_;
    std::vector<Event> events;
    // Handlers may append to queued_ during delivery, which could invalidate a loop running over
    // it.
    events.swap(queued_);
    for (const Event& event : events) Deliver(event);
}

void ScriptedWebViews::Deliver(const Event& event) {
    ScriptedWebView& page = *event.page;
    // A handler may close or drop the view: look again before every call.
    auto live = [&page] { return page.view_ && page.open_; };
    if (!live()) return;
    if (event.navigation.empty()) {
        // Closed before the handler runs, so a Load made from it is recorded but not queued.
        page.open_ = false;
        page.closedByUser_ = true;
        // Called through a local copy, because the handler may destroy the view that holds the
        // original.
        if (auto handler = page.view_->onClosedByUser) handler();
        return;
    }
    for (const std::string& url : event.navigation) {
        if (!IsWebPageAddress(url)) {
            page.refused_.push_back(url);
            return;
        }
        if (auto allow = page.view_->allowNavigation; allow && !allow(url)) {
            page.refused_.push_back(url);
            return;
        }
        // If allowNavigation agreed but closed the view, the address lands in neither pageStarts_
        // nor refused_.
        if (!live()) return;
        page.pageStarts_.push_back(url);
        if (auto started = page.view_->onPageStarted) started(url);
        if (!live()) return;
    }
}

ScriptedWebView& ScriptedWebViews::last() const {
    if (views_.empty()) throw std::logic_error("scripted web views: no view was created");
    return *views_.back();
}

std::vector<std::shared_ptr<ScriptedWebView>> ScriptedWebViews::openViews() const {
    std::vector<std::shared_ptr<ScriptedWebView>> open;
    for (const auto& page : views_)
        if (page->open_) open.push_back(page);
    return open;
}

}  // namespace engine
