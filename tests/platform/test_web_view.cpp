/*
 * Checks two factories of web views. The scripted one queues page starts, redirects and user
 * closes until Pump, which consults allowNavigation and calls onPageStarted or onClosedByUser; the
 * browser one hands web addresses to Device::OpenUrl and reports no page starts. A typical test
 * wraps a view in a Watched, plays events, pumps and compares logs. views() lists views in the
 * order they were created and keeps the closed ones, so indexes stay valid.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/BrowserWebViews.hpp"
#include "platform/Device.hpp"
#include "platform/headless/ScriptedWebViews.hpp"

namespace {

using engine::ScriptedWebViews;
using engine::WebView;
using Strings = std::vector<std::string>;

// A view with every callback writing into one log, so order across kinds shows.
struct Watched {
    std::unique_ptr<WebView> view;
    Strings log;

    // The handlers hold the address of this object, so a Watched must stay where it was built for
    // as long as its view may call them.
    explicit Watched(engine::WebViews& views) : view(views.Create()) {
        view->onPageStarted = [this](const std::string& url) { log.push_back("start " + url); };
        view->onClosedByUser = [this] { log.push_back("closed by user"); };
    }
    // Logs each question before answering it, so refused addresses show in the log too. Without
    // this call allowNavigation stays unset and no question is logged.
    void RefuseContaining(std::string part) {
        view->allowNavigation = [this, part](const std::string& url) {
            log.push_back("ask " + url);
            return url.find(part) == std::string::npos;
        };
    }
};

TEST(ScriptedWebViews, EventsWaitForThePumpAndKeepTheirOrderAcrossViews) {
    ScriptedWebViews views;
    Watched first(views), second(views);
    first.view->Load("https://pay.example/order/7");
    views.views()[1]->Navigate("https://pay.example/other");
    views.views()[0]->CloseByUser();

    EXPECT_TRUE(first.log.empty());
    EXPECT_TRUE(first.view->IsOpen()) << "the player's close takes effect only when pumped";
    views.Pump();
    EXPECT_EQ(first.log, (Strings{"start https://pay.example/order/7", "closed by user"}));
    EXPECT_EQ(second.log, (Strings{"start https://pay.example/other"}));
    EXPECT_FALSE(first.view->IsOpen());
    EXPECT_TRUE(views.views()[0]->closedByUser());
    EXPECT_EQ(views.views()[0]->loads(), (Strings{"https://pay.example/order/7"}));
    EXPECT_EQ(views.openViews(), (std::vector{views.views()[1]}));

    views.Pump();
    EXPECT_EQ(first.log.size(), 2u) << "nothing is delivered twice";
}

// One row plays a navigation and gives the callbacks it must cause, in order, and the addresses
// that must be turned down, by the handler or by the view itself.
struct NavigationCase {
    const char* name;
    Strings played;  // one address: Navigate; two: Redirect(from, to)
    const char* refused;  // allowNavigation refuses addresses containing this; null: unset
    Strings log;
    Strings refusedSeen;
};

void PrintTo(const NavigationCase& c, std::ostream* out) { *out << c.name; }

class ScriptedNavigation : public testing::TestWithParam<NavigationCase> {};

TEST_P(ScriptedNavigation, AsksThenReportsEachAddressItFollows) {
    const NavigationCase& c = GetParam();
    ScriptedWebViews views;
    Watched page(views);
    if (c.refused) page.RefuseContaining(c.refused);
    if (c.played.size() == 1)
        views.last().Navigate(c.played[0]);
    else
        views.last().Redirect(c.played[0], c.played[1]);
    views.Pump();
    EXPECT_EQ(page.log, c.log);
    EXPECT_EQ(views.last().refused(), c.refusedSeen);
    EXPECT_TRUE(page.view->IsOpen()) << "a refused navigation leaves the page as it was";
}

// "/pay" occurs only in the first address and "return" only in the second, so a row can refuse
// either end of the redirect.
const char* const kPay = "https://pay.example/pay";
const char* const kReturn = "https://shop.example/return?paid=1";

// Each step of a redirect is asked about, then reported. When kPay is refused, kReturn is never
// asked about; when only kReturn is refused, the start of kPay is still reported. The file,
// javascript and data addresses are turned down without a question: the file row has a handler
// that would have allowed it. The last argument names each test after its row, so row names must
// be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptedNavigation,
    testing::Values(
        NavigationCase{"UnsetFollowsAll", {kPay, kReturn}, nullptr,
                       {std::string("start ") + kPay, std::string("start ") + kReturn}, {}},
        NavigationCase{"AllowedRedirect", {kPay, kReturn}, "nothing",
                       {std::string("ask ") + kPay, std::string("start ") + kPay,
                        std::string("ask ") + kReturn, std::string("start ") + kReturn}, {}},
        NavigationCase{"RefusedStartEndsTheRedirect", {kPay, kReturn}, "/pay",
                       {std::string("ask ") + kPay}, {kPay}},
        NavigationCase{"RefusedTarget", {kPay, kReturn}, "return",
                       {std::string("ask ") + kPay, std::string("start ") + kPay,
                        std::string("ask ") + kReturn}, {kReturn}},
        NavigationCase{"LocalFileNotEvenAsked", {"file:///etc/passwd"}, "nothing", {}, {"file:///etc/passwd"}},
        NavigationCase{"ScriptNotEvenAsked", {"javascript:alert(1)"}, nullptr, {}, {"javascript:alert(1)"}},
        NavigationCase{"RedirectToData", {kPay, "data:text/html,hi"}, nullptr,
                       {std::string("start ") + kPay}, {"data:text/html,hi"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptedWebViews, HandlersMayCloseOrDropTheViewMidDelivery) {
    ScriptedWebViews views;
    Watched closing(views);
    closing.view->onPageStarted = [&](const std::string& url) {
        closing.log.push_back("start " + url);
        closing.view->Close();
    };
    views.last().Redirect(kPay, kReturn);
    // Queued behind both page starts; Close() in the first start discards it along with the
    // second, so closedByUser() stays false.
    views.last().CloseByUser();

    Watched dropping(views);
    // Destroys the view while its own handler is running; Pump must not use it afterwards, and
    // kReturn is never reported.
    dropping.view->onPageStarted = [&](const std::string&) { dropping.view.reset(); };
    views.last().Redirect(kPay, kReturn);

    views.Pump();
    EXPECT_EQ(closing.log, (Strings{std::string("start ") + kPay})) << "no events follow Close()";
    EXPECT_FALSE(views.views()[0]->closedByUser());
    EXPECT_EQ(views.views()[0]->closeCalls(), 1);
    EXPECT_EQ(views.views()[1]->pageStarts(), (Strings{kPay}));
    EXPECT_FALSE(views.views()[1]->exists());
    // A script cannot play events into a view that was dropped (index 1) or closed (index 0).
    EXPECT_THROW(views.views()[1]->Navigate(kPay), std::logic_error);
    EXPECT_THROW(views.views()[0]->CloseByUser(), std::logic_error);
}

TEST(ScriptedWebViews, ALoadFromAHandlerArrivesAtTheNextPump) {
    ScriptedWebViews views;
    Watched page(views);
    page.view->onPageStarted = [&](const std::string& url) {
        page.log.push_back("start " + url);
        if (url == kPay) page.view->Load(kReturn);
    };
    page.view->Load(kPay);
    views.Pump();
    // The load made during delivery waits in the queue, so one Pump does not run on through pages
    // that load one another.
    EXPECT_EQ(page.log, (Strings{std::string("start ") + kPay}));
    views.Pump();
    EXPECT_EQ(page.log, (Strings{std::string("start ") + kPay, std::string("start ") + kReturn}));
}

TEST(ScriptedWebViews, TheFactoryEndingClosesItsViewsAndLeavesThemHarmless) {
    auto views = std::make_unique<ScriptedWebViews>();
    Watched page(*views);
    page.view->Load(kPay);
    // Taken before the reset, since the list is reached through the factory; the shared pointer
    // keeps the record readable afterwards.
    std::shared_ptr<engine::ScriptedWebView> seen = views->views()[0];
    views.reset();
    EXPECT_FALSE(page.view->IsOpen());
    page.view->Load(kReturn);
    page.view->Close();
    EXPECT_EQ(seen->loads(), (Strings{kPay, kReturn}));
    // kPay was still waiting for a pump when the factory ended, so its start is never reported,
    // though loads() keeps both addresses.
    EXPECT_TRUE(page.log.empty());
    EXPECT_THROW(seen->Navigate(kPay), std::logic_error);
}

// Remembers what it was asked to open.
class OpenedUrls final : public engine::Device {
public:
    Strings opened;
    void OpenUrl(const std::string& url) override { opened.push_back(url); }
    std::string DeviceName() const override { return "test"; }
    std::string AppVersion() const override { return "0"; }
    void Quit() override {}
};

struct AddressCase {
    const char* url;
    bool page;
};

void PrintTo(const AddressCase& c, std::ostream* out) { *out << '"' << c.url << '"'; }

class WebPageAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(WebPageAddress, OnlyHttpAndHttpsPagesReachTheBrowser) {
    OpenedUrls device;
    engine::BrowserWebViews views(device);
    Watched page(views);
    page.view->Load(GetParam().url);
    views.Pump();
    EXPECT_EQ(engine::IsWebPageAddress(GetParam().url), GetParam().page);
    // The address must arrive once and unchanged, capitals included, or not at all.
    EXPECT_EQ(device.opened, GetParam().page ? Strings{GetParam().url} : Strings{});
    EXPECT_TRUE(page.log.empty()) << "the browser reports no page starts";
}

// The scheme is matched without regard to case, and a port or a numeric host is accepted. Refused
// are addresses with no host after the slashes, other schemes, one that merely begins with http,
// one with no scheme, and those holding a space or a line break.
INSTANTIATE_TEST_SUITE_P(Cases, WebPageAddress,
                         testing::Values(AddressCase{"https://pay.example/o?id=1&sign=ab", true},
                                         AddressCase{"HTTP://Pay.Example:8080/", true},
                                         AddressCase{"http://127.0.0.1:5000/pay", true},
                                         AddressCase{"http://", false}, AddressCase{"https:///etc/passwd", false},
                                         AddressCase{"file:///etc/passwd", false},
                                         AddressCase{"javascript:alert(1)", false},
                                         AddressCase{"data:text/html,<b>x</b>", false},
                                         AddressCase{"about:blank", false}, AddressCase{"mailto:a@b.example", false},
                                         AddressCase{"httpx://pay.example/", false},
                                         AddressCase{"pay.example/o", false}, AddressCase{"", false},
                                         AddressCase{"https://pay.example/a b", false},
                                         AddressCase{"https://pay.example/\n--help", false}));

TEST(BrowserWebViews, CloseOnlyMarksTheViewAndLaterLoadsOpenNothing) {
    OpenedUrls device;
    engine::BrowserWebViews views(device);
    auto view = views.Create();
    EXPECT_TRUE(view->IsOpen());
    // Nothing is pumped in this test, so the address goes to the device within Load itself.
    view->Load(kPay);
    view->Close();
    view->Close();
    view->Load(kReturn);
    EXPECT_FALSE(view->IsOpen());
    EXPECT_EQ(device.opened, (Strings{kPay}));
    EXPECT_STREQ(views.kind(), "browser");
}

}  // namespace
