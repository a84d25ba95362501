#pragma once
#include <cstdint>

// Heap allocations made through operator new in the benchmark binary, which
// replaces the global operators (AllocationCounter.cpp) with counting ones.
namespace bench {

struct AllocationCount {
    uint64_t allocations = 0;
    uint64_t bytes = 0;

    friend AllocationCount operator-(const AllocationCount& a, const AllocationCount& b) {
        return {a.allocations - b.allocations, a.bytes - b.bytes};
    }
};

// Totals since the program started.
AllocationCount Allocations();

}  // namespace bench
