/*
 * Tests the scene's component life cycle by playing frames and comparing what happened with an
 * exact expected order. Small components record their hooks as strings in a shared list or count
 * their updates. A typical test builds objects through the fixture's scene, clears the list to
 * drop the creation hooks, acts, runs frames and compares the whole list, so an extra or missing
 * call fails as surely as a misplaced one. Later groups cover lookups, reparenting during
 * destruction, paused updates, templates, checked references and the end of a scene.
 */
#include <gtest/gtest.h>
#include <ostream>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/Prefab.hpp"
#include "platform/Scene.hpp"
#include "tests/common/SceneFixture.hpp"

using engine::Component;
using engine::GameObject;
using engine::Ref;

namespace {

using Calls = std::vector<std::string>;

// Records every hook as "tag:hook"; optional actions run inside hooks.
class Probe : public Component {
public:
    // Keeps a reference to the caller's list, so that list must live until the probe's last hook
    // has run.
    Probe(Calls& calls, std::string tag) : calls_(calls), tag_(std::move(tag)) {}
    // Set these after AddComponent returns. By then OnCreate and OnEnable may already have run,
    // but OnStart waits for a frame, so an action set at once is still in time. An action runs
    // after its hook's own entry is noted, so whatever it causes shows up later in the list.
    std::function<void()> onUpdate, onStart, onDestroy;
    std::vector<std::string> messages;

protected:
    void OnCreate() override { Note("create"); }
    void OnStart() override {
        Note("start");
        if (onStart) onStart();
    }
    void OnUpdate() override {
        Note("update");
        if (onUpdate) onUpdate();
    }
    void OnLateUpdate() override { Note("late"); }
    void OnEnable() override { Note("enable"); }
    void OnDisable() override { Note("disable"); }
    void OnDestroy() override {
        Note("destroy");
        if (onDestroy) onDestroy();
    }
    // Returning false tells the sender that this component did not handle the message; the message
    // test relies on that for the name "Nobody".
    bool OnMessage(std::string_view name) override {
        if (name != "Ping") return false;
        Note("ping");
        return true;
    }

private:
    void Note(const char* hook) { calls_.push_back(tag_ + ":" + hook); }
    Calls& calls_;
    std::string tag_;
};

// Counts per-frame calls without overriding the other hooks.
class Counter : public Component {
public:
    int updates = 0;

protected:
    void OnUpdate() override { ++updates; }
};

// Overrides no hook and handles no message, so it stands for a component that lookups and messages
// must pass over.
class Plain : public Component {};

// Runs an action in its late per-frame hook.
class LateWaker : public Component {
public:
    // May stay empty; the hook then does nothing.
    std::function<void()> wake;

protected:
    void OnLateUpdate() override {
        if (wake) wake();
    }
};

// Outlives the scene, whose teardown still calls the probes' hooks.
struct CallLog {
    Calls calls;
};
// The order of the bases matters: bases are built left to right and destroyed in reverse, so the
// list exists before the fixture and outlives it. Swapped, the hooks run at teardown would write
// to a destroyed vector.
class SceneTest : public CallLog, public testing_support::SceneTest {};

TEST_F(SceneTest, HooksRunInLifecycleOrder) {
    GameObject& o = scene().CreateObject("o");
    o.AddComponent<Probe>(calls, "a");
    // Both hooks run inside AddComponent, while start waits for the next frame.
    EXPECT_EQ(calls, (Calls{"a:create", "a:enable"}));

    calls.clear();
    RunFrames(2);
    // Start comes once, then each of the two frames adds an update and a late entry: 1 + 2 * 2 =
    // 5.
    EXPECT_EQ(calls, (Calls{"a:start", "a:update", "a:late", "a:update", "a:late"}));

    calls.clear();
    o.SetActive(false);
    // This frame falls while the object is hidden and must add nothing. Showing the object again
    // brings only an enable, not a second start.
    RunFrame();
    o.SetActive(true);
    EXPECT_EQ(calls, (Calls{"a:disable", "a:enable"}));

    calls.clear();
    scene().Destroy(&o);
    EXPECT_EQ(scene().Find("o"), &o) << "destruction waits for the end of the frame";
    RunFrame();
    EXPECT_EQ(calls, (Calls{"a:disable", "a:destroy"})) << "marked objects get no per-frame calls";
    EXPECT_EQ(scene().Find("o"), nullptr);
}

// A template may hide its objects before its components wake: no component
// is disabled before it was created, and a hidden one wakes without enabling.
TEST_F(SceneTest, HidingWhileATemplateIsBuiltRunsNoHooksEarly) {
    // From here until EndCreation, hooks are held back, so the changes below act on a component
    // that has not woken yet.
    scene().BeginCreation();
    GameObject& panel = scene().CreateObject("panel");
    panel.AddComponent<Probe>(calls, "p");
    panel.SetActive(false);
    panel.GetComponent<Probe>()->SetEnabled(false);
    panel.GetComponent<Probe>()->SetEnabled(true);
    EXPECT_TRUE(calls.empty());
    scene().EndCreation();
    // Only create runs, because the panel is still inactive. The enable that was left out comes
    // when the panel is shown.
    EXPECT_EQ(calls, (Calls{"p:create"}));
    calls.clear();
    panel.SetActive(true);
    EXPECT_EQ(calls, (Calls{"p:enable"}));
}

// Life tokens are reused, but only once nothing refers to them: a Ref kept to a
// dead object stays null however many objects come after it.
TEST_F(SceneTest, AStaleRefNeverSeesANewObject) {
    engine::Ref<GameObject> stale = &scene().CreateObject("first");
    scene().Destroy(stale.get());
    RunFrame();
    ASSERT_FALSE(stale);
    std::vector<engine::Ref<GameObject>> fresh;
    // The first round leaves 50 dead objects behind, so the later rounds can be given their tokens
    // again. The stale reference is checked while each new batch is alive, which is when a wrongly
    // reused token would make it look valid.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 50; ++i) fresh.emplace_back(&scene().CreateObject("o"));
        EXPECT_FALSE(stale);
        for (auto& ref : fresh) scene().Destroy(ref.get());
        RunFrame();
        for (auto& ref : fresh) EXPECT_FALSE(ref);
        // Dropping these references is what frees the tokens for the next round; while they were
        // held, no token could be reused and the test would prove little.
        fresh.clear();
    }
    EXPECT_EQ(scene().Find("o"), nullptr) << "an emptied name finds nothing";
}

TEST_F(SceneTest, ChildrenAreDestroyedFirstAndRefsGoNull) {
    GameObject& parent = scene().CreateObject("parent");
    GameObject& child = scene().CreateObject("child", &parent);
    GameObject& grandchild = scene().CreateObject("grandchild", &child);
    parent.AddComponent<Probe>(calls, "p");
    child.AddComponent<Probe>(calls, "c");
    grandchild.AddComponent<Probe>(calls, "g");
    Ref<GameObject> childRef(child);
    RunFrame();
    calls.clear();

    scene().Destroy(&parent);
    scene().Destroy(&parent);  // twice is harmless
    // The child is already marked through its parent. Marking it again must neither change the
    // order nor run its hooks twice.
    scene().Destroy(&child);
    EXPECT_TRUE(childRef);
    RunFrame();

    // Deepest first, and each object finishes both of its hooks before its parent begins, so a
    // parent's hooks never run while its children are still waiting for theirs.
    const Calls expected{"g:disable", "g:destroy", "c:disable", "c:destroy", "p:disable", "p:destroy"};
    EXPECT_EQ(calls, expected);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(scene().objectCount(), 0u);
    EXPECT_TRUE(scene().roots().empty());
}

TEST_F(SceneTest, MarkedObjectsGetNoFurtherPerFrameCalls) {
    GameObject& a = scene().CreateObject("a");
    GameObject& b = scene().CreateObject("b");
    GameObject& bChild = scene().CreateObject("bChild", &b);
    // Object a was created first, so its update runs before b's turn in the same phase.
    a.AddComponent<Probe>(calls, "a").onUpdate = [&] { scene().Destroy(&b); };
    b.AddComponent<Probe>(calls, "b");
    bChild.AddComponent<Probe>(calls, "k");
    RunFrame();  // starts all; a destroys b during the update phase
    // All three start before the first update. After a marks b, neither b nor its child k gets an
    // update or a late call in that frame, and both are destroyed at its end, child first.
    EXPECT_EQ(calls, (Calls{"a:create", "a:enable", "b:create", "b:enable", "k:create", "k:enable", "a:start",
                            "b:start", "k:start", "a:update", "a:late", "k:disable", "k:destroy", "b:disable",
                            "b:destroy"}));
}

TEST_F(SceneTest, ComponentsJoinOnTheFrameAfterTheirCreation) {
    // Created during each phase, a component starts at the beginning of the next frame.
    GameObject& host = scene().CreateObject("host");
    Probe& creator = host.AddComponent<Probe>(calls, "host");
    creator.onStart = [&] { host.AddComponent<Probe>(calls, "fromStart"); };
    creator.onUpdate = [&] {
        // The limit of three stops the growth. In the first frame the host holds itself and
        // fromStart, 2 < 3, so one more is added; in the next frame it holds three and nothing is
        // added.
        if (!host.GetComponents<Probe>().empty() && host.GetComponents<Probe>().size() < 3)
            host.AddComponent<Probe>(calls, "fromUpdate");
    };
    RunFrame();
    // The newcomers are created and enabled on the spot, in the middle of the phase, but they have
    // no start, update or late entry in this frame.
    EXPECT_EQ(calls, (Calls{"host:create", "host:enable", "host:start", "fromStart:create", "fromStart:enable",
                            "host:update", "fromUpdate:create", "fromUpdate:enable", "host:late"}));
    calls.clear();
    RunFrame();
    // Each phase runs through all the components before the next phase begins, in the order in
    // which they were added.
    EXPECT_EQ(calls, (Calls{"fromStart:start", "fromUpdate:start", "host:update", "fromStart:update",
                            "fromUpdate:update", "host:late", "fromStart:late", "fromUpdate:late"}));
}

TEST_F(SceneTest, InactiveAndDisabledComponentsWaitForTheirStart) {
    GameObject& parent = scene().CreateObject("parent");
    // Hidden before the child exists, so the child's component is created under an inactive parent
    // and gets create without enable.
    parent.SetActive(false);
    GameObject& child = scene().CreateObject("child", &parent);
    child.AddComponent<Probe>(calls, "c");
    Counter& counter = scene().CreateObject("other").AddComponent<Counter>();
    counter.SetEnabled(false);
    RunFrames(3);
    EXPECT_EQ(calls, (Calls{"c:create"}));
    EXPECT_EQ(counter.updates, 0);

    parent.SetActive(true);
    counter.SetEnabled(true);
    EXPECT_TRUE(child.activeInHierarchy());
    RunFrame();
    // Enable comes at once from showing the parent; start, update and late come from the single
    // frame after it. The earlier three frames left nothing to catch up on.
    EXPECT_EQ(calls, (Calls{"c:create", "c:enable", "c:start", "c:update", "c:late"}));
    EXPECT_EQ(counter.updates, 1);
}

TEST_F(SceneTest, SingleComponentDestructionKeepsTheObject) {
    GameObject& o = scene().CreateObject("o");
    Probe& first = o.AddComponent<Probe>(calls, "first");
    o.AddComponent<Probe>(calls, "second");
    RunFrame();
    calls.clear();
    scene().Destroy(&first);
    RunFrame();
    // The marked component is skipped in update and late while its neighbour carries on. Its own
    // disable and destroy come at the end of the frame.
    EXPECT_EQ(calls, (Calls{"second:update", "second:late", "first:disable", "first:destroy"}));
    ASSERT_EQ(o.components().size(), 1u);
    EXPECT_EQ(scene().Find("o"), &o);
    calls.clear();
    RunFrame();
    EXPECT_EQ(calls, (Calls{"second:update", "second:late"}));
}

TEST_F(SceneTest, FindUsesNamesOfActiveObjects) {
    GameObject& first = scene().CreateObject("Slot_1x1");
    GameObject& second = scene().CreateObject("Slot_1x1");
    // Two active objects share the name, and the one created first is the answer. Hiding it lets
    // the second one through.
    EXPECT_EQ(scene().Find("Slot_1x1"), &first);
    first.SetActive(false);
    EXPECT_EQ(scene().Find("Slot_1x1"), &second);
    second.SetName("Slot_2x2");
    EXPECT_EQ(scene().Find("Slot_1x1"), nullptr);
    EXPECT_EQ(scene().Find("Slot_2x2"), &second);
    GameObject& parent = scene().CreateObject("Slots");
    second.SetParent(&parent);
    parent.SetActive(false);
    EXPECT_EQ(scene().Find("Slot_2x2"), nullptr) << "inactive through its parent";
}

TEST_F(SceneTest, FindObjectsOfTypeListsActiveInCreationOrder) {
    GameObject& a = scene().CreateObject("a");
    GameObject& b = scene().CreateObject("b");
    GameObject& c = scene().CreateObject("c");
    // The components are added in another order than their objects, c before a before b, so the
    // expected lists show that the order follows the components and not the objects.
    Counter& cc = c.AddComponent<Counter>();
    Counter& ac = a.AddComponent<Counter>();
    b.AddComponent<Plain>();
    Counter& bc = b.AddComponent<Counter>();
    EXPECT_EQ(scene().FindObjectsOfType<Counter>(), (std::vector<Counter*>{&cc, &ac, &bc}));
    a.SetActive(false);
    EXPECT_EQ(scene().FindObjectsOfType<Counter>(), (std::vector<Counter*>{&cc, &bc}));
    scene().Destroy(&c);
    EXPECT_EQ(scene().FindObjectsOfType<Counter>().size(), 2u) << "still there until the end of the frame";
    RunFrame();
    EXPECT_EQ(scene().FindObjectsOfType<Counter>(), (std::vector<Counter*>{&bc}));
    EXPECT_EQ(scene().FindObjectOfType<Plain>(), b.GetComponent<Plain>());
}

// A small hierarchy with an abstract base, as the game has for its blocks.
class Shape : public Component {
public:
    // Pure, so no plain Shape can be added to an object; whatever a search for Shape finds belongs
    // to a derived class.
    virtual int Sides() const = 0;
};
class Square : public Shape {
public:
    int Sides() const override { return 4; }
};
class RedSquare : public Square {};
class Triangle : public Shape {
public:
    int Sides() const override { return 3; }
};

TEST_F(SceneTest, FindObjectsOfTypeAnswersForBaseClassesToo) {
    GameObject& a = scene().CreateObject("a");
    GameObject& b = scene().CreateObject("b");
    GameObject& c = scene().CreateObject("c");
    Square& square = a.AddComponent<Square>();
    b.AddComponent<Plain>();
    RedSquare& red = c.AddComponent<RedSquare>();
    // Triangle has no component yet: it joins the list when its first one comes.
    EXPECT_EQ(scene().FindObjectsOfType<Shape>(), (std::vector<Shape*>{&square, &red}));
    // Added after Shape was first asked for, so the answer for the base must take in a type that
    // had no component at that time.
    Triangle& triangle = b.AddComponent<Triangle>();
    Square& second = b.AddComponent<Square>();
    EXPECT_EQ(scene().FindObjectsOfType<Shape>(), (std::vector<Shape*>{&square, &red, &triangle, &second}));
    EXPECT_EQ(scene().FindObjectsOfType<Square>(), (std::vector<Square*>{&square, &red, &second}));
    EXPECT_EQ(scene().FindObjectsOfType<RedSquare>(), (std::vector<RedSquare*>{&red}));
    EXPECT_EQ(scene().FindObjectOfType<Shape>(), &square);

    a.SetActive(false);
    EXPECT_EQ(scene().FindObjectsOfType<Shape>(), (std::vector<Shape*>{&red, &triangle, &second}));
    EXPECT_EQ(scene().FindObjectOfType<Shape>(), &red);
    a.SetActive(true);
    // Two ways to leave the list: red goes with its whole object, while triangle goes alone and
    // leaves second in place on b.
    scene().Destroy(&c);
    scene().Destroy(&triangle);
    RunFrame();
    EXPECT_EQ(scene().FindObjectsOfType<Shape>(), (std::vector<Shape*>{&square, &second}));
    EXPECT_EQ(scene().FindObjectsOfType<Square>(), (std::vector<Square*>{&square, &second}));

    // Triangle has been seen but has no component when Component is first
    // asked for; its next one still joins that list.
    const size_t before = scene().FindObjectsOfType<Component>().size();
    Triangle& again = a.AddComponent<Triangle>();
    const std::vector<Component*> all = scene().FindObjectsOfType<Component>();
    // Compared with the earlier count, so the test does not depend on what else the scene holds.
    EXPECT_EQ(all.size(), before + 1);
    EXPECT_NE(std::find(all.begin(), all.end(), &again), all.end());
    EXPECT_EQ(scene().FindObjectsOfType<Shape>(), (std::vector<Shape*>{&square, &second, &again}));
}

TEST_F(SceneTest, MessagesReachEveryHandlerInComponentOrder) {
    GameObject& o = scene().CreateObject("o");
    o.AddComponent<Probe>(calls, "a");
    o.AddComponent<Plain>();
    o.AddComponent<Probe>(calls, "b");
    calls.clear();
    // The first handler does not end the delivery: both probes note the ping, and Plain between
    // them is passed over.
    EXPECT_TRUE(o.SendMessage("Ping"));
    EXPECT_EQ(calls, (Calls{"a:ping", "b:ping"}));

    EXPECT_FALSE(o.SendMessage("Nobody", engine::SendOptions::DontRequireReceiver));
    EXPECT_TRUE(TakeErrors().empty());
    // Without the option, a message that nobody handles is reported as one error that names it,
    // besides returning false.
    EXPECT_FALSE(o.SendMessage("Nobody"));
    const auto errors = TakeErrors();
    // An assertion rather than an expectation, because the next line reads the first element.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Nobody"), std::string::npos);
}

TEST_F(SceneTest, ComponentLookupAmongChildrenAndAncestors) {
    GameObject& root = scene().CreateObject("root");
    GameObject& mid = scene().CreateObject("mid", &root);
    GameObject& leaf = scene().CreateObject("leaf", &mid);
    Counter& leafCounter = leaf.AddComponent<Counter>();
    Plain& rootPlain = root.AddComponent<Plain>();
    EXPECT_EQ(root.GetComponentInChildren<Counter>(), &leafCounter);
    EXPECT_EQ(leaf.GetComponentInParent<Plain>(), &rootPlain);
    EXPECT_EQ(leaf.GetComponentInChildren<Plain>(), nullptr);
    // Hiding the middle object makes the leaf inactive too. The default search then skips its
    // counter, and passing true finds it again.
    mid.SetActive(false);
    EXPECT_EQ(root.GetComponentInChildren<Counter>(), nullptr);
    EXPECT_EQ(root.GetComponentInChildren<Counter>(true), &leafCounter);
}

TEST_F(SceneTest, ReparentingOutOfAMarkedParentSavesTheChild) {
    GameObject& doomed = scene().CreateObject("doomed");
    GameObject& child = scene().CreateObject("child", &doomed);
    Counter& counter = child.AddComponent<Counter>();
    scene().Destroy(&doomed);
    // The child was marked through its parent and not by a call of its own, so leaving the parent
    // before the end of the frame takes the mark away.
    EXPECT_TRUE(child.IsDestroying());
    child.SetParent(nullptr);
    EXPECT_FALSE(child.IsDestroying());
    RunFrame();
    EXPECT_EQ(scene().Find("child"), &child);
    EXPECT_EQ(counter.updates, 1);
}

TEST_F(SceneTest, ObjectsCreatedInOnDestroyStillGetCleanedUpWithTheScene) {
    GameObject& o = scene().CreateObject("o");
    // The new object appears during the destroy phase of a frame. It survives that frame and is
    // left for the fixture to clean up with the scene.
    o.AddComponent<Probe>(calls, "o").onDestroy = [&] { scene().CreateObject("late").AddComponent<Counter>(); };
    scene().Destroy(&o);
    RunFrame();
    EXPECT_NE(scene().Find("late"), nullptr);
}

// An object put under a parent whose destruction hooks are running goes with
// it, whether the parent is the object whose hook does it or one that died
// earlier in the same destroy phase; none is left with a deleted parent.
enum class Attach { Create, Reparent };
// Chooses whose OnDestroy does the attaching: the parent's own, or that of an object marked after
// it, which runs when the parent's hooks are already done.
enum class Hook { ParentsOwnOnDestroy, LaterObjectsOnDestroy };
struct DyingParentCase {
    const char* name;
    Attach attach;
    Hook hook;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it, a failing case would be printed as raw bytes.
void PrintTo(const DyingParentCase& c, std::ostream* out) { *out << c.name; }

class DyingParentTest : public SceneTest, public testing::WithParamInterface<DyingParentCase> {};

TEST_P(DyingParentTest, AChildAttachedDuringItsDestructionGoesWithIt) {
    const DyingParentCase c = GetParam();
    GameObject& parent = scene().CreateObject("parent");
    parent.AddComponent<Probe>(calls, "parent");
    GameObject& later = scene().CreateObject("later");
    Probe& laterProbe = later.AddComponent<Probe>(calls, "later");
    GameObject& adoptee = scene().CreateObject("adoptee");
    adoptee.AddComponent<Probe>(calls, "adoptee");
    Ref<GameObject> child;
    // Captures locals by reference, which works because the hook calls it during the RunFrame
    // below, while they are still in scope.
    auto attach = [&] {
        if (c.attach == Attach::Create) {
            GameObject& made = scene().CreateObject("made", &parent);
            made.AddComponent<Probe>(calls, "made");
            child = made;
        } else {
            adoptee.SetParent(&parent);
            child = adoptee;
        }
    };
    Probe& hooked = c.hook == Hook::ParentsOwnOnDestroy ? *parent.GetComponent<Probe>() : laterProbe;
    hooked.onDestroy = attach;
    scene().Destroy(&parent);
    // Marked after the parent on purpose: the order of these two calls and of the two creations
    // puts this object's hook later in the phase.
    scene().Destroy(&later);
    RunFrame();

    EXPECT_FALSE(child) << "still alive under a deleted parent";
    const std::string tag = c.attach == Attach::Create ? "made" : "adoptee";
    EXPECT_NE(std::find(calls.begin(), calls.end(), tag + ":destroy"), calls.end()) << "its hooks ran";
    // When a child is created, the unused adoptee is the one object left. When the adoptee is
    // moved under the parent, it goes as well and nothing remains.
    EXPECT_EQ(scene().objectCount(), c.attach == Attach::Create ? 1u : 0u);
    EXPECT_EQ(scene().Find("made"), nullptr);
}

// Covers both ways of attaching with both hooks, 2 * 2 cases. The last argument turns each name
// into part of the test's name, so names must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DyingParentTest,
                         testing::Values(DyingParentCase{"CreatedInItsOnDestroy", Attach::Create, Hook::ParentsOwnOnDestroy},
                                         DyingParentCase{"ReparentedInItsOnDestroy", Attach::Reparent,
                                                         Hook::ParentsOwnOnDestroy},
                                         DyingParentCase{"CreatedLaterInThePhase", Attach::Create,
                                                         Hook::LaterObjectsOnDestroy},
                                         DyingParentCase{"ReparentedLaterInThePhase", Attach::Reparent,
                                                         Hook::LaterObjectsOnDestroy}),
                         [](const auto& info) { return std::string(info.param.name); });

// Pauses its per-frame hook after every call; whoever holds it resumes it.
class Napper : public Component {
public:
    int updates = 0;
    void Nap() { PauseUpdate(); }
    void Wake() { ResumeUpdate(); }

protected:
    void OnUpdate() override {
        ++updates;
        // Pausing from inside the hook lets the current call finish, so each resume is worth
        // exactly one more update and the count tells how often the hook was woken.
        PauseUpdate();
    }
};

// A paused hook runs again as soon as it is resumed: in the same update phase when that phase
// has not reached it yet, else on the next frame, as if it had been called all along.
TEST_F(SceneTest, APausedHookRunsAgainFromTheMomentItIsResumed) {
    struct Case {
        const char* resumedBy;
        // 1 when the resume comes before the napper's turn in the update phase, 0 when that turn
        // has already passed.
        int updatesThatFrame;  // the frame in which it is resumed
    };
    for (const Case& c : {Case{"an earlier hook", 1}, Case{"a later hook", 0}, Case{"a routine", 0},
                          Case{"a late hook", 0}}) {
        SCOPED_TRACE(c.resumedBy);
        // Each case gets its own scene. The list is cleared afterwards because tearing down the
        // old scene can still add entries.
        NewScene();
        calls.clear();
        // The creation order early, napper, late sets the update order, and so decides which probe
        // counts as the earlier hook and which as the later one.
        GameObject& early = scene().CreateObject("early");
        Probe& before = early.AddComponent<Probe>(calls, "early");
        Napper& napper = scene().CreateObject("napper").AddComponent<Napper>();
        GameObject& late = scene().CreateObject("late");
        Probe& after = late.AddComponent<Probe>(calls, "late");
        RunFrames(3);
        EXPECT_EQ(napper.updates, 1) << "it paused after its first call";

        bool resume = false;
        const std::string which = c.resumedBy;
        // Installed hooks call this every frame, but it acts only when the flag is up, and then
        // lowers it so that the napper is woken once.
        auto wake = [&] {
            if (resume) napper.Wake();
            resume = false;
        };
        if (which == "an earlier hook") before.onUpdate = wake;
        if (which == "a later hook") after.onUpdate = wake;
        // The coroutine takes its references as parameters instead of capturing them. The lambda
        // object is gone after this statement, and a resumed coroutine that used its captures
        // would read freed storage.
        if (which == "a routine")
            before.StartRoutine([](bool& go, Napper& n) -> engine::Routine {
                for (;;) {
                    if (go) n.Wake();
                    go = false;
                    co_await engine::Wait::NextFrame();
                }
            }(resume, napper));
        if (which == "a late hook") {
            late.AddComponent<LateWaker>().wake = wake;
            RunFrame();  // it starts
        }
        resume = true;
        RunFrame();
        // For the earlier hook this is 1 + 1 = 2; for the other three it is still 1, and their
        // second update comes in the next frame.
        EXPECT_EQ(napper.updates, 1 + c.updatesThatFrame);
        RunFrame();
        EXPECT_EQ(napper.updates, 2) << "one call, then paused again";
        RunFrames(2);
        EXPECT_EQ(napper.updates, 2);
    }
}

TEST_F(SceneTest, AHookPausedBeforeItsFirstFrameWaitsAndADestroyedPausedOneGoes) {
    Napper& napper = scene().CreateObject("napper").AddComponent<Napper>();
    // Paused before it has ever run, so the first frames must pass it by. After Wake it gets one
    // update and pauses itself again.
    napper.Nap();
    RunFrames(2);
    EXPECT_EQ(napper.updates, 0);
    napper.Wake();
    RunFrames(2);
    EXPECT_EQ(napper.updates, 1);

    GameObject& other = scene().CreateObject("other");
    Counter& counter = other.AddComponent<Counter>();
    // The napper is paused at this moment, so destruction must also reach a component that gets no
    // update calls. The counter's two updates show that removing it does not disturb the others.
    scene().Destroy(&napper.gameObject());
    RunFrames(2);
    EXPECT_EQ(scene().Find("napper"), nullptr);
    EXPECT_EQ(counter.updates, 2) << "the others run on";
}

TEST_F(SceneTest, StaticResetsRunForEveryNewScene) {
    // Static, so the lambda can reach it without a capture and it stays valid for as long as the
    // reset is registered.
    static int value = 0;
    static bool registered = false;
    // The registration outlasts the test, so the flag keeps a repeated run in the same process
    // from adding the reset again.
    if (!registered) {
        engine::Scene::AddStaticReset([] { value = 0; });
        registered = true;
    }
    value = 5;
    // Constructing a scene is enough to run the resets: the value goes from 5 to 0 without a frame
    // being run.
    engine::Scene another;
    EXPECT_EQ(value, 0);
}

}  // namespace

namespace {

struct Finder : engine::Component {
    int value = 0;
    // Starts at -1 so that a hook that never ran can be told apart from one that saw the default
    // value 0.
    int seenValue = -1;
    bool sawPartner = false;

protected:
    void OnCreate() override;
};
struct Partner : engine::Component {
    int value = 0;
};
void Finder::OnCreate() {
    Partner* p = GetComponent<Partner>();
    sawPartner = p != nullptr;
    seenValue = value;
}

class Templates : public testing_support::SceneTest {};

TEST_F(Templates, ComponentsOfATemplateAllExistWithTheirValuesBeforeAnyOnCreate) {
    const engine::Prefab prefab{"Piece", [](GameObject& o) {
                                    // The value is assigned after AddComponent has returned. The
                                    // hook can see it only because a template holds OnCreate back
                                    // until its whole builder has run.
                                    o.AddComponent<Finder>().value = 7;
                                    o.AddComponent<Partner>().value = 3;
                                }};
    GameObject& o = engine::Instantiate(scene(), prefab);
    EXPECT_EQ(o.name(), "Piece");
    Finder& f = *o.GetComponent<Finder>();
    EXPECT_TRUE(f.sawPartner) << "added after it, but there by the time its OnCreate ran";
    EXPECT_EQ(f.seenValue, 7);
    // Outside a template, OnCreate runs inside AddComponent.
    Finder& alone = scene().CreateObject("alone").AddComponent<Finder>();
    EXPECT_FALSE(alone.sawPartner);
}

}  // namespace

namespace {

class Target : public engine::Component {
public:
    int value = 0;
};

// Death tests run first and in a child process; the name tells gtest which they are.
class RefDeathTest : public testing_support::SceneTest {};

TEST_F(RefDeathTest, ArrowAndStarOnANullOrDeadTargetStopADebugBuild) {
#ifdef NDEBUG
    GTEST_SKIP() << "the check is compiled into debug builds only";
#else
    GameObject& o = scene().CreateObject("o");
    // Refers to a component and not to its object, so this also checks that destroying the object
    // makes references to its components null.
    Ref<Target> dead(&o.AddComponent<Target>());
    scene().Destroy(&o);
    RunFrame();
    Ref<Target> none;
    // Asking is quiet.
    EXPECT_FALSE(dead);
    EXPECT_EQ(dead.get(), nullptr);
    EXPECT_FALSE(none);
    // A regular expression: the wildcard lets the type name carry whatever namespace prefix it is
    // printed with.
    const char* message = "engine::Ref<.*Target> dereferenced, but its target is null or destroyed";
    // The statement runs in a child process that is expected to die, so the test itself goes on to
    // the next check.
    EXPECT_DEATH(dead->value = 1, message);
    EXPECT_DEATH((*none).value = 1, message);
#endif
}

// A routine whose frame writes into the test body as it stops, the way holds
// and counters do.
struct Stamp {
    std::vector<std::string>* log;
    // Runs when the coroutine's frame is destroyed, even if the routine is still suspended and
    // never reaches its end.
    ~Stamp() { log->push_back("routine stopped"); }
};

class Noter : public engine::Component {
public:
    // Must be set before the component is disabled or destroyed, since both hooks write through it
    // unchecked.
    std::vector<std::string>* log = nullptr;

protected:
    void OnDisable() override { log->push_back("disable"); }
    void OnDestroy() override { log->push_back("destroy"); }
};

class EndSceneTest : public testing_support::SceneTest {};

TEST_F(EndSceneTest, StopsRoutinesBeforeAnyHookThenDestroysTheScene) {
    std::vector<std::string> log;
    GameObject& parent = scene().CreateObject("parent");
    GameObject& child = scene().CreateObject("child", &parent);  // reached through its parent
    Noter& noter = child.AddComponent<Noter>();
    noter.log = &log;
    noter.StartRoutine([](std::vector<std::string>* log) -> engine::Routine {
        Stamp stamp{log};
        // Far longer than the single frame run below, so the routine is still waiting when the
        // scene ends.
        co_await engine::Wait::Seconds(10);
    }(&log));
    noter.SetEnabled(false);  // a disabled component's routines run on, so it still has one to stop
    RunFrame();
    // Drops the "disable" entry caused by SetEnabled(false), leaving only what the end of the
    // scene adds.
    log.clear();
    // Called inside the test because the log is a local: left to the fixture's teardown, the
    // routine and the hooks would write to a vector that no longer exists.
    EndScene();
    // There is no second "disable", because the component was already disabled when the scene
    // ended.
    EXPECT_EQ(log, (std::vector<std::string>{"routine stopped", "destroy"}));
    EndScene();  // a second call does nothing
}

}  // namespace
