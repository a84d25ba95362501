/*
 * Checks how pages of panels are switched, by building them in a scene and stepping it frame by
 * frame. Page tests describe each page as a list of panel names, and the first frame opens the
 * default page if one is given. Panels with clips take several frames to show or hide, and the
 * static count CPanel::uiAnimation, shared by all panels, tells how many clips are running. While
 * it is above 0, a switch asked for by code waits and one asked for by a tap is dropped. A clip
 * that ended without giving its count back would therefore block later switches, so many tests end
 * by expecting 0.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "menus/CPanel.hpp"
#include "menus/UIServer.hpp"
#include "tests/menus/MenuFixture.hpp"

namespace {

using menus_test::MenuTest;

// 0.25 s at the fixed 1/60 s frame.
constexpr float kClip = 0.25f;
// Must change together with kClip: 0.25 s * 60 frames = 15. Tests run kClipFrames - 1 frames to
// look at a clip one step before its end.
constexpr int kClipFrames = 15;

class PageServer : public MenuTest {};

// ---- Which panels a page shows ----

struct SelectionCase {
    // Becomes the last part of the test's name, so it must be unique in the suite and hold only
    // characters GoogleTest accepts there.
    const char* name;
    std::vector<std::string> entries;
    bool keptWasShown;  // the "?" panel's state before the switch
    const char* shown;  // after the switch
};
// GoogleTest finds this overload through the argument's namespace and prints the case by name in
// failure messages instead of dumping its bytes.
void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }

class PageSelection : public MenuTest, public testing::WithParamInterface<SelectionCase> {};

TEST_P(PageSelection, ShowsListedHidesOthersLeavesMarked) {
    const SelectionCase& c = GetParam();
    UIServer& server = Server({{"Start", {"Other"}}, {"Target", c.entries}}, "Start");
    Panel("Listed");
    Panel("Kept");
    Panel("Other");
    RunFrame();
    // Set on the object itself, and only after the first frame: opening Start hides panels it
    // doesn't list, which would undo a state chosen earlier.
    Object("Kept").SetActive(c.keptWasShown);
    server.ShowPage("Target");
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(server.currentPage, "Target");
    EXPECT_EQ(server.previousPage, "Start");
}

// The same panel "Kept" is tried marked and unmarked. With "?Kept" the switch leaves it as it was,
// so true gives "Listed Kept" and false gives "Listed"; without any entry it is hidden even though
// it was shown.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageSelection,
    testing::Values(SelectionCase{"MarkedStaysShown", {"Listed", "?Kept"}, true, "Listed Kept"},
                    SelectionCase{"MarkedStaysHidden", {"Listed", "?Kept"}, false, "Listed"},
                    SelectionCase{"UnlistedIsHidden", {"Listed"}, true, "Listed"},
                    // An entry naming no panel is ignored; the page is empty.
                    SelectionCase{"EmptyPage", {"Nobody"}, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The server picks its default page in the first frame, not when it is built, so the current page
// is still empty before RunFrame. Opening it leaves no previous page to return to.
TEST_F(PageServer, DefaultPageIsShownBeforeTheFirstFrameEnds) {
    UIServer& server = Server({{"Menu", {"A"}}, {"Other", {"B"}}}, "Menu");
    Panel("A", 0, 0, nullptr, false);
    Panel("B");
    EXPECT_TRUE(server.currentPage.empty());
    RunFrame();
    EXPECT_EQ(Shown(), "A");
    EXPECT_EQ(server.currentPage, "Menu");
    EXPECT_EQ(server.previousPage, "");
}

// ShowPage compares names, not what is visible. After HideAll, the way back to A's panels is
// through another page.
TEST_F(PageServer, CurrentPageAgainDoesNothingEvenAfterHideAll) {
    UIServer& server = Server({{"A", {"P"}}, {"B", {"Q"}}}, "A");
    Panel("P");
    Panel("Q");
    RunFrame();
    server.HideAll();
    EXPECT_EQ(Shown(), "");
    server.ShowPage("A");
    EXPECT_EQ(Shown(), "") << "HideAll leaves the page names, so A is still current";
    server.ShowPage("B");
    EXPECT_EQ(Shown(), "Q");
    EXPECT_EQ(server.previousPage, "A");
}

// Going back is itself a switch, so it swaps the two names: from current B and previous A it gives
// A and B, and the next step back gives B and A again. No default page is set, so the first call
// finds nothing to return to.
TEST_F(PageServer, HistoryIsOneStep) {
    UIServer& server = Server({{"A", {"P"}}, {"B", {"Q"}}});
    Panel("P");
    Panel("Q");
    RunFrame();
    server.ShowPreviousPage();  // no previous page yet
    EXPECT_TRUE(server.currentPage.empty());
    std::vector<std::string> seen;
    server.ShowPage("A");
    seen.push_back(server.currentPage);
    server.ShowPage("B");
    seen.push_back(server.currentPage);
    server.ShowPreviousPage();
    seen.push_back(server.currentPage);
    server.ShowPreviousPage();
    seen.push_back(server.currentPage);
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "B", "A", "B"}));
    EXPECT_EQ(Shown(), "Q");
}

// The name is looked up before anything is hidden or renamed. A failed request keeps P on screen
// and does not become a step in the history.
TEST_F(PageServer, UnknownPageIsReportedAndChangesNothing) {
    UIServer& server = Server({{"A", {"P"}}}, "A");
    Panel("P");
    Panel("Q", 0, 0, nullptr, false);
    RunFrame();
    server.ShowPage("Missing");
    const std::vector<std::string> errors = TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("'Missing'"), std::string::npos) << errors[0];
    EXPECT_EQ(server.currentPage, "A");
    EXPECT_EQ(server.previousPage, "");
    EXPECT_EQ(Shown(), "P");
}

// The order of the two messages is checked too: panels are reported before pages. Had the second
// page A replaced the first, Q would be shown instead of P.
TEST_F(PageServer, DuplicateNamesAreReportedWhenTheMapsAreFilled) {
    Server({{"A", {"P"}}, {"A", {"Q"}}}, "A");
    Panel("P");
    Panel("P", 0, 0, nullptr, false);
    Panel("Q");
    RunFrame();
    const std::vector<std::string> errors = TakeErrors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("two panels are named 'P'"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("two pages are named 'A'"), std::string::npos) << errors[1];
    EXPECT_EQ(Shown(), "P") << "the first page A and the first panel P win";
}

// The search for panels must include inactive objects and their children, or Inner would be
// missing from dPanels. Shown() answers only "Outer" here although Inner is active as well, so
// Inner is checked through its own object.
TEST_F(PageServer, PanelsBelowHiddenParentsAreFoundInHierarchyOrder) {
    UIServer& server = Server({{"A", {"Inner", "Outer"}}, {"B", {"Other"}}}, "B");
    CPanel& outer = Panel("Outer", 0, 0, nullptr, false);
    Panel("Inner", 0, 0, &outer.gameObject(), false);
    Panel("Other");
    RunFrame();
    ASSERT_EQ(server.dPanels.size(), 3u);
    server.ShowPage("A");
    EXPECT_TRUE(Object("Inner").activeInHierarchy());
    EXPECT_EQ(Shown(), "Outer");
}

// ---- Clips ----

TEST_F(PageServer, HideClipKeepsThePanelUntilItsEndOnRealTime) {
    // At time scale 0 game time stands still, yet the clip must take the same 15 frames. The count
    // is static, so the first round has to bring it back to 0 before the second expects 1.
    for (float speed : {1.0f, 0.0f}) {
        SCOPED_TRACE(speed);
        CPanel& panel = Panel("P" + std::to_string(static_cast<int>(speed)), 0, kClip);
        scene().time().SetTimeScale(speed);
        panel.SetActive(false);
        EXPECT_EQ(CPanel::uiAnimation, 1);
        EXPECT_EQ(panel.currentClip, "Hide");
        RunFrames(kClipFrames - 1);
        EXPECT_TRUE(panel.gameObject().activeSelf());
        // After 14 frames the clip stands at 14 / 60 / 0.25 = 0.933 of its length, and x grows
        // with it from 0 to 1.
        EXPECT_NEAR(panel.transform().localScale().x, (kClipFrames - 1) / 60.0 / kClip, 1e-4);
        RunFrame();
        EXPECT_FALSE(panel.gameObject().activeSelf());
        EXPECT_FLOAT_EQ(panel.transform().localScale().x, 1);
        EXPECT_EQ(CPanel::uiAnimation, 0);
        EXPECT_EQ(panel.currentClip, "");
    }
}

TEST_F(PageServer, ShowClipShowsAtOnceFromItsFirstPose) {
    CPanel& panel = Panel("P", kClip, 0, nullptr, false);
    // A scale that is neither the clip's first pose nor its last, so reading 0 right after
    // SetActive proves that the first pose was applied within the call and not a frame later.
    panel.transform().SetLocalScale({0.5f, 1, 1});
    panel.SetActive(true);
    EXPECT_TRUE(panel.gameObject().activeSelf());
    EXPECT_FLOAT_EQ(panel.transform().localScale().x, 0);
    EXPECT_EQ(CPanel::uiAnimation, 1);
    RunFrames(kClipFrames);
    EXPECT_EQ(CPanel::uiAnimation, 0);
    EXPECT_TRUE(panel.gameObject().activeSelf());
    EXPECT_FLOAT_EQ(panel.transform().localScale().x, 1);
}

// Each 0.5 s frame counts as 0.1 s, so the 1 s clip needs ten steps. Without the cap it would be
// over after two.
TEST_F(PageServer, RealFrameStepIsCappedAtTheMaximumFrameTime) {
    CPanel& panel = Panel("P", 0, 1.0f);
    scene().time().SetMaximumDeltaTime(0.1f);
    backend().SetFrameSeconds(0.5);
    panel.SetActive(false);
    RunFrames(9);
    EXPECT_TRUE(panel.gameObject().activeSelf()) << "nine capped steps are 0.9 s of a 1 s clip";
    RunFrame();
    EXPECT_FALSE(panel.gameObject().activeSelf());
}

TEST_F(PageServer, PanelsWithoutClipsChangeWithinTheCall) {
    CPanel& panel = Panel("P");
    panel.SetActive(false);
    EXPECT_FALSE(panel.gameObject().activeSelf());
    panel.SetActive(true);
    EXPECT_TRUE(panel.gameObject().activeSelf());
    EXPECT_EQ(CPanel::uiAnimation, 0);
}

// A hiding panel keeps its active flag until its clip ends, so SetActive(true) sees nothing to
// change and the hide runs on. Page switches made by code have to wait for the clips because of
// this.
TEST_F(PageServer, RequestForTheStateAlreadyHeldIsIgnored) {
    CPanel& panel = Panel("P", kClip, kClip);
    panel.SetActive(false);
    RunFrames(3);
    panel.SetActive(true);  // still active while it hides
    EXPECT_EQ(panel.currentClip, "Hide");
    RunFrames(kClipFrames);
    EXPECT_FALSE(panel.gameObject().activeSelf());
    EXPECT_EQ(CPanel::uiAnimation, 0);
}

// With one name for both clips, the name can't tell which way the panel is going. The state at the
// end has to come from the request, or a show could finish by hiding the panel.
TEST_F(PageServer, OneClipForBothWaysStillEndsShown) {
    CPanel& panel = Panel("P", kClip, 0, nullptr, false);
    panel.hide = panel.show;
    panel.SetActive(true);
    RunFrames(kClipFrames);
    EXPECT_TRUE(panel.gameObject().activeSelf());
    panel.SetActive(false);
    RunFrames(kClipFrames);
    EXPECT_FALSE(panel.gameObject().activeSelf());
}

// The change happens within the call, with no frame run, and the failed clip adds nothing to the
// count. Otherwise a misspelt clip name would hold up page switches.
TEST_F(PageServer, MissingClipIsReportedAndThePanelChangesWithoutIt) {
    CPanel& panel = Panel("P");
    panel.hide = "Fade";
    panel.SetActive(false);
    const std::vector<std::string> errors = TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("no clip 'Fade'"), std::string::npos) << errors[0];
    EXPECT_FALSE(panel.gameObject().activeSelf());
    EXPECT_EQ(CPanel::uiAnimation, 0);
}

// ---- A clip cut short gives its count back ----

enum class Cut { ParentHidden, PanelDestroyed, ComponentDisabled, HideAllParentEndsFirst };

struct CutCase {
    const char* name;
    Cut cut;
    bool clipIsHide;
    // Not read in the PanelDestroyed cases, which have no panel left to ask.
    bool endsActive;  // the panel's own flag once its clip is over
};
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class ClipCutShort : public MenuTest, public testing::WithParamInterface<CutCase> {};

// Starts a one-second clip, cuts it off after five frames, and expects the count back at 0 and the
// panel in the state its clip was leading to. Both pages list "?Panel", so page switches leave its
// state to the test.
TEST_P(ClipCutShort, GivesItsCountBackAndPagesSwitchAgain) {
    const CutCase& c = GetParam();
    UIServer& server = Server({{"Start", {"Holder", "?Panel"}}, {"Other", {"Spare", "?Panel"}}}, "Start");
    // The holder's own hide is two frames long, far shorter than its child's clip.
    CPanel& holder = Panel("Holder", 0, 2 / 60.0f);
    // Starts in the state opposite to the one its clip leads to, since a request for the state
    // already held would start no clip.
    CPanel& panel = Panel("Panel", 1.0f, 1.0f, &holder.gameObject(), c.clipIsHide);
    Panel("Spare", 0, 0, nullptr, false);
    RunFrame();
    panel.SetActive(!c.clipIsHide);
    RunFrames(5);
    ASSERT_EQ(CPanel::uiAnimation, 1);

    // ParentHidden switches the holder's object off directly, past its hide clip. HideAll instead
    // starts the holder's two-frame clip and turns the panel's show into a hide, which is why that
    // case ends inactive.
    switch (c.cut) {
        case Cut::ParentHidden: holder.gameObject().SetActive(false); break;
        case Cut::PanelDestroyed: scene().Destroy(&panel.gameObject()); break;
        case Cut::ComponentDisabled: panel.SetEnabled(false); break;
        case Cut::HideAllParentEndsFirst: server.HideAll(); break;
    }
    // Enough for the holder's two-frame hide, but far short of the 55 frames the panel's own clip
    // still has to run. The count can reach 0 here only because the cut gave it back.
    RunFrames(3);
    EXPECT_EQ(CPanel::uiAnimation, 0);
    if (c.cut != Cut::PanelDestroyed) {
        EXPECT_EQ(panel.gameObject().activeSelf(), c.endsActive);
        EXPECT_EQ(panel.currentClip, "");
        EXPECT_FLOAT_EQ(panel.transform().localScale().x, 1) << "the clip jumped to its end";
    }

    // With a count left over this call would only queue the page, so finding "Other" current at
    // once shows that nothing is still counted.
    server.ShowPage("Other");
    EXPECT_EQ(server.currentPage, "Other");
    EXPECT_TRUE(Object("Spare").activeSelf());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClipCutShort,
    testing::Values(CutCase{"ShowingUnderHiddenParent", Cut::ParentHidden, false, true},
                    CutCase{"HidingUnderHiddenParent", Cut::ParentHidden, true, false},
                    CutCase{"ShowingDestroyed", Cut::PanelDestroyed, false, true},
                    CutCase{"HidingDestroyed", Cut::PanelDestroyed, true, false},
                    CutCase{"HidingComponentDisabled", Cut::ComponentDisabled, true, false},
                    CutCase{"ShowingThenHideAllWithTheParentFaster", Cut::HideAllParentEndsFirst, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The count stays 1 rather than rising to 2, and the hide runs its full 15 frames from its own
// start, however far the show had got.
TEST_F(PageServer, HideDuringAShowClipReplacesItsCount) {
    CPanel& panel = Panel("P", kClip, kClip, nullptr, false);
    panel.SetActive(true);
    RunFrames(5);
    panel.SetActive(false);
    EXPECT_EQ(CPanel::uiAnimation, 1);
    EXPECT_EQ(panel.currentClip, "Hide");
    RunFrames(kClipFrames);
    EXPECT_FALSE(panel.gameObject().activeSelf());
    EXPECT_EQ(CPanel::uiAnimation, 0);
}

// The panel has no hide clip, so SetActive(false) at the end of a round takes effect at once and
// the next round starts from a hidden panel.
TEST_F(PageServer, SecondShowPlaysItsClipAgainFromTheStart) {
    CPanel& panel = Panel("P", kClip, 0, nullptr, false);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        panel.SetActive(true);
        RunFrames(kClipFrames - 1);
        EXPECT_EQ(CPanel::uiAnimation, 1);
        EXPECT_LT(panel.transform().localScale().x, 1);
        RunFrame();
        EXPECT_EQ(CPanel::uiAnimation, 0);
        panel.SetActive(false);
    }
}

// Under an inactive parent no frame would advance the clip, and its count would stay up. It is
// finished within the call instead, and showing the holder later doesn't start it again.
TEST_F(PageServer, ClipStartedUnderAHiddenParentTakesItsLastPoseAtOnce) {
    CPanel& holder = Panel("Holder", 0, 0, nullptr, false);
    CPanel& panel = Panel("Panel", kClip, 0, &holder.gameObject(), false);
    panel.SetActive(true);
    EXPECT_EQ(CPanel::uiAnimation, 0);
    EXPECT_FLOAT_EQ(panel.transform().localScale().x, 1);
    holder.SetActive(true);
    EXPECT_EQ(CPanel::uiAnimation, 0);
}

// ---- Code switches wait for the clips; taps during them are dropped ----

class PageQueue : public MenuTest {
protected:
    // Leaves each test one frame in, with P's show clip running and a count of 1. A request by
    // code made right away therefore has to wait.
    void SetUp() override {
        server_ = &Server({{"A", {"P"}}, {"B", {"Q"}}, {"C", {"R"}}}, "A");
        Panel("P", kClip, kClip, nullptr, false);
        Panel("Q", kClip, kClip, nullptr, false);
        Panel("R", kClip, kClip, nullptr, false);
        RunFrame();  // A shows with its clip
        ASSERT_EQ(CPanel::uiAnimation, 1);
    }
    UIServer& server() { return *server_; }
    UIServer* server_ = nullptr;
};

TEST_F(PageQueue, CodeSwitchDuringAClipHappensInTheFrameItEnds) {
    // A's clip began in frame 1 and takes its 15 steps in frames 2 to 16.
    RunFrame();
    server().ShowPage("B");
    EXPECT_EQ(server().currentPage, "A");
    EXPECT_EQ(server().pendingPage(), "B");
    // These 13 frames are frames 3 to 15, one short of the clip's end. The next one, frame 16,
    // both ends the clip and makes the switch.
    RunFrames(kClipFrames - 2);
    EXPECT_EQ(server().currentPage, "A");
    RunFrame();
    EXPECT_EQ(server().currentPage, "B");
    EXPECT_EQ(server().previousPage, "A");
    EXPECT_FALSE(server().pendingPage().has_value());
    EXPECT_EQ(CPanel::uiAnimation, 2) << "P hides and Q shows";
    RunUntil([] { return CPanel::uiAnimation == 0; }, 120);
    EXPECT_EQ(Shown(), "Q");
}

// Only one request can wait. B is never opened on the way, which is why the previous page is A and
// not B.
TEST_F(PageQueue, LaterCodeRequestReplacesAWaitingOne) {
    server().ShowPage("B");
    server().ShowPage("C");
    RunUntil([&] { return server().currentPage != "A"; }, 120);
    EXPECT_EQ(server().currentPage, "C");
    EXPECT_EQ(server().previousPage, "A");
    RunUntil([] { return CPanel::uiAnimation == 0; }, 120);
    EXPECT_EQ(Shown(), "R");
}

// Switching at once would ask P to show while its active flag is still set; that request would be
// ignored and P would end hidden.
TEST_F(PageQueue, CodeCanShowAPanelThatIsStillHiding) {
    RunUntil([] { return CPanel::uiAnimation == 0; }, 120);
    server().ShowPage("B");  // P hides, Q shows
    RunFrames(3);
    server().ShowPage("A");  // P is still active while it hides: it must show again afterwards
    RunUntil([&] { return server().currentPage == "A"; }, 120);
    RunUntil([] { return CPanel::uiAnimation == 0; }, 120);
    EXPECT_EQ(Shown(), "P");
}

TEST_F(PageQueue, HideAllDropsAWaitingSwitch) {
    server().ShowPage("B");
    server().HideAll();
    RunFrames(60);
    EXPECT_EQ(server().currentPage, "A");
    EXPECT_EQ(Shown(), "");
}

// A tap answers true only if it switches within the call. Unlike a request by code it neither
// waits nor replaces the waiting C.
TEST_F(PageQueue, TapsDuringAClipOrAWaitingSwitchAreDropped) {
    EXPECT_FALSE(server().ShowPageOnTap("B"));
    server().ShowPage("C");
    EXPECT_FALSE(server().ShowPageOnTap("B"));
    RunUntil([&] { return server().currentPage == "C"; }, 120);
    RunUntil([] { return CPanel::uiAnimation == 0; }, 120);
    EXPECT_EQ(Shown(), "R") << "the dropped taps left nothing behind";
    EXPECT_TRUE(server().ShowPageOnTap("B"));
    EXPECT_EQ(server().currentPage, "B");
    EXPECT_FALSE(server().ShowPreviousPageOnTap()) << "B's clips run";
    RunUntil([] { return CPanel::uiAnimation == 0; }, 120);
    EXPECT_TRUE(server().ShowPreviousPageOnTap());
    EXPECT_EQ(server().currentPage, "C");
}

TEST_F(PageQueue, PreviousPageByCodeWaitsToo) {
    // Ends A's clip, so the switch to B happens at once. B's own clips then make the step back
    // wait.
    RunFrames(kClipFrames);
    server().ShowPage("B");
    server().ShowPreviousPage();
    RunUntil([&] { return server().currentPage == "A"; }, 120);
    EXPECT_EQ(server().previousPage, "B");
}

// The early request doesn't replace the default page: Menu opens first, and Play waits until A's
// show clip is over.
TEST_F(PageServer, CodeRequestBeforeTheFirstFrameFollowsTheDefaultPage) {
    UIServer& server = Server({{"Menu", {"A"}}, {"Play", {"B"}}}, "Menu");
    Panel("A", kClip, 0, nullptr, false);
    Panel("B", 0, 0, nullptr, false);
    server.ShowPage("Play");
    RunFrame();
    EXPECT_EQ(server.currentPage, "Menu");
    RunUntil([&] { return server.currentPage == "Play"; }, 120);
    EXPECT_EQ(server.previousPage, "Menu");
}

TEST_F(PageServer, PageAskedForByAPanelsHookWaitsForTheSwitchInProgress) {
    // A panel that asks for a page as it shows: the outer switch finishes first.
    struct Redirect : engine::Component {
        void OnEnable() override { UIServer::main()->ShowPage("C"); }
    };
    UIServer& server = Server({{"A", {"P"}}, {"B", {"Q", "R"}}, {"C", {"S"}}}, "A");
    Panel("P");
    // Q is built inactive so that the hook first runs inside ShowPage("B"). R, listed after Q,
    // shows that the rest of that switch still takes place; C follows in the next frame, though no
    // clip is running.
    Panel("Q", 0, 0, nullptr, false).gameObject().AddComponent<Redirect>();
    Panel("R", 0, 0, nullptr, false);
    Panel("S", 0, 0, nullptr, false);
    RunFrame();
    server.ShowPage("B");
    EXPECT_EQ(Shown(), "Q R");
    RunFrame();
    EXPECT_EQ(server.currentPage, "C");
    EXPECT_EQ(Shown(), "S");
}

}  // namespace
