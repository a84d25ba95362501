#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/WebView.hpp"

namespace engine {

class ScriptedWebViews;

// A test's side of one scripted page: what the game asked of it and a way to
// play what a real page would do. It outlives the game's WebView object, so a
// test can still read it after the game has dropped the view.
//
//   engine::ScriptedWebViews views;
//   ... the code under test creates a view and loads https://pay.example/o/1 ...
//   auto& page = views.last();
//   page.Redirect("https://pay.example/pay", "https://shop.example/return?paid=1");
//   views.Pump();   // allowNavigation asked, then onPageStarted for each address
//
// Everything a test plays is queued and delivered at the next Pump, in the
// order played, as a real view's events come out of its event loop.
class ScriptedWebView : public std::enable_shared_from_this<ScriptedWebView> {
public:
    ScriptedWebView(const ScriptedWebView&) = delete;
    ScriptedWebView& operator=(const ScriptedWebView&) = delete;

    // A main-frame navigation to `url`: at the next Pump allowNavigation is
    // asked, and if it agrees onPageStarted(url) fires. Addresses that are not
    // http(s) are refused without asking, as the real views do.
    void Navigate(std::string url);
    // A navigation to `from` that the server redirects to `to`: both are asked
    // and reported, in that order; refusing `from` means `to` never comes.
    void Redirect(std::string from, std::string to);
    // The player closes the page's window: at the next Pump the view closes
    // and onClosedByUser fires.
    void CloseByUser();
    // Each of the three throws std::logic_error on a view that is closed, that
    // the game has dropped, or whose factory is gone: a real page could not.

    // Open from Create until Close, CloseByUser's delivery, or the factory's end.
    bool IsOpen() const { return open_; }
    // Whether the game still holds the WebView object.
    bool exists() const { return view_ != nullptr; }
    // Every Load, oldest first, also those on a closed view (which do nothing).
    const std::vector<std::string>& loads() const { return loads_; }
    // Every Close() call, also the harmless repeats.
    int closeCalls() const { return closeCalls_; }
    bool closedByUser() const { return closedByUser_; }
    // Addresses reported through onPageStarted, and those refused (by scheme
    // or by allowNavigation), oldest first.
    const std::vector<std::string>& pageStarts() const { return pageStarts_; }
    const std::vector<std::string>& refused() const { return refused_; }

private:
    friend class ScriptedWebViews;
    class View;
    ScriptedWebView() = default;
    void Require(const char* what) const;

    ScriptedWebViews* owner_ = nullptr;  // null once the factory is gone
    View* view_ = nullptr;               // the game's object; null once destroyed
    bool open_ = true;
    bool closedByUser_ = false;
    int closeCalls_ = 0;
    std::vector<std::string> loads_;
    std::vector<std::string> pageStarts_;
    std::vector<std::string> refused_;
};

// WebViews for headless tests. A Load counts as a navigation to its address,
// as on a real view. Destroying the factory closes every view.
class ScriptedWebViews final : public WebViews {
public:
    ScriptedWebViews() = default;
    ~ScriptedWebViews() override;
    ScriptedWebViews(const ScriptedWebViews&) = delete;
    ScriptedWebViews& operator=(const ScriptedWebViews&) = delete;

    std::unique_ptr<WebView> Create() override;
    // Delivers what was played or loaded before this call; whatever the
    // handlers cause (a new Load, say) waits for the next Pump.
    void Pump() override;
    const char* kind() const override { return "scripted"; }

    // Every view created, oldest first, and the latest (std::logic_error if none).
    const std::vector<std::shared_ptr<ScriptedWebView>>& views() const { return views_; }
    ScriptedWebView& last() const;
    // The views still open, oldest first.
    std::vector<std::shared_ptr<ScriptedWebView>> openViews() const;
    int pumpCount() const { return pumps_; }

private:
    friend class ScriptedWebView;
    struct Event {
        std::shared_ptr<ScriptedWebView> page;
        std::vector<std::string> navigation;  // empty: closed by the player
    };
    void Deliver(const Event& event);

    std::vector<std::shared_ptr<ScriptedWebView>> views_;
    std::vector<Event> queued_;
    int pumps_ = 0;
};

}  // namespace engine
