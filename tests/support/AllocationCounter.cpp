/*
 * Routes the global new and delete forms through allocate and release, which share the atomic
 * counters below. allocate writes each request's size just before the memory it hands out, and
 * release steps back to read it and lower the current total. The functions in the allocation
 * namespace read, reset or limit those counters.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Each block carries its size in front, since unsized deletes (delete[] of a unique_ptr) do
// not pass it. 16 bytes keep the default new alignment.
constexpr std::size_t headerSize = 16;

std::atomic<std::size_t> current{0};
std::atomic<std::size_t> peak{0};
std::atomic<std::size_t> largest{0};
std::atomic<std::size_t> failAbove{0};

// A failed exchange reloads seen, so the loop ends once another thread has stored a value at least
// as large.
void raiseTo(std::atomic<std::size_t>& value, std::size_t candidate) {
    std::size_t seen = value.load(std::memory_order_relaxed);
    while (candidate > seen &&
           !value.compare_exchange_weak(seen, candidate, std::memory_order_relaxed)) {
    }
}

void* allocate(std::size_t size) {
    const std::size_t limit = failAbove.load(std::memory_order_relaxed);
    // A limit of 64 lets 64 bytes through and refuses 65, before any counter changes.
    if (limit != 0 && size > limit) {
        return nullptr;
    }
    void* block = std::malloc(size + headerSize);
    if (block == nullptr) {
        return nullptr;
    }
    *static_cast<std::size_t*>(block) = size;
    // fetch_add returns the old total, so size is added again: 100 held plus 40 gives a level of
    // 140.
    raiseTo(peak, current.fetch_add(size, std::memory_order_relaxed) + size);
    raiseTo(largest, size);
    return static_cast<char*>(block) + headerSize;
}

void release(void* pointer) {
    if (pointer == nullptr) {
        return;
    }
    void* block = static_cast<char*>(pointer) - headerSize;
    current.fetch_sub(*static_cast<std::size_t*>(block), std::memory_order_relaxed);
    std::free(block);
}

}  // namespace

namespace allocation {

std::size_t currentBytes() {
    return current.load(std::memory_order_relaxed);
}

std::size_t peakBytes() {
    return peak.load(std::memory_order_relaxed);
}

std::size_t largestRequest() {
    return largest.load(std::memory_order_relaxed);
}

void resetPeak() {
    // Starts from the bytes still held, not zero, because record subtracts its base from the peak.
    peak.store(current.load(std::memory_order_relaxed), std::memory_order_relaxed);
    largest.store(0, std::memory_order_relaxed);
}

void failRequestsAbove(std::size_t size) {
    failAbove.store(size, std::memory_order_relaxed);
}

}  // namespace allocation

void* operator new(std::size_t size) {
    void* pointer = allocate(size);
    if (pointer == nullptr) {
        // No std::bad_alloc is thrown, so a caller's catch block never runs.
        std::abort();
    }
    return pointer;
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void operator delete(void* pointer) noexcept {
    release(pointer);
}
void operator delete[](void* pointer) noexcept {
    release(pointer);
}
// The size argument goes unused, as release reads the stored one.
void operator delete(void* pointer, std::size_t) noexcept {
    release(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
    release(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept {
    release(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept {
    release(pointer);
}
