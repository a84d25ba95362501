#pragma once
#include "platform/Ref.hpp"

class SlotForChip;

// One side of the chip–cell pair. Anyone may read it; only SlotForChip writes
// it, and it always writes both sides together, so a chip's cell and a cell's
// chip never disagree.
template <class T>
class CellLink {
public:
    T* get() const { return ref_.get(); }
    T* operator->() const { return ref_.operator->(); }
    T& operator*() const { return *ref_; }
    explicit operator bool() const { return static_cast<bool>(ref_); }
    friend bool operator==(const CellLink& a, const T* b) { return a.get() == b; }

private:
    friend class SlotForChip;
    void Set(T* target) { ref_ = target; }
    engine::Ref<T> ref_;
};
