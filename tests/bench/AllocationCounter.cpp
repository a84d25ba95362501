/*
 * Replaces the global operator new and delete so that heap requests are tallied on their way to
 * the C allocator. Ordinary forms go through Allocate and over-aligned ones through
 * AllocateAligned; both add to two process-wide atomic totals before asking for memory. Nothing
 * resets the totals, so a caller takes a reading before and after a stretch of code and subtracts.
 */
#include "tests/bench/AllocationCounter.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Static initialisation order does not matter: these are constant-initialised.
std::atomic<uint64_t> gAllocations{0};
std::atomic<uint64_t> gBytes{0};

// Relaxed order is enough because no other data is published through the totals. The size is the
// one the caller asked for, before any rounding, and a request that later fails stays counted.
void Count(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    gBytes.fetch_add(size, std::memory_order_relaxed);
}

void* Allocate(std::size_t size) {
    Count(size);
    // malloc(0) may return null, which the loop would take for exhausted memory.
    if (size == 0) size = 1;
    for (;;) {
        if (void* p = std::malloc(size)) return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        // A handler may free memory and return, so the request is tried again. The loop ends by
        // success, by a handler that throws, or once no handler is installed.
        handler();
    }
}

// Same retry loop as Allocate, with the size rounded up first: 100 bytes at alignment 64 gives 163
// / 64 * 64 = 128. A size of 0 stays 0 after rounding, so one whole alignment unit is requested
// instead.
void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    Count(size);
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (size + align - 1) / align * align;
    for (;;) {
        if (void* p = std::aligned_alloc(align, rounded == 0 ? align : rounded)) return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

}  // namespace

namespace bench {
AllocationCount Allocations() {
    return {gAllocations.load(std::memory_order_relaxed), gBytes.load(std::memory_order_relaxed)};
}
}  // namespace bench

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// Goes through the throwing path so that the new handler still gets its turn; the exception must
// be caught here, since leaving a noexcept function would terminate the program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return AllocateAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return AllocateAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

// Every form ends in free, which accepts memory from both malloc and aligned_alloc, so size and
// alignment can be ignored. Changing the allocator above means changing all of these with it.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
