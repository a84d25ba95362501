#include "platform/Routine.hpp"

#include <algorithm>

#include "platform/Component.hpp"
#include "platform/GameObject.hpp"
#include "platform/Log.hpp"
#include "platform/Time.hpp"

namespace engine {
namespace {

Scheduler::FailureHandler& FailureHandlerSlot() {
    static Scheduler::FailureHandler handler;
    return handler;
}

// Double-precision clocks still drift by an ulp over many frames; a wait that
// should end exactly on a frame boundary must not slip to the next frame.
constexpr double kTimeSlack = 1e-9;

std::string Describe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace

void RetainRoutine(RoutineState* state) {
    if (state) ++state->refs;
}

void ReleaseRoutine(RoutineState* state) {
    if (state && --state->refs == 0) delete state;
}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (frame_) frame_.destroy();
        frame_ = std::exchange(other.frame_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (frame_) frame_.destroy();
}

RoutineHandle::RoutineHandle(RoutineState* state) : state_(state) { RetainRoutine(state_); }
RoutineHandle::RoutineHandle(const RoutineHandle& other) : state_(other.state_) { RetainRoutine(state_); }
RoutineHandle::~RoutineHandle() { ReleaseRoutine(state_); }

bool RoutineHandle::IsRunning() const { return state_ && state_->status == RoutineState::Status::Active; }
bool RoutineHandle::IsFinished() const { return state_ && state_->status == RoutineState::Status::Finished; }

void RoutineHandle::Stop() {
    if (IsRunning()) state_->scheduler->Stop(state_);
}

void Routine::promise_type::TimedAwaiter::await_suspend(Handle h) const {
    RoutineState* s = h.promise().state;
    s->scheduler->Enqueue(s, kind, seconds);
}

bool Routine::promise_type::RoutineAwaiter::await_ready() const noexcept {
    return child == nullptr || child->status != RoutineState::Status::Active;
}

void Routine::promise_type::RoutineAwaiter::await_suspend(Handle h) const {
    RoutineState* parent = h.promise().state;
    parent->wait = WaitKind::Routine;
    parent->awaiting = child;
    parent->awaitingInline = inlineChild;
    RetainRoutine(child);
    child->waiters.push_back(parent);
    RetainRoutine(parent);
}

void Routine::promise_type::RoutineAwaiter::await_resume() const {
    if (self->raised) std::rethrow_exception(std::exchange(self->raised, {}));
}

void Routine::promise_type::ConditionAwaiter::await_suspend(Handle h) {
    RoutineState* s = h.promise().state;
    s->scheduler->EnqueueCondition(s, std::move(wait));
}

void Routine::promise_type::FirstToEndAwaiter::await_suspend(Handle h) {
    RoutineState* s = h.promise().state;
    s->condition = [first = std::move(wait.first), second = std::move(wait.second)] {
        return !first.IsRunning() || !second.IsRunning();
    };
    s->scheduler->Enqueue(s, WaitKind::FirstToEnd, 0);
}

Routine::promise_type::ClockAwaiter Routine::promise_type::await_transform(Wait::ClockQuery) {
    return {&state->scheduler->time()};
}

Routine::promise_type::RoutineAwaiter Routine::promise_type::await_transform(Routine child) {
    Routine::Handle frame = child.Release();
    if (!frame) return {nullptr, state, true};
    Scheduler* scheduler = state->scheduler;
    RoutineState* c = scheduler->Launch(state->owner, frame);
    RetainRoutine(c);
    c->startingInline = true;
    scheduler->Resume(c);
    c->startingInline = false;
    const bool active = c->status == RoutineState::Status::Active;
    if (!active && c->failure) state->raised = c->failure;
    ReleaseRoutine(c);
    // While active, the owner's list keeps `c` alive until the awaiter links to it.
    return {active ? c : nullptr, state, true};
}

Routine::promise_type::RoutineAwaiter Routine::promise_type::await_transform(const RoutineHandle& other) {
    RoutineState* s = other.state();
    // Like a finished future: a routine that already failed fails its late waiters too.
    if (s && s->status != RoutineState::Status::Active && s->failure) state->raised = s->failure;
    return {s, state, false};
}

Scheduler::~Scheduler() {
    for (RoutineState* s : queue_) {
        s->queued = false;
        ReleaseRoutine(s);
    }
}

void Scheduler::SetFailureHandler(FailureHandler handler) { FailureHandlerSlot() = std::move(handler); }

RoutineState* Scheduler::Launch(Component* owner, Routine::Handle frame) {
    auto* s = new RoutineState;
    s->frame = frame;
    s->scheduler = this;
    s->owner = owner;
    frame.promise().state = s;
    owner->routines_.push_back(s);  // takes the initial reference
    return s;
}

RoutineHandle Scheduler::Start(Component* owner, Routine routine) {
    Routine::Handle frame = routine.Release();
    if (!frame) return {};
    RoutineState* s = Launch(owner, frame);
    RoutineHandle handle(s);
    Resume(s);
    return handle;
}

void Scheduler::Resume(RoutineState* s) {
    s->running = true;
    s->frame.resume();
    s->running = false;
    if (s->frame.done() || s->stopRequested) Finish(s);
}

void Scheduler::Stop(RoutineState* s) {
    if (!s || s->status != RoutineState::Status::Active) return;
    if (s->running) {
        // Its frame is on the stack; destroy it once it is back at the scheduler.
        s->stopRequested = true;
        return;
    }
    Finish(s);
}

void Scheduler::Finish(RoutineState* s) {
    if (s->status != RoutineState::Status::Active) return;
    RetainRoutine(s);
    const bool failed = s->failure != nullptr;
    const bool completed = s->frame && s->frame.done() && !failed && !s->stopRequested;
    s->status = completed ? RoutineState::Status::Finished : RoutineState::Status::Stopped;

    if (RoutineState* child = s->awaiting) {
        s->awaiting = nullptr;
        auto& w = child->waiters;
        if (auto it = std::find(w.begin(), w.end(), s); it != w.end()) {
            w.erase(it);
            ReleaseRoutine(s);
        }
        // A routine awaited by handle belongs to someone else and goes on.
        if (std::exchange(s->awaitingInline, false)) Stop(child);
        ReleaseRoutine(child);
    }

    if (s->frame) {
        Routine::Handle frame = std::exchange(s->frame, {});
        frame.destroy();  // locals' destructors run here
    }

    if (failed) ReportFailure(*s);

    if (Component* owner = s->owner) {
        s->owner = nullptr;
        auto& list = owner->routines_;
        if (auto it = std::find(list.begin(), list.end(), s); it != list.end()) {
            list.erase(it);
            ReleaseRoutine(s);
        }
    }

    std::vector<RoutineState*> waiters = std::move(s->waiters);
    s->waiters.clear();
    for (RoutineState* w : waiters) {
        if (w->awaiting == s) {
            w->awaiting = nullptr;
            w->awaitingInline = false;
            ReleaseRoutine(s);
        }
        if (w->status == RoutineState::Status::Active) {
            if (failed) w->raised = s->failure;
            // A routine that ended carries its waiter on at once; one that was
            // stopped lets it go on in the next routine phase, never from inside
            // Stop. A waiter whose owner is dying never resumes (Due refuses it)
            // and ends with its owner.
            if ((completed || failed) && !OwnerDying(*w))
                Resume(w);
            else
                Enqueue(w, WaitKind::Ready, 0);
        }
        ReleaseRoutine(w);
    }
    ReleaseRoutine(s);
}

bool Scheduler::OwnerDying(const RoutineState& s) { return s.owner && s.owner->IsDestroying(); }

void Scheduler::ReportFailure(const RoutineState& s) {
    // Handed on when a routine will resume with it; only a failure nobody
    // takes is an error (and fails a test).
    bool handedOn = s.startingInline;
    for (const RoutineState* w : s.waiters)
        handedOn |= w->status == RoutineState::Status::Active && !OwnerDying(*w);
    const std::string who = s.owner ? s.owner->DebugName() : std::string("(no owner)");
    const std::string message = "routine of " + who + " stopped by an exception: " + Describe(s.failure);
    if (handedOn) {
        Log::Warning("Routine", message + " (raised again in the routine awaiting it)");
        return;
    }
    Log::Error("Routine", message);
    if (FailureHandlerSlot()) FailureHandlerSlot()(message);
}

void Scheduler::Enqueue(RoutineState* s, WaitKind kind, double seconds) {
    s->wait = kind;
    s->waitFrame = time_.frameCount();
    s->waitUntil = (kind == WaitKind::RealTime ? time_.realtimePrecise() : time_.timePrecise()) + seconds;
    if (!s->queued) {
        s->queued = true;
        RetainRoutine(s);
        queue_.push_back(s);
    }
}

void Scheduler::EnqueueCondition(RoutineState* s, Wait::ConditionWait wait) {
    s->condition = std::move(wait.condition);
    s->conditionDelay = wait.delay;
    s->streak = false;
    Enqueue(s, WaitKind::Condition, 0);
    // The frame the wait begins in counts, as every later frame does, with its whole step.
    if (s->condition && s->condition()) {
        s->streak = true;
        s->streakBegin = time_.realtimePrecise() - time_.unscaledDeltaTimePrecise();
        s->streakEnd = time_.realtimePrecise();
    }
}

bool Scheduler::ConditionMet(RoutineState& s) {
    // The streak is a difference of two readings of the double real clock, so no
    // rounding piles up; the slack absorbs the clock's last bits and a delay
    // written as a float (0.7f is a little below 0.7), both far below one frame.
    const double slack = 1e-6 * std::max(1.0, s.conditionDelay);
    if (s.streak && s.streakEnd - s.streakBegin > s.conditionDelay + slack) return true;
    if (s.condition && s.condition()) {
        if (!s.streak) s.streakBegin = time_.realtimePrecise() - time_.unscaledDeltaTimePrecise();
        s.streak = true;
        s.streakEnd = time_.realtimePrecise();
    } else {
        s.streak = false;
    }
    return false;
}

bool Scheduler::Due(const RoutineState& s) const {
    if (OwnerDying(s)) return false;
    const uint64_t frame = time_.frameCount();
    switch (s.wait) {
        case WaitKind::Ready: return true;
        case WaitKind::Condition: return frame > s.waitFrame;
        case WaitKind::FirstToEnd: return frame > s.waitFrame;
        case WaitKind::NextFrame: return frame > s.waitFrame;
        case WaitKind::GameTime: return frame > s.waitFrame && time_.timePrecise() + kTimeSlack >= s.waitUntil;
        case WaitKind::RealTime: return frame > s.waitFrame && time_.realtimePrecise() + kTimeSlack >= s.waitUntil;
        default: return false;
    }
}

void Scheduler::RunPhase() {
    const size_t end = queue_.size();
    bool dropped = false;
    for (size_t i = 0; i < end; ++i) {
        RoutineState* s = queue_[i];
        if (s->status != RoutineState::Status::Active) {
            queue_[i] = nullptr;
            s->queued = false;
            ReleaseRoutine(s);
            dropped = true;
            continue;
        }
        if (!Due(*s)) continue;
        // A condition wait keeps its place in the queue until it is over.
        if (s->wait == WaitKind::Condition && !ConditionMet(*s)) continue;
        // Both routines still run: back of the queue, as a routine that looked and
        // waited a frame again would go (it keeps its reference and its queued mark).
        if (s->wait == WaitKind::FirstToEnd && !s->condition()) {
            queue_[i] = nullptr;
            dropped = true;
            s->waitFrame = time_.frameCount();
            queue_.push_back(s);
            continue;
        }
        queue_[i] = nullptr;
        s->condition = nullptr;
        dropped = true;
        s->queued = false;
        s->wait = WaitKind::None;
        Resume(s);
        ReleaseRoutine(s);
    }
    if (dropped) std::erase(queue_, nullptr);
}

}  // namespace engine
