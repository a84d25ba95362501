#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class Component;
class Scheduler;
class Time;
struct RoutineState;

// A cooperative task written as a C++20 coroutine. Nothing runs until a
// component starts it (Component::StartRoutine) or a routine awaits it; then it
// runs at once up to its first wait.
class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept : frame_(std::exchange(other.frame_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();

    Handle Release() { return std::exchange(frame_, {}); }

private:
    explicit Routine(Handle frame) : frame_(frame) {}
    Handle frame_;
};

// Weak view of a started routine. Awaiting it waits until it ends; awaiting one
// that has ended or was stopped resumes at once. An exception that ends it is
// raised again in every routine awaiting it. Stopping the awaiting routine
// leaves this one running.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(RoutineState* state);
    RoutineHandle(const RoutineHandle& other);
    RoutineHandle(RoutineHandle&& other) noexcept : state_(std::exchange(other.state_, nullptr)) {}
    RoutineHandle& operator=(RoutineHandle other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~RoutineHandle();

    // True until the routine has returned, failed or been stopped.
    bool IsRunning() const;
    // Ended by returning, not stopped and not failed.
    bool IsFinished() const;
    void Stop();
    RoutineState* state() const { return state_; }

private:
    RoutineState* state_ = nullptr;
};

namespace Wait {
struct NextFrameWait {};
struct GameSecondsWait {
    double seconds;
};
struct RealSecondsWait {
    double seconds;
};
struct ClockQuery {};
struct ConditionWait {
    std::function<bool()> condition;
    double delay;
};
struct FirstToEndWait {
    RoutineHandle first;
    RoutineHandle second;
};

// Resume in the routine phase of the next frame.
inline NextFrameWait NextFrame() { return {}; }
// Resume on the first frame at or after this much game time has passed (a 0 s wait is one frame).
inline GameSecondsWait Seconds(double seconds) { return {seconds}; }
// The same in real time, which the speed factor does not slow.
inline RealSecondsWait RealSeconds(double seconds) { return {seconds}; }
// `const Time& time = co_await Wait::Clock();` gives the routine its scene's clocks without suspending.
inline ClockQuery Clock() { return {}; }
// Resume once `condition` has held on every frame for more than `delay` seconds
// of real time; one false frame starts the count again. Checked where the
// routine waits, so routines waiting this way resume in the order they began.
inline ConditionWait Until(std::function<bool()> condition, double delay) { return {std::move(condition), delay}; }
// Resume once either routine has ended (finished or been stopped); at once if one
// already has. Looked at in each routine phase at the waiter's turn, as a routine
// checking once a frame would look: the waiter goes on in the frame the first ends
// when its turn comes after that routine's, in the next frame when it comes before.
inline FirstToEndWait FirstToEnd(RoutineHandle first, RoutineHandle second) {
    return {std::move(first), std::move(second)};
}
}  // namespace Wait

enum class WaitKind : uint8_t { None, NextFrame, GameTime, RealTime, Routine, Ready, Condition, FirstToEnd };

struct RoutineState {
    uint32_t refs = 1;  // the owner's list holds the first reference
    Routine::Handle frame;
    Scheduler* scheduler = nullptr;
    Component* owner = nullptr;
    enum class Status : uint8_t { Active, Finished, Stopped } status = Status::Active;
    bool running = false;        // resumed and not yet back at the scheduler
    bool stopRequested = false;  // stopped while running; the frame goes once it returns
    bool queued = false;
    WaitKind wait = WaitKind::None;
    uint64_t waitFrame = 0;  // frame in which the wait began; a wait never ends in that frame
    double waitUntil = 0;
    RoutineState* awaiting = nullptr;    // the routine this one waits for
    bool awaitingInline = false;         // `awaiting` was started by this one's await, so it stops with this one
    bool startingInline = false;         // first run inside the await that started it: that routine takes its exception
    std::vector<RoutineState*> waiters;  // routines waiting for this one
    std::exception_ptr failure;          // what escaped this routine
    std::exception_ptr raised;           // an awaited routine's failure, raised again here when this one resumes
    // A Wait::Until: the condition, its delay and the current streak of frames it held, on the real clock.
    // A Wait::FirstToEnd keeps its look at the two routines here too.
    std::function<bool()> condition;
    double conditionDelay = 0;
    bool streak = false;
    double streakBegin = 0;
    double streakEnd = 0;
};

struct Routine::promise_type {
    RoutineState* state = nullptr;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { state->failure = std::current_exception(); }

    struct TimedAwaiter {
        WaitKind kind;
        double seconds;
        bool await_ready() const noexcept { return false; }
        void await_suspend(Handle h) const;
        void await_resume() const noexcept {}
    };
    struct RoutineAwaiter {
        RoutineState* child;  // null when there is nothing to wait for
        RoutineState* self;
        bool inlineChild;
        bool await_ready() const noexcept;
        void await_suspend(Handle h) const;
        void await_resume() const;
    };
    struct ConditionAwaiter {
        Wait::ConditionWait wait;
        bool await_ready() const noexcept { return false; }
        void await_suspend(Handle h);
        void await_resume() const noexcept {}
    };
    struct ClockAwaiter {
        const Time* time;
        bool await_ready() const noexcept { return true; }
        void await_suspend(Handle) const noexcept {}
        const Time& await_resume() const noexcept { return *time; }
    };

    TimedAwaiter await_transform(Wait::NextFrameWait) { return {WaitKind::NextFrame, 0}; }
    TimedAwaiter await_transform(Wait::GameSecondsWait w) { return {WaitKind::GameTime, w.seconds}; }
    TimedAwaiter await_transform(Wait::RealSecondsWait w) { return {WaitKind::RealTime, w.seconds}; }
    ClockAwaiter await_transform(Wait::ClockQuery);
    ConditionAwaiter await_transform(Wait::ConditionWait w) { return {std::move(w)}; }
    struct FirstToEndAwaiter {
        Wait::FirstToEndWait wait;
        bool await_ready() const noexcept { return !wait.first.IsRunning() || !wait.second.IsRunning(); }
        void await_suspend(Handle h);
        void await_resume() const noexcept {}
    };
    FirstToEndAwaiter await_transform(Wait::FirstToEndWait w) { return {std::move(w)}; }
    // Starts the child at once, owned by the same component, and waits for it;
    // stopping this routine stops the child too.
    RoutineAwaiter await_transform(Routine child);
    RoutineAwaiter await_transform(const RoutineHandle& other);
};

// Runs the routines of one scene. Owned by the scene; components reach it
// through Component::StartRoutine and friends.
class Scheduler {
public:
    explicit Scheduler(const Time& time) : time_(time) {}
    ~Scheduler();

    RoutineHandle Start(Component* owner, Routine routine);
    void Stop(RoutineState* state);
    // The routine phase of the frame: resumes every routine whose wait is over,
    // in the order in which the waits began.
    void RunPhase();

    const Time& time() const { return time_; }
    size_t waitingCount() const { return queue_.size(); }

    // Called with a description whenever a routine stops on an exception (tests fail on it).
    using FailureHandler = std::function<void(const std::string&)>;
    static void SetFailureHandler(FailureHandler handler);

private:
    friend struct Routine::promise_type;
    RoutineState* Launch(Component* owner, Routine::Handle frame);
    void Resume(RoutineState* state);
    void Finish(RoutineState* state);
    void ReportFailure(const RoutineState& state);
    static bool OwnerDying(const RoutineState& state);
    void Enqueue(RoutineState* state, WaitKind kind, double seconds);
    void EnqueueCondition(RoutineState* state, Wait::ConditionWait wait);
    // Whether a Wait::Until is over; if not, its condition is asked again for this frame.
    bool ConditionMet(RoutineState& state);
    bool Due(const RoutineState& state) const;

    const Time& time_;
    std::vector<RoutineState*> queue_;  // each holds a reference
};

void RetainRoutine(RoutineState* state);
void ReleaseRoutine(RoutineState* state);

}  // namespace engine
