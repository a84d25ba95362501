#pragma once
#include <coroutine>
#include <exception>
#include <utility>

// A script's routine: a C++20 coroutine that its driver resumes between frames. It acts as a
// player does, after one frame has ended and before the next begins: what it presses goes into
// the next frame, and what it reads is the game as the last frame left it. The engine's
// routines resume in the middle of a frame (its routine phase), among the game's own, so the
// script is not one of them. `co_await ScriptRoutine::NextFrame()` lets one frame run;
// `co_await Child()` runs another such routine to its end.
class [[nodiscard]] ScriptRoutine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        std::coroutine_handle<> awaiting;              // the routine waiting for this one to end
        std::coroutine_handle<>* resumePoint = nullptr;  // the routine that waits for a frame, kept by the outermost
        std::coroutine_handle<> waiting;                 // that, in the outermost routine
        std::exception_ptr failure;

        ScriptRoutine get_return_object() { return ScriptRoutine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct Ending {
            bool await_ready() const noexcept { return false; }
            std::coroutine_handle<> await_suspend(Handle h) noexcept {
                promise_type& p = h.promise();
                if (!p.awaiting) return std::noop_coroutine();
                *p.resumePoint = p.awaiting;
                return p.awaiting;
            }
            void await_resume() const noexcept {}
        };
        Ending final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { failure = std::current_exception(); }
    };

    struct FrameWait {
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<>) const noexcept {}
        void await_resume() const noexcept {}
    };
    static FrameWait NextFrame() { return {}; }

    ScriptRoutine(ScriptRoutine&& other) noexcept : frame_(std::exchange(other.frame_, {})) {}
    ScriptRoutine& operator=(ScriptRoutine&& other) noexcept {
        if (this != &other) {
            if (frame_) frame_.destroy();
            frame_ = std::exchange(other.frame_, {});
        }
        return *this;
    }
    ScriptRoutine(const ScriptRoutine&) = delete;
    ~ScriptRoutine() {
        if (frame_) frame_.destroy();
    }

    // Awaited by another script routine: runs at once, and the awaiting one goes on when it ends.
    bool await_ready() const noexcept { return !frame_ || frame_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept {
        promise_type& p = frame_.promise();
        p.awaiting = parent;
        p.resumePoint = parent.promise().resumePoint;
        *p.resumePoint = frame_;
        return frame_;
    }
    void await_resume() const {
        if (frame_ && frame_.promise().failure) std::rethrow_exception(frame_.promise().failure);
    }

    // For the driver: the routine from the top, until it waits for a frame or ends.
    // True while it waits for a frame. What escapes it is raised here.
    bool Resume() {
        if (!frame_ || frame_.done()) return false;
        promise_type& p = frame_.promise();
        if (!p.resumePoint) {
            p.waiting = frame_;
            p.resumePoint = &p.waiting;
        }
        p.waiting.resume();
        if (!frame_.done()) return true;
        if (frame_.promise().failure) std::rethrow_exception(std::exchange(frame_.promise().failure, nullptr));
        return false;
    }
    bool done() const { return !frame_ || frame_.done(); }

private:
    explicit ScriptRoutine(Handle frame) : frame_(frame) {}
    Handle frame_;
};
