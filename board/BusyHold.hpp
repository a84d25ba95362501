#pragma once
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/SceneInstance.hpp"

// The board's three turn-taking counters.
enum class Busy : uint8_t { Animate, Matching, Gravity };

// The counters and the gates derived from them: whether pieces may swap, match,
// fall, or whether the board is at rest. A value of the board that the play
// holds (SessionAssistant keeps one and forwards its names); `main()` is the one
// the scene's play holds. The counters change only through BusyHold.
class BoardBusy {
public:
    BoardBusy() = default;
    BoardBusy(const BoardBusy&) = delete;
    BoardBusy& operator=(const BoardBusy&) = delete;

    // The play's counters on this thread's scene; null without a play.
    static BoardBusy* main() { return engine::SceneInstance<BoardBusy>::get(); }
    // Only the holder of the value claims and releases it.
    static void Claim(BoardBusy* busy) { engine::SceneInstance<BoardBusy>::Claim(busy); }
    static void Release(const BoardBusy* busy) { engine::SceneInstance<BoardBusy>::Release(busy); }

    int animate() const { return counts_->animate; }
    int matching() const { return counts_->matching; }
    int gravity() const { return counts_->gravity; }

    bool CanIAnimate() const { return gravity() == 0 && matching() == 0; }
    bool CanIMatch() const { return animate() == 0 && gravity() == 0; }
    // Once anything travels, travelling goes on even while swaps or matches run.
    bool CanIGravity() const { return (animate() != 0 || matching() != 0) ? gravity() > 0 : true; }
    bool CanIWait() const { return animate() == 0 && matching() == 0 && gravity() == 0; }

    // A new board: the counters start at zero and holds raised before give nothing back.
    void Reset();

private:
    friend class BusyHold;
    struct Counts {
        int animate = 0;
        int matching = 0;
        int gravity = 0;
        // Each Reset starts a new board; holds raised for an older one give nothing back.
        int generation = 0;
        int& operator[](Busy which) {
            switch (which) {
                case Busy::Animate: return animate;
                case Busy::Matching: return matching;
                case Busy::Gravity: break;
            }
            return gravity;
        }
    };
    // Shared with the holds as a weak link, so a hold outliving the play changes nothing.
    std::shared_ptr<Counts> counts_ = std::make_shared<Counts>();
};

// One raised unit of a busy counter, given back when the value goes: at the
// end of its scope, when the routine holding it is stopped, or when the
// component holding it is destroyed. The only way to change the counters, so
// every raise has exactly one lowering on every path.
//
// A hold belongs to the board it was raised for: after BoardBusy::Reset (a new
// board) or with the play gone, letting it go changes nothing, so the old
// board's pieces dying late cannot drive the new board's counters below zero.
class [[nodiscard]] BusyHold {
public:
    BusyHold() = default;
    // Raises the counter of BoardBusy::main(); an empty hold without a play.
    // While held, *flag is true (a piece's `move`, a kind's `matching`); the flag
    // must live at least as long as the hold.
    explicit BusyHold(Busy counter, bool* flag = nullptr);
    BusyHold(BusyHold&& other) noexcept
        : counts_(std::move(other.counts_)),
          flag_(std::exchange(other.flag_, nullptr)),
          generation_(other.generation_),
          counter_(other.counter_) {}
    BusyHold& operator=(BusyHold&& other) noexcept {
        if (this != &other) {
            Lower();
            counts_ = std::move(other.counts_);
            flag_ = std::exchange(other.flag_, nullptr);
            generation_ = other.generation_;
            counter_ = other.counter_;
        }
        return *this;
    }
    BusyHold(const BusyHold&) = delete;
    BusyHold& operator=(const BusyHold&) = delete;
    ~BusyHold() { Lower(); }

    bool held() const { return !counts_.expired(); }
    // Gives the unit back now; afterwards the hold is empty.
    void Lower();

private:
    std::weak_ptr<BoardBusy::Counts> counts_;
    bool* flag_ = nullptr;
    int generation_ = 0;
    Busy counter_ = Busy::Animate;
};
