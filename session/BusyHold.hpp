#pragma once
#include <cstdint>
#include <utility>

#include "platform/Ref.hpp"

class SessionAssistant;

// The board's three turn-taking counters.
enum class Busy : uint8_t { Animate, Matching, Gravity };

// One raised unit of a busy counter, given back when the value goes: at the
// end of its scope, when the routine holding it is stopped, or when the
// component holding it is destroyed. The only way to change the counters, so
// every raise has exactly one lowering on every path.
//
// A hold belongs to the board it was raised for: after SessionAssistant::Reset
// (a new board) or with the session gone, letting it go changes nothing, so the
// old board's pieces dying late cannot drive the new board's counters below zero.
class [[nodiscard]] BusyHold {
public:
    BusyHold() = default;
    // Raises the counter of SessionAssistant::main(); an empty hold without a session.
    // While held, *flag is true (a piece's `move`, a kind's `matching`); the flag
    // must live at least as long as the hold.
    explicit BusyHold(Busy counter, bool* flag = nullptr);
    BusyHold(BusyHold&& other) noexcept
        : session_(std::move(other.session_)),
          flag_(std::exchange(other.flag_, nullptr)),
          generation_(other.generation_),
          counter_(other.counter_) {}
    BusyHold& operator=(BusyHold&& other) noexcept {
        if (this != &other) {
            Lower();
            session_ = std::move(other.session_);
            flag_ = std::exchange(other.flag_, nullptr);
            generation_ = other.generation_;
            counter_ = other.counter_;
        }
        return *this;
    }
    BusyHold(const BusyHold&) = delete;
    BusyHold& operator=(const BusyHold&) = delete;
    ~BusyHold() { Lower(); }

    bool held() const { return static_cast<bool>(session_); }
    // Gives the unit back now; afterwards the hold is empty.
    void Lower();

private:
    engine::Ref<SessionAssistant> session_;
    bool* flag_ = nullptr;
    int generation_ = 0;
    Busy counter_ = Busy::Animate;
};
