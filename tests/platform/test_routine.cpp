/*
 * Checks coroutine routines that a component starts with StartRoutine and that go on as frames are
 * run. A test starts routines on a Host, steps time with RunFrame, RunFrames or RunSeconds, then
 * looks at a log, a frame number or a flag that the routines wrote through pointers. Counts of
 * destroyed Sentinel locals show whether a stopped routine was really unwound. Two tables drive
 * parameterized tests: one for the frame of the first resume, one for how exceptions reach a
 * waiter. The scheduler's failure handler is static, so tests that set it put it back before they
 * check results.
 */
#include <gtest/gtest.h>
#include <ostream>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Routine.hpp"
#include "platform/Scene.hpp"
#include "tests/common/SceneFixture.hpp"

using engine::Component;
using engine::GameObject;
using engine::Routine;
using engine::RoutineHandle;
namespace Wait = engine::Wait;

namespace {

// Lets a test run its own code inside a component's update, and serves as a plain owner on which
// routines are started and stopped.
class Host : public Component {
public:
    std::function<void()> onUpdate;

protected:
    void OnUpdate() override {
        // Calling an empty std::function throws std::bad_function_call, and tests other than
        // FirstResumeFrame leave onUpdate unset.
        if (onUpdate) onUpdate();
    }
};

// Counts how many of its kind have been destroyed, to see locals' destructors run.
struct Sentinel {
    int* destroyed;
    // A copy would be counted too, so the tests build the Sentinel in place with braces inside the
    // coroutine. The int is borrowed and must outlive the routine.
    ~Sentinel() { ++*destroyed; }
};

using Log = std::vector<std::string>;

class RoutineTest : public testing_support::SceneTest {
protected:
    // A member initializer may call scene() because the SceneTest base is constructed first. The
    // object is the scene's, so this reference is good only until a test destroys it.
    Host& host = scene().CreateObject("host").AddComponent<Host>();
    // Sentinels count here. A fixture member outlives the scene, which ends in
    // TearDown; a local of the test body would be gone before then.
    int destroyed = 0;
    uint64_t frame() { return scene().time().frameCount(); }
};

// ---- When does a routine first resume? ----

enum class StartedIn { UpdateHook, Routine, BetweenFrames };
enum class WaitChoice { OneFrame, ZeroSeconds, TenthOfASecond };

// framesLater is counted from the frame number read just before StartRoutine, not from the start
// of the test.
struct ResumeCase {
    StartedIn where;
    WaitChoice wait;
    float speed;
    int framesLater;  // -1: not within a second
};

std::string Name(const ResumeCase& c) {
    // The enum values index these arrays, so their order must match StartedIn and WaitChoice.
    // UpdateHook, TenthOfASecond and speed 1 give "UpdateHook_TenthOfASecond_speed1". GoogleTest
    // wants unique names without a decimal point; the cut to int meets that for speeds 0 and 1,
    // but 0.5 would clash with 0.
    const char* where[] = {"UpdateHook", "Routine", "BetweenFrames"};
    const char* wait[] = {"OneFrame", "ZeroSeconds", "TenthOfASecond"};
    return std::string(where[int(c.where)]) + "_" + wait[int(c.wait)] + "_speed" + std::to_string(int(c.speed));
}
// Test names carry this instead of the case's bytes.
void PrintTo(const ResumeCase& c, std::ostream* out) { *out << Name(c); }

// Writes the frame number only after the wait, so a value still at 0 means "not resumed". The
// pointers are kept across the suspension, and what they point to must live until the routine
// ends.
Routine Waiter(WaitChoice choice, const engine::Time* time, uint64_t* resumedAt) {
    switch (choice) {
        case WaitChoice::OneFrame: co_await Wait::NextFrame(); break;
        case WaitChoice::ZeroSeconds: co_await Wait::Seconds(0); break;
        case WaitChoice::TenthOfASecond: co_await Wait::Seconds(0.1); break;
    }
    *resumedAt = time->frameCount();
}

class RoutineResumeTest : public RoutineTest, public testing::WithParamInterface<ResumeCase> {};

TEST_P(RoutineResumeTest, FirstResumeFrame) {
    const ResumeCase c = GetParam();
    scene().time().SetTimeScale(c.speed);
    // Moves the frame count off 0, because startedAt and resumedAt both use 0 for "not yet".
    RunFrames(3);
    uint64_t startedAt = 0, resumedAt = 0;
    const engine::Time* time = &scene().time();
    auto start = [&] {
        startedAt = frame();
        host.StartRoutine(Waiter(c.wait, time, &resumedAt));
    };
    switch (c.where) {
        case StartedIn::UpdateHook:
            // The hook is called again in the later frames, so startedAt also serves as the guard
            // that starts the routine only once.
            host.onUpdate = [&] {
                if (!startedAt) start();
            };
            RunFrame();
            break;
        case StartedIn::Routine:
            // The function is passed as a parameter, not captured. A coroutine keeps its own
            // copies of its parameters, but the closure of this temporary lambda is destroyed at
            // the end of the statement, before the routine resumes. The other lambda routines here
            // capture nothing for the same reason to hold.
            host.StartRoutine([](std::function<void()> go) -> Routine {
                co_await Wait::NextFrame();
                go();
            }(start));
            RunFrame();
            break;
        case StartedIn::BetweenFrames: start(); break;
    }
    ASSERT_NE(startedAt, 0u);
    EXPECT_EQ(resumedAt, 0u) << "a wait never ends in the frame it began";
    // Sixty frames make one second, well past the longest expected wait of 6 frames, so a routine
    // that has not resumed by then counts as the -1 case.
    RunFrames(60);
    if (c.framesLater < 0)
        EXPECT_EQ(resumedAt, 0u);
    else
        EXPECT_EQ(resumedAt, startedAt + c.framesLater);
}

// Builds 18 rows, 6 for each of 3 starting places. At 60 frames a second 0.1 s is 6 frames. At
// speed 0 game time stands still and that wait does not end, while the one-frame and zero-second
// waits still take 1 frame. The starting place does not change the expected number.
std::vector<ResumeCase> ResumeCases() {
    std::vector<ResumeCase> cases;
    for (StartedIn where : {StartedIn::UpdateHook, StartedIn::Routine, StartedIn::BetweenFrames}) {
        cases.push_back({where, WaitChoice::OneFrame, 1, 1});
        cases.push_back({where, WaitChoice::ZeroSeconds, 1, 1});
        cases.push_back({where, WaitChoice::TenthOfASecond, 1, 6});
        cases.push_back({where, WaitChoice::OneFrame, 0, 1});
        cases.push_back({where, WaitChoice::ZeroSeconds, 0, 1});
        cases.push_back({where, WaitChoice::TenthOfASecond, 0, -1});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, RoutineResumeTest, testing::ValuesIn(ResumeCases()),
                         [](const auto& info) { return Name(info.param); });

// ---- Semantics ----

TEST_F(RoutineTest, StartingRunsAtOnceUpToTheFirstWait) {
    Log log;
    host.StartRoutine([](Log* log) -> Routine {
        log->push_back("before");
        co_await Wait::NextFrame();
        log->push_back("after");
    }(&log));
    // No frame has run yet: the part before the first wait ran inside StartRoutine. One frame
    // later the body reaches its end, and the owner no longer counts the routine.
    EXPECT_EQ(log, (Log{"before"}));
    RunFrame();
    EXPECT_EQ(log, (Log{"before", "after"}));
    EXPECT_EQ(host.routineCount(), 0u);
}

TEST_F(RoutineTest, ResumesInTheOrderTheWaitsBegan) {
    Log log;
    // Started first, but its last wait begins a frame later than the others'.
    host.StartRoutine([](Log* log) -> Routine {
        // This routine goes on in frame 1 and then waits 3 frames, so it is due in frame 4. The
        // two below wait 4 frames from the start and are due in frame 4 as well. The start of the
        // current wait decides the order among them, not the start of the routine.
        co_await Wait::NextFrame();
        co_await Wait::Seconds(3 / 60.0);
        log->push_back("late waiter");
    }(&log));
    for (const char* name : {"first", "second"})
        host.StartRoutine([](Log* log, std::string name) -> Routine {
            co_await Wait::Seconds(4 / 60.0);
            log->push_back(name);
        }(&log, name));
    RunFrames(3);
    EXPECT_TRUE(log.empty());
    RunFrame();
    EXPECT_EQ(log, (Log{"first", "second", "late waiter"}));
}

TEST_F(RoutineTest, RealTimeWaitsIgnoreTheSpeedFactor) {
    Log log;
    scene().time().SetTimeScale(0);
    host.StartRoutine([](Log* log) -> Routine {
        co_await Wait::RealSeconds(0.1);
        log->push_back("real");
    }(&log));
    host.StartRoutine([](Log* log) -> Routine {
        co_await Wait::Seconds(0.1);
        log->push_back("game");
    }(&log));
    // 0.1 s is 6 frames, so nothing is due after 5, and the sixth ends the real-time wait alone.
    // The game-time wait gained nothing at speed 0 and needs 6 frames of its own once the speed is
    // 1 again.
    RunFrames(5);
    EXPECT_TRUE(log.empty());
    RunFrame();
    EXPECT_EQ(log, (Log{"real"}));
    scene().time().SetTimeScale(1);
    RunFrames(6);
    EXPECT_EQ(log, (Log{"real", "game"}));
}

TEST_F(RoutineTest, AwaitingAnInlineRoutineContinuesInTheFrameItEnds) {
    Log log;
    uint64_t childEnded = 0, parentGoesOn = 0;
    auto child = [](Log* log, uint64_t* ended, const engine::Time* t) -> Routine {
        log->push_back("child starts");
        co_await Wait::NextFrame();
        co_await Wait::NextFrame();
        *ended = t->frameCount();
    };
    host.StartRoutine([](Log* log, uint64_t* ended, uint64_t* goesOn, const engine::Time* t, auto child) -> Routine {
        log->push_back("parent starts");
        // The child starts inside this co_await, so both "starts" entries are logged before any
        // frame runs. Its two waits end it in the second frame, and the parent must go on in that
        // same frame.
        co_await child(log, ended, t);
        *goesOn = t->frameCount();
        // A child that never waits lets the parent go on without suspending.
        const uint64_t before = t->frameCount();
        co_await [](Log* log) -> Routine {
            log->push_back("instant child");
            co_return;
        }(log);
        if (t->frameCount() == before) log->push_back("no suspension");
    }(&log, &childEnded, &parentGoesOn, &scene().time(), child));
    EXPECT_EQ(log, (Log{"parent starts", "child starts"}));
    RunFrames(3);
    // Two untouched zeros would compare equal below, so this first shows that the child did reach
    // its end.
    EXPECT_NE(childEnded, 0u);
    EXPECT_EQ(parentGoesOn, childEnded);
    EXPECT_EQ(log, (Log{"parent starts", "child starts", "instant child", "no suspension"}));
}

TEST_F(RoutineTest, AwaitingAnotherComponentsRoutineByHandle) {
    Log log;
    Host& other = scene().CreateObject("other").AddComponent<Host>();
    RoutineHandle worker = other.StartRoutine([]() -> Routine { co_await Wait::Seconds(0.05); }());
    // The co_return makes this lambda a coroutine although it never waits. It has ended by the
    // time StartRoutine returns, yet its handle can still be awaited, and that await goes on
    // without a frame passing.
    RoutineHandle done = other.StartRoutine([]() -> Routine { co_return; }());
    EXPECT_FALSE(done.IsRunning());
    host.StartRoutine([](Log* log, RoutineHandle worker, RoutineHandle done) -> Routine {
        co_await done;
        log->push_back("finished one: at once");
        co_await worker;
        log->push_back("worker ended");
    }(&log, worker, done));
    EXPECT_EQ(log, (Log{"finished one: at once"}));
    // The worker's 0.05 s is 3 frames. Nothing changes in the first 2; in the third the worker
    // ends and its waiter goes on.
    RunFrames(2);
    EXPECT_EQ(log.size(), 1u);
    RunFrame();
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(log, (Log{"finished one: at once", "worker ended"}));
}

// ---- Waiting for the first of two routines to end ----
// Looked at once a frame at the waiter's turn, so it goes on exactly when a routine
// checking "has either ended?" once a frame would: in the frame the first ends when
// its turn comes after that routine's, in the next one when it comes before.

TEST_F(RoutineTest, FirstToEndGoesOnInTheFrameTheFirstEndsWhenItWaitsBehindIt) {
    Log log;
    Host& other = scene().CreateObject("other").AddComponent<Host>();
    // Two frames long and started before the waiter, so in frame 2 it has already ended when the
    // waiter looks.
    RoutineHandle quick = other.StartRoutine([]() -> Routine { co_await Wait::Seconds(2 / 60.0); }());
    RoutineHandle slow = other.StartRoutine([]() -> Routine { co_await Wait::Seconds(10); }());
    RoutineHandle done = other.StartRoutine([]() -> Routine { co_return; }());
    host.StartRoutine([](Log* log, RoutineHandle quick, RoutineHandle slow, RoutineHandle done) -> Routine {
        co_await Wait::FirstToEnd(slow, done);
        log->push_back("one had ended: at once");
        co_await Wait::FirstToEnd(slow, quick);
        log->push_back("quick ended");
    }(&log, quick, slow, done));
    EXPECT_EQ(log, (Log{"one had ended: at once"}));
    RunFrame();
    EXPECT_EQ(log.size(), 1u);
    RunFrame();
    EXPECT_FALSE(quick.IsRunning());
    EXPECT_EQ(log, (Log{"one had ended: at once", "quick ended"})) << "the frame quick ended in";
    EXPECT_TRUE(slow.IsRunning()) << "the other routine goes on";
}

TEST_F(RoutineTest, FirstToEndLooksAgainNextFrameWhenItsTurnCameFirst) {
    Log log;
    Host& other = scene().CreateObject("other").AddComponent<Host>();
    RoutineHandle slow = other.StartRoutine([]() -> Routine { co_await Wait::Seconds(10); }());
    // The waiter's look comes before the routine that ends in the first frame.
    RoutineHandle late;
    host.StartRoutine([](Log* log, RoutineHandle* late, RoutineHandle slow) -> Routine {
        co_await Wait::NextFrame();
        // The handle is read through a pointer because it is assigned only after this routine has
        // started; by the first resume it is there. In frame 1 this wait begins, and then the late
        // routine enters its second wait. In frame 2 the look comes first and the late routine
        // ends after it, so the waiter goes on in frame 3.
        co_await Wait::FirstToEnd(slow, *late);
        log->push_back("went on");
    }(&log, &late, slow));
    late = other.StartRoutine([]() -> Routine {
        co_await Wait::NextFrame();
        co_await Wait::NextFrame();
    }());
    RunFrames(2);
    EXPECT_FALSE(late.IsRunning());
    EXPECT_TRUE(log.empty()) << "looked before it ended";
    RunFrame();
    EXPECT_EQ(log, (Log{"went on"}));
}

TEST_F(RoutineTest, FirstToEndCountsAStoppedRoutineAsEnded) {
    Log log;
    Host& other = scene().CreateObject("other").AddComponent<Host>();
    RoutineHandle a = other.StartRoutine([]() -> Routine { co_await Wait::Seconds(10); }());
    RoutineHandle b = other.StartRoutine([]() -> Routine { co_await Wait::Seconds(10); }());
    host.StartRoutine([](Log* log, RoutineHandle a, RoutineHandle b) -> Routine {
        co_await Wait::FirstToEnd(a, b);
        log->push_back("went on");
    }(&log, a, b));
    RunFrames(3);
    // Stop ends b but leaves the waiter suspended. The waiter's look in the next frame finds b
    // ended, and a keeps running because waiting for the first of two does not tie them together.
    b.Stop();
    EXPECT_TRUE(log.empty()) << "never resumed from inside Stop";
    RunFrame();
    EXPECT_EQ(log, (Log{"went on"}));
    EXPECT_TRUE(a.IsRunning());
}

TEST_F(RoutineTest, StoppingARoutineStopsTheOneItAwaitsAndRunsDestructors) {
    bool childFinished = false;
    RoutineHandle parent = host.StartRoutine([](int* destroyed, bool* childFinished) -> Routine {
        Sentinel s{destroyed};
        co_await [](int* destroyed, bool* finished) -> Routine {
            Sentinel s{destroyed};
            co_await Wait::Seconds(10);
            *finished = true;
        }(destroyed, childFinished);
    }(&destroyed, &childFinished));
    RunFrames(2);
    // A routine awaited inline counts for the same owner, so parent and child make 2.
    EXPECT_EQ(host.routineCount(), 2u);
    // One stop unwinds both coroutines, inner and outer, and each holds a Sentinel, so the count
    // is 2 before another frame runs. The 11 seconds below outlast the child's 10-second wait, to
    // show that nothing left over resumes it.
    host.StopRoutine(parent);
    EXPECT_EQ(destroyed, 2);
    EXPECT_FALSE(parent.IsRunning());
    EXPECT_EQ(host.routineCount(), 0u);
    RunSeconds(11);
    EXPECT_FALSE(childFinished);
}

TEST_F(RoutineTest, AWaiterOfAStoppedRoutineGoesOnInsteadOfHanging) {
    Log log;
    Host& other = scene().CreateObject("other").AddComponent<Host>();
    // This routine has no end of its own, so without the stop its waiter would stay suspended.
    RoutineHandle forever = other.StartRoutine([]() -> Routine {
        while (true) co_await Wait::NextFrame();
    }());
    host.StartRoutine([](Log* log, RoutineHandle h) -> Routine {
        co_await h;
        log->push_back("went on");
    }(&log, forever));
    RunFrames(3);
    forever.Stop();
    EXPECT_TRUE(log.empty()) << "never resumed from inside Stop";
    RunFrame();
    EXPECT_EQ(log, (Log{"went on"}));
}

TEST_F(RoutineTest, StopAllRoutinesEndsThemWhereTheyWait) {
    Log log;
    for (int i = 0; i < 3; ++i)
        host.StartRoutine([](int* destroyed, Log* log) -> Routine {
            Sentinel s{destroyed};
            co_await Wait::Seconds(1);
            log->push_back("resumed");
        }(&destroyed, &log));
    RunFrame();
    host.StopAllRoutines();
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(host.routineCount(), 0u);
    RunSeconds(2);
    EXPECT_TRUE(log.empty());
    // Besides the destroyed locals, the scheduler must hold no wait for the stopped routines; an
    // entry left behind would refer to a coroutine that is gone.
    EXPECT_EQ(scene().scheduler().waitingCount(), 0u);
}

TEST_F(RoutineTest, DestroyingTheOwnerStopsItsRoutines) {
    Log log;
    GameObject& target = scene().CreateObject("target");
    engine::Ref<GameObject> targetRef(target);
    host.StartRoutine([](int* destroyed, Log* log, engine::Ref<GameObject> target) -> Routine {
        Sentinel s{destroyed};
        co_await Wait::Seconds(0.05);
        // Another object reached after a wait goes through a Ref and is checked.
        log->push_back(target ? "target alive" : "target gone");
        co_await Wait::Seconds(10);
        log->push_back("never");
    }(&destroyed, &log, targetRef));
    scene().Destroy(&target);
    // The 0.05 s wait needs 3 of these 4 frames. The target is gone by then and its Ref tests
    // false, but the routine still runs, because its owner is host and not the target.
    RunFrames(4);
    EXPECT_EQ(log, (Log{"target gone"}));
    scene().Destroy(&host.gameObject());
    RunFrame();
    EXPECT_EQ(destroyed, 1);
    RunSeconds(11);
    EXPECT_EQ(log, (Log{"target gone"}));
}

TEST_F(RoutineTest, StoppingItselfOrItsOwnerFromInsideOnlyMarks) {
    Log log;
    RoutineHandle self;
    // The handle is filled in when StartRoutine returns. The routine reads it through the pointer
    // only after its first wait, when the assignment has been made.
    self = host.StartRoutine([](Log* log, RoutineHandle* self) -> Routine {
        co_await Wait::NextFrame();
        // C++ does not allow a coroutine to be destroyed while it is running, so a stop from
        // inside takes effect at the next co_await. The push_back after it still runs; the one
        // after the wait does not.
        self->Stop();
        log->push_back("still running until the next wait");
        co_await Wait::NextFrame();
        log->push_back("never");
    }(&log, &self));
    Host& owner = scene().CreateObject("owner").AddComponent<Host>();
    owner.StartRoutine([](Log* log, int* destroyed, Component* me) -> Routine {
        Sentinel s{destroyed};
        co_await Wait::NextFrame();
        me->scene().Destroy(&me->gameObject());
        log->push_back("owner marked");
        co_await Wait::NextFrame();
        log->push_back("never");
    }(&log, &destroyed, &owner));
    RunFrames(3);
    EXPECT_EQ(log, (Log{"still running until the next wait", "owner marked"}));
    EXPECT_FALSE(self.IsRunning());
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(scene().Find("owner"), nullptr);
}

TEST_F(RoutineTest, AnExceptionIsLoggedWithItsOwnerAndStopsTheRoutine) {
    std::vector<std::string> failures;
    // The lambda refers to a local vector, so the handler is reset right after the frame, before
    // an ASSERT can leave the test early.
    engine::Scheduler::SetFailureHandler([&](const std::string& m) { failures.push_back(m); });
    RoutineHandle h = host.StartRoutine([]() -> Routine {
        co_await Wait::NextFrame();
        throw std::runtime_error("bad level data");
    }());
    RunFrame();
    engine::Scheduler::SetFailureHandler(nullptr);
    EXPECT_FALSE(h.IsRunning());
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("'host'"), std::string::npos);
    EXPECT_NE(failures[0].find("bad level data"), std::string::npos);
    EXPECT_EQ(TakeErrors().size(), 1u);
}

TEST_F(RoutineTest, AnAwaitedRoutineThatEndsDoesNotResumeWaitersOfADyingOwner) {
    Log log;
    Host& worker = scene().CreateObject("worker").AddComponent<Host>();
    // Marks the waiters' owner for destruction, then ends.
    RoutineHandle job = worker.StartRoutine([](engine::Scene* scene, GameObject* waiters) -> Routine {
        co_await Wait::NextFrame();
        scene->Destroy(waiters);
    }(&scene(), &host.gameObject()));
    host.StartRoutine([](Log* log, int* destroyed, RoutineHandle job) -> Routine {
        Sentinel s{destroyed};
        co_await job;
        log->push_back("waiter by handle resumed");
    }(&log, &destroyed, job));
    host.StartRoutine([](Log* log, int* destroyed, RoutineHandle job) -> Routine {
        Sentinel s{destroyed};
        // This makes a chain: the end of the job would resume the inline child, and the child's
        // end would resume its parent. Neither may run, because the job marked their owner before
        // it ended. The two Sentinels counted below belong to the two routines started on host.
        co_await [](Log* log, RoutineHandle job) -> Routine {
            co_await job;
            log->push_back("inline child resumed");
        }(log, job);
        log->push_back("its parent resumed");
    }(&log, &destroyed, job));
    RunFrame();
    EXPECT_FALSE(job.IsRunning());
    // GoogleTest evaluates the streamed part only when the check fails, so front() is not called
    // on an empty log.
    EXPECT_TRUE(log.empty()) << log.front();
    EXPECT_EQ(destroyed, 2) << "they end with their owner";
}

TEST_F(RoutineTest, ARoutineAwaitedByHandleGoesOnWhenItsWaiterEnds) {
    enum class End { StopRoutine, StopAllRoutines, Hide, Destroy };
    for (End end : {End::StopRoutine, End::StopAllRoutines, End::Hide, End::Destroy}) {
        SCOPED_TRACE("end " + std::to_string(int(end)));
        Host& session = scene().CreateObject("session").AddComponent<Host>();
        Host& panel = scene().CreateObject("panel").AddComponent<Host>();
        bool sessionDone = false, panelWentOn = false;
        // The count is a fixture member and carries over from the pass before, so each pass starts
        // it at 0 again.
        destroyed = 0;
        RoutineHandle work = session.StartRoutine([](bool* done) -> Routine {
            co_await Wait::Seconds(0.1);
            *done = true;
        }(&sessionDone));
        RoutineHandle wait = panel.StartRoutine([](RoutineHandle work, bool* wentOn, int* destroyed) -> Routine {
            Sentinel s{destroyed};
            co_await work;
            *wentOn = true;
        }(work, &panelWentOn, &destroyed));
        RunFrame();
        // Each way of ending the waiter must leave the awaited work running, unlike an inline
        // child, which ends with its parent. The first three are checked with no frame in between;
        // after Destroy a frame is run first.
        switch (end) {
            case End::StopRoutine: panel.StopRoutine(wait); break;
            case End::StopAllRoutines: panel.StopAllRoutines(); break;
            case End::Hide: panel.gameObject().SetActive(false); break;
            case End::Destroy:
                scene().Destroy(&panel.gameObject());
                RunFrame();
                break;
        }
        EXPECT_EQ(destroyed, 1);
        EXPECT_TRUE(work.IsRunning());
        RunSeconds(0.2);
        EXPECT_TRUE(sessionDone);
        EXPECT_FALSE(panelWentOn);
        scene().Destroy(&session.gameObject());
        // In the Destroy pass the panel is already gone, and its reference must not be used again.
        if (end != End::Destroy) scene().Destroy(&panel.gameObject());
        RunFrame();
    }
}

// ---- Exceptions travel to the routine that awaits ----

enum class Thrower { InlineAfterAWait, InlineBeforeItsFirstWait, ByHandle, ByHandleAlreadyFailed };
// The name becomes the end of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
struct FailureCase {
    const char* name;
    Thrower thrower;
    bool caught;
};
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name << (c.caught ? ", caught" : ", not caught"); }

class RoutineFailureTest : public RoutineTest, public testing::WithParamInterface<FailureCase> {};

// The co_await in the body makes this a coroutine even when waitFirst is false, so the exception
// ends the routine instead of leaving the call to Throw.
Routine Throw(bool waitFirst) {
    if (waitFirst) co_await Wait::NextFrame();
    throw std::runtime_error("bad level data");
}

// An exception that is thrown again here leaves the routine's body, which makes the waiter itself
// fail under its own owner. "no exception" appears in no expected log, so an await that swallows
// the failure breaks the test.
Routine AwaitAndMaybeCatch(Thrower thrower, RoutineHandle other, bool catchIt, Log* log) {
    try {
        if (thrower == Thrower::InlineAfterAWait || thrower == Thrower::InlineBeforeItsFirstWait)
            co_await Throw(thrower == Thrower::InlineAfterAWait);
        else
            co_await other;
        log->push_back("no exception");
    } catch (const std::runtime_error& e) {
        if (!catchIt) throw;
        log->push_back(std::string("caught ") + e.what());
    }
    log->push_back("went on");
}

TEST_P(RoutineFailureTest, IsLoggedWithItsOwnerAndRaisedAgainInTheWaiter) {
    const FailureCase c = GetParam();
    std::vector<std::string> failures;
    engine::Scheduler::SetFailureHandler([&](const std::string& m) { failures.push_back(m); });
    Host& worker = scene().CreateObject("worker").AddComponent<Host>();
    RoutineHandle other;
    if (c.thrower == Thrower::ByHandle) other = worker.StartRoutine(Throw(true));
    // Throw(false) fails inside StartRoutine, before there is a waiter. Throw(true) fails in the
    // first frame, when the waiter below is already suspended on it. In the inline cases the
    // handle stays default and is not awaited.
    if (c.thrower == Thrower::ByHandleAlreadyFailed) other = worker.StartRoutine(Throw(false));
    Log log;
    RoutineHandle waiter = host.StartRoutine(AwaitAndMaybeCatch(c.thrower, other, c.caught, &log));
    RunFrames(2);
    engine::Scheduler::SetFailureHandler(nullptr);

    EXPECT_FALSE(waiter.IsRunning());
    EXPECT_EQ(host.routineCount(), 0u);
    EXPECT_EQ(log, c.caught ? (Log{"caught bad level data", "went on"}) : Log{});
    // A failure nobody awaits yet is reported as it happens; one handed to a
    // waiter is a warning, and fails the run only if the waiter does not catch it.
    std::vector<std::string> expected;
    // The order matters, since failures are compared by index. ByHandleAlreadyFailed without a
    // catch gives 'worker' and then 'host', two reports; InlineAfterAWait with a catch gives none.
    if (c.thrower == Thrower::ByHandleAlreadyFailed) expected.push_back("'worker'");
    if (!c.caught) expected.push_back("'host'");
    ASSERT_EQ(failures.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NE(failures[i].find(expected[i]), std::string::npos) << failures[i];
        EXPECT_NE(failures[i].find("bad level data"), std::string::npos) << failures[i];
    }
    EXPECT_EQ(TakeErrors().size(), expected.size());
    // A routine that had already failed was reported as an error, so the warning count is checked
    // only for the other three throwers. An inline thrower runs under the waiter's owner, hence
    // 'host'.
    if (c.thrower != Thrower::ByHandleAlreadyFailed) {
        const char* owner = c.thrower == Thrower::ByHandle ? "'worker'" : "'host'";
        int warnings = 0;
        for (const engine::LogEntry& e : engine::Log::Recent("Routine"))
            warnings += e.level == engine::LogLevel::Warning && e.message.find(owner) != std::string::npos;
        EXPECT_EQ(warnings, 1) << "the routine that threw is logged with its owner";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoutineFailureTest,
    testing::Values(FailureCase{"InlineAfterAWait_Caught", Thrower::InlineAfterAWait, true},
                    FailureCase{"InlineAfterAWait_NotCaught", Thrower::InlineAfterAWait, false},
                    FailureCase{"InlineBeforeItsFirstWait_Caught", Thrower::InlineBeforeItsFirstWait, true},
                    FailureCase{"InlineBeforeItsFirstWait_NotCaught", Thrower::InlineBeforeItsFirstWait, false},
                    FailureCase{"ByHandle_Caught", Thrower::ByHandle, true},
                    FailureCase{"ByHandle_NotCaught", Thrower::ByHandle, false},
                    FailureCase{"ByHandleAlreadyFailed_Caught", Thrower::ByHandleAlreadyFailed, true},
                    FailureCase{"ByHandleAlreadyFailed_NotCaught", Thrower::ByHandleAlreadyFailed, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

class HiddenRoutineTest : public RoutineTest {};

TEST_F(HiddenRoutineTest, HidingAnObjectEndsItsRoutinesAndRefusesNewOnes) {
    bool resumed = false;
    host.SetEnabled(false);  // a disabled component's routines run on; hiding is what ends them
    RoutineHandle h = host.StartRoutine([](int* destroyed, bool* resumed) -> Routine {
        Sentinel s{destroyed};
        co_await Wait::Seconds(0.05);
        *resumed = true;
    }(&destroyed, &resumed));
    EXPECT_TRUE(h.IsRunning());
    host.gameObject().SetActive(false);
    // Hiding ends the routine within SetActive: the handle and the Sentinel count show it with no
    // frame run.
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(destroyed, 1);

    // A routine that was accepted would set the flag during StartRoutine, before any wait. The
    // flag staying false shows that a refused one does not run even its first part.
    RoutineHandle refused = host.StartRoutine([](bool* resumed) -> Routine {
        *resumed = true;
        co_return;
    }(&resumed));
    EXPECT_FALSE(refused.IsRunning());
    host.gameObject().SetActive(true);
    // 0.2 s is well past the 0.05 s wait, so a routine revived by showing the object again would
    // have set the flag.
    RunSeconds(0.2);
    EXPECT_FALSE(resumed);
    EXPECT_EQ(host.routineCount(), 0u);
}

}  // namespace
