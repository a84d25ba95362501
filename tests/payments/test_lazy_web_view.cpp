// The WebKit view is a module the game loads when the first payment page
// opens: before that the process maps none of WebKitGTK's libraries, and a
// module that cannot load leaves the pages to the system browser.
#ifdef TESSAROO_HAVE_WEBKIT
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/Log.hpp"
#include "platform/webkit/LazyWebKitViews.hpp"
#include "tests/payments/PaymentFixture.hpp"
#include "tests/payments/test_sandbox_fixture.hpp"

namespace payments_test {
namespace {

// The first file mapped into this process whose name starts with `name`; empty when none.
std::string MappedLibrary(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const size_t slash = line.rfind('/');
        if (slash != std::string::npos && line.compare(slash + 1, name.size(), name) == 0) return line.substr(line.find('/'));
    }
    return {};
}
bool Mapped(const std::string& name) { return !MappedLibrary(name).empty(); }

// No display for the test's length, so WebKit cannot start and the outcome is the same on every machine.
class NoDisplay {
public:
    NoDisplay() {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    ~NoDisplay() {
        for (size_t i = 0; i < saved_.size(); ++i)
            if (saved_[i]) setenv(kNames[i], saved_[i]->c_str(), 1);
    }

private:
    static constexpr const char* kNames[] = {"DISPLAY", "WAYLAND_DISPLAY"};
    std::vector<std::optional<std::string>> saved_;
};

std::vector<std::string> WebViewWarnings() {
    std::vector<std::string> lines;
    for (const engine::LogEntry& entry : engine::Log::Recent("WebView"))
        if (entry.level == engine::LogLevel::Warning) lines.push_back(entry.message);
    return lines;
}

class LazyWebViewTest : public PaymentTest {
protected:
    LazyWebViewTest() { engine::Log::Clear(); }
    void SetUp() override {
        // Each ctest case runs in a process of its own; a run of the whole binary may have loaded it already.
        if (Mapped("libwebkit2gtk")) GTEST_SKIP() << "WebKit was loaded earlier in this process; run this test alone";
    }
    NoDisplay noDisplay;
};

TEST_F(LazyWebViewTest, AModuleThatCannotLoadLeavesThePagesToTheBrowserAndSaysWhyOnce) {
    const std::filesystem::path folder = sandbox_test::FreshFolder("lazy-web-view");
    std::ofstream(folder / "not-a-library.so") << "not a shared object\n";
    const std::string sqlite = MappedLibrary("libsqlite3");  // a real library, but not the module
    ASSERT_FALSE(sqlite.empty());
    struct Case {
        const char* name;
        std::filesystem::path module;
        std::string reason;  // in the log line
    };
    const std::vector<Case> cases = {
        {"missing", folder / "libtessaroo_webkit.so", "the WebKit module cannot load"},
        {"not a library", folder / "not-a-library.so", "the WebKit module cannot load"},
        {"another library", sqlite, "is not this build's WebKit module"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Log::Clear();
        engine::LazyWebKitViews views(c.module, device);
        EXPECT_STREQ(views.kind(), "webkit");
        EXPECT_FALSE(views.Tried());

        std::unique_ptr<engine::WebView> page = views.Create();
        ASSERT_NE(page, nullptr);
        EXPECT_STREQ(views.kind(), "browser");
        page->Load("https://pay.test/pay/PO1");
        EXPECT_EQ(device.openedUrls().back(), "https://pay.test/pay/PO1");
        views.Pump();
        views.Create();  // tried once: nothing more is said

        const std::vector<std::string> warnings = WebViewWarnings();
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(c.reason), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(c.module.string()), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find("open in the system browser"), std::string::npos) << warnings[0];
        std::string why;
        EXPECT_FALSE(views.Load(why));
        EXPECT_EQ(why + "; payment pages open in the system browser", warnings[0]);
    }
    EXPECT_FALSE(Mapped("libwebkit2gtk"));
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// The coin store opens and the order goes out with nothing of WebKit mapped; the
// page opening loads the module (here WebKit cannot start: the browser shows it).
TEST_F(LazyWebViewTest, WebKitIsLoadedWhenThePaymentPageOpensAndNotBefore) {
    engine::LazyWebKitViews lazy(TESSAROO_WEBKIT_MODULE, device);
    Build();
    services->webViews = &lazy;
    ctrl->storeBtn->Click();
    BuyPack(0);
    RunFrame();
    ASSERT_TRUE(Shown(ctrl->waitingObj));
    EXPECT_EQ(CountTo(kWebOrderPath), 1u);
    EXPECT_FALSE(Mapped("libtessaroo_webkit"));
    EXPECT_FALSE(Mapped("libwebkit2gtk"));
    EXPECT_FALSE(Mapped("libjavascriptcoregtk"));
    EXPECT_FALSE(Mapped("libgtk-3"));

    OpenPage("PO1");
    EXPECT_TRUE(Mapped("libtessaroo_webkit"));
    EXPECT_TRUE(Mapped("libwebkit2gtk"));
    EXPECT_EQ(device.openedUrls(), std::vector<std::string>{std::string(kService) + "/pay/PO1"});
    EXPECT_TRUE(Shown(ctrl->paymentPanel));
    const std::vector<std::string> warnings = WebViewWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "WebKitGTK cannot start (no display (neither DISPLAY nor WAYLAND_DISPLAY is set)); "
                           "payment pages open in the system browser");
}

}  // namespace
}  // namespace payments_test
#endif
