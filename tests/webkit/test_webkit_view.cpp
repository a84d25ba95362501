#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/webkit/WebKitTestHooks.hpp"
#include "platform/webkit/WebKitViews.hpp"

// WebKitGTK and the libraries under it keep caches (fonts, the accessibility
// bus, WebKit's own allocator) until the process ends, which the leak check
// would report at exit. Only this binary has these; that views and contexts
// really go is checked by the tests themselves (LiveWebKitObjects).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libatk-bridge-2.0.so\n"
           "leak:libdbus-1.so\n"
           "leak:libjavascriptcoregtk-4.1.so\n";
}
// GTK's libraries keep no frame pointers: the quick unwinder stops at g_malloc
// and the suppressions above would see no library to match.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace {

using Strings = std::vector<std::string>;
namespace hooks = engine::webkit_test;

const char* const kPage = R"(<!doctype html><html><body>
<button id="pay" onclick="location.href='/pay'">Pay</button>
<a id="cancel" href="/cancel">Cancel</a>
<a id="receipt" href="/return?receipt=1" target="_blank">Receipt</a>
<iframe src="/frame"></iframe>
</body></html>)";

// A payment page on loopback: Pay goes through a 302 from /pay to /return.
class PaymentPageServer {
public:
    PaymentPageServer() {
        auto page = [](const char* body) {
            return [body](const httplib::Request&, httplib::Response& res) { res.set_content(body, "text/html"); };
        };
        server_.set_logger([this](const httplib::Request& req, const httplib::Response&) {
            std::lock_guard lock(mutex_);
            paths_.push_back(req.path);
            cookies_.push_back(req.get_header_value("Cookie"));
        });
        server_.Get("/", page(kPage));
        server_.Get("/frame", page("<p>frame</p>"));
        server_.Get("/pay", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/return?paid=1"); });
        server_.Get("/return", page("<p>paid</p>"));
        server_.Get("/cancel", page("<p>cancelled</p>"));
        server_.Get("/cookie", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "session=abc; Path=/");
            res.set_content("<p>cookie set</p>", "text/html");
        });
        server_.Get("/echo", page("<p>echo</p>"));
        // One request per connection and a short read wait, so stopping never
        // waits long for an idle keep-alive or a connection opened ahead of time.
        server_.set_keep_alive_max_count(1);
        server_.set_read_timeout(0, 300'000);
        server_.set_keep_alive_timeout(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop() before the loop runs would be lost and the join would hang.
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~PaymentPageServer() {
        server_.stop();
        thread_.join();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    bool Served(const std::string& path) const {
        std::lock_guard lock(mutex_);
        return std::find(paths_.begin(), paths_.end(), path) != paths_.end();
    }
    // The Cookie header of the latest request for `path` (empty if none came).
    std::string CookieOf(const std::string& path) const {
        std::lock_guard lock(mutex_);
        for (size_t i = paths_.size(); i-- > 0;)
            if (paths_[i] == path) return cookies_[i];
        return {};
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    Strings paths_;
    Strings cookies_;
};

class WebKitViewTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        views_ = engine::MakeWebKitViews(error);
        if (!views_) {
            const char* display = std::getenv("DISPLAY");
            if (!display || !*display) GTEST_SKIP() << error;
            FAIL() << "a display is set but WebKit views could not start: " << error;
        }
    }

    // Pumps as a frame loop would, until the condition holds; gives up after a
    // number of frames or a few seconds of real time, whichever comes first.
    bool PumpUntil(const std::function<bool()>& condition, int frames = 1500) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        for (int i = 0; i < frames && std::chrono::steady_clock::now() < deadline; ++i) {
            if (condition()) return true;
            views_->Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        return condition();
    }
    void PumpFrames(int frames) {
        for (int i = 0; i < frames; ++i) {
            views_->Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
    }
    // Loads the address and waits until the page has finished loading.
    bool LoadPage(engine::WebView& view, const std::string& url, const Strings& starts) {
        const size_t before = starts.size();
        view.Load(url);
        return PumpUntil([&] { return starts.size() > before && !hooks::IsLoading(view); });
    }

    // Records what a view tells, in order.
    struct Watched {
        std::unique_ptr<engine::WebView> view;
        Strings starts, asked;
        int closedByUser = 0;
        std::string refuse;  // a part of the addresses allowNavigation refuses; empty: none

        explicit Watched(engine::WebViews& views) : view(views.Create()) {
            view->onPageStarted = [this](const std::string& url) { starts.push_back(url); };
            view->allowNavigation = [this](const std::string& url) {
                asked.push_back(url);
                return refuse.empty() || url.find(refuse) == std::string::npos;
            };
            view->onClosedByUser = [this] { ++closedByUser; };
        }
        bool Started(const std::string& url) const {
            return std::find(starts.begin(), starts.end(), url) != starts.end();
        }
    };

    PaymentPageServer server_;
    std::unique_ptr<engine::WebViews> views_;
};

TEST_F(WebKitViewTest, PayIsReportedThroughItsRedirectAndRefusalsAreNeitherFollowedNorReported) {
    Watched page(*views_);
    ASSERT_TRUE(LoadPage(*page.view, server_.Url("/"), page.starts));
    hooks::RunJavaScript(*page.view, "document.getElementById('pay').click()");
    ASSERT_TRUE(PumpUntil([&] { return page.Started(server_.Url("/return?paid=1")); }));
    // The frame inside the page is not a page of its own.
    EXPECT_EQ(page.starts, (Strings{server_.Url("/"), server_.Url("/pay"), server_.Url("/return?paid=1")}));
    // WebKit does not say which frame a decision is for, so the frame's address is asked too.
    Strings askedOfPages = page.asked;
    std::erase(askedOfPages, server_.Url("/frame"));
    EXPECT_EQ(askedOfPages, page.starts);
    EXPECT_TRUE(server_.Served("/frame"));

    // A link to a new window opens in this one, asked and reported like any page.
    ASSERT_TRUE(LoadPage(*page.view, server_.Url("/"), page.starts));
    hooks::RunJavaScript(*page.view, "document.getElementById('receipt').click()");
    ASSERT_TRUE(PumpUntil([&] { return page.Started(server_.Url("/return?receipt=1")); }));
    EXPECT_EQ(page.asked.back(), server_.Url("/return?receipt=1"));

    // Back to the payment page, then Cancel with the game refusing it.
    ASSERT_TRUE(LoadPage(*page.view, server_.Url("/"), page.starts));
    page.refuse = "/cancel";
    const size_t startsBefore = page.starts.size();
    hooks::RunJavaScript(*page.view, "document.getElementById('cancel').click()");
    ASSERT_TRUE(PumpUntil([&] { return !page.asked.empty() && page.asked.back() == server_.Url("/cancel"); }));
    PumpFrames(60);
    EXPECT_EQ(page.starts.size(), startsBefore);
    EXPECT_FALSE(server_.Served("/cancel"));
    EXPECT_EQ(hooks::CurrentAddress(*page.view), server_.Url("/"));

    // A local file and an inline page, from the page and from the game, without the game's
    // predicate being asked. (WebKit stops the page's own file: link itself; data: it would follow.)
    const size_t askedBefore = page.asked.size();
    hooks::RunJavaScript(*page.view, "location.href = 'file:///etc/passwd'");
    PumpFrames(30);
    hooks::RunJavaScript(*page.view, "location.href = 'data:text/html,<p>not the shop</p>'");
    PumpFrames(30);
    page.view->Load("file:///etc/passwd");
    PumpFrames(30);
    EXPECT_EQ(page.asked.size(), askedBefore);
    EXPECT_EQ(page.starts.size(), startsBefore);
    EXPECT_EQ(hooks::CurrentAddress(*page.view), server_.Url("/"));
    EXPECT_TRUE(page.view->IsOpen());
}

TEST_F(WebKitViewTest, CloseEndsThePageQuietlyAndThePlayersCloseIsReported) {
    Watched closed(*views_), byPlayer(*views_);
    closed.view->Load(server_.Url("/"));
    byPlayer.view->Load(server_.Url("/"));
    ASSERT_TRUE(PumpUntil([&] { return !closed.starts.empty() && !byPlayer.starts.empty(); }));

    // Closed with its next navigation still undecided: nothing more comes from it.
    closed.view->Load(server_.Url("/pay"));
    closed.view->Close();
    closed.view->Close();
    hooks::CloseWindowAsPlayer(*byPlayer.view);
    ASSERT_TRUE(PumpUntil([&] { return byPlayer.closedByUser > 0; }));
    PumpFrames(30);
    EXPECT_FALSE(closed.view->IsOpen());
    EXPECT_EQ(closed.starts, (Strings{server_.Url("/")}));
    EXPECT_EQ(closed.closedByUser, 0);
    EXPECT_FALSE(byPlayer.view->IsOpen());
    EXPECT_EQ(byPlayer.closedByUser, 1);
    EXPECT_EQ(hooks::CurrentAddress(*byPlayer.view), "");
    EXPECT_EQ(hooks::LiveWebKitObjects(), 0) << "both windows' views and contexts are gone";
}

TEST_F(WebKitViewTest, NoCookieReachesTheNextPage) {
    Watched first(*views_);
    first.view->Load(server_.Url("/cookie"));
    ASSERT_TRUE(PumpUntil([&] { return server_.Served("/cookie") && first.starts.size() == 1; }));
    PumpFrames(20);
    first.view->Load(server_.Url("/echo"));
    ASSERT_TRUE(PumpUntil([&] { return server_.Served("/echo"); }));
    EXPECT_EQ(server_.CookieOf("/echo"), "session=abc") << "the page itself keeps its cookie";
    first.view->Close();

    Watched second(*views_);
    second.view->Load(server_.Url("/echo?second"));
    ASSERT_TRUE(PumpUntil([&] { return second.starts.size() == 1; }));
    PumpFrames(20);
    EXPECT_EQ(server_.CookieOf("/echo"), "");
}

TEST_F(WebKitViewTest, EndingTheFactoryClosesItsViews) {
    Watched page(*views_);
    page.view->Load(server_.Url("/"));
    ASSERT_TRUE(PumpUntil([&] { return !page.starts.empty(); }));
    views_.reset();
    EXPECT_FALSE(page.view->IsOpen());
    EXPECT_EQ(hooks::LiveWebKitObjects(), 0);
    page.view->Load(server_.Url("/pay"));
    page.view->Close();
    EXPECT_EQ(page.closedByUser, 0);
}

}  // namespace
