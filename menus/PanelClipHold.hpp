#pragma once
#include <utility>

class PanelClipHold;

// The number of panel clips now running. Anyone may read it as an int; only a
// PanelClipHold changes it, so a clip that is cut short (its panel hidden or
// destroyed, its routine gone) cannot leave it raised and lock every page
// switch and level button for the rest of the run.
class PanelClipCount {
public:
    operator int() const { return value_; }
    int value() const { return value_; }

private:
    friend class PanelClipHold;
    int value_ = 0;
    // Bumped by each new scene; holds from an older scene give nothing back.
    int generation_ = 0;
};

// One running clip in a PanelClipCount, given back when the value goes or is
// released. Empty when default-constructed or moved from.
class [[nodiscard]] PanelClipHold {
public:
    PanelClipHold() = default;
    explicit PanelClipHold(PanelClipCount& count) : count_(&count), generation_(count.generation_) { ++count.value_; }
    PanelClipHold(PanelClipHold&& other) noexcept
        : count_(std::exchange(other.count_, nullptr)), generation_(other.generation_) {}
    PanelClipHold& operator=(PanelClipHold&& other) noexcept {
        if (this != &other) {
            Release();
            count_ = std::exchange(other.count_, nullptr);
            generation_ = other.generation_;
        }
        return *this;
    }
    PanelClipHold(const PanelClipHold&) = delete;
    PanelClipHold& operator=(const PanelClipHold&) = delete;
    ~PanelClipHold() { Release(); }

    bool held() const { return count_ != nullptr; }
    void Release() {
        PanelClipCount* count = std::exchange(count_, nullptr);
        if (count && count->generation_ == generation_) --count->value_;
    }

    // For the scene's static reset: the count starts again from 0.
    static void ResetCount(PanelClipCount& count) {
        count.value_ = 0;
        ++count.generation_;
    }

private:
    PanelClipCount* count_ = nullptr;
    int generation_ = 0;
};
