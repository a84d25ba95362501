/*
 * Raises and lowers the board's turn counters through holds, each tied by generation to one board.
 */
#include "board/BusyHold.hpp"

void BoardBusy::Reset() {
    counts_->animate = 0;
    counts_->gravity = 0;
    counts_->matching = 0;
    ++counts_->generation;
}

BusyHold::BusyHold(Busy counter, bool* flag) : counter_(counter) {
    BoardBusy* busy = BoardBusy::main();
    if (!busy) return;
    counts_ = busy->counts_;
    generation_ = busy->counts_->generation;
    ++(*busy->counts_)[counter];
    flag_ = flag;
    if (flag_) *flag_ = true;
}

void BusyHold::Lower() {
    if (flag_) *std::exchange(flag_, nullptr) = false;
    std::shared_ptr<BoardBusy::Counts> counts = counts_.lock();
    counts_.reset();
    // A hold raised in generation 1 and lowered after Reset made it 2 subtracts nothing.
    if (counts && counts->generation == generation_) --(*counts)[counter_];
}
