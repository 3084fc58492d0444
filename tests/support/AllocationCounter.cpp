#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Each block starts with its size, so that a release knows how much it gives back; the
// header's size keeps the fundamental alignment of what follows.
constexpr std::size_t headerSize = alignof(std::max_align_t);

std::atomic<bool> recording{false};
std::atomic<std::size_t> heldBytes{0};
std::atomic<std::size_t> heldAtStart{0};
std::atomic<std::size_t> peakHeld{0};
std::atomic<std::size_t> largest{0};

void raiseTo(std::atomic<std::size_t>& value, std::size_t candidate) {
    std::size_t seen = value.load();
    while (candidate > seen && !value.compare_exchange_weak(seen, candidate)) {
    }
}

void* allocate(std::size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(headerSize + size));
    if (block == nullptr) {
        return nullptr;
    }
    *reinterpret_cast<std::size_t*>(block) = size;
    const std::size_t held = heldBytes += size;
    if (recording) {
        raiseTo(largest, size);
        raiseTo(peakHeld, held);
    }
    return block + headerSize;
}

void release(void* pointer) {
    if (pointer == nullptr) {
        return;
    }
    unsigned char* block = static_cast<unsigned char*>(pointer) - headerSize;
    heldBytes -= *reinterpret_cast<std::size_t*>(block);
    std::free(block);
}

}  // namespace

namespace alloctest {

void startRecording() {
    largest = 0;
    heldAtStart = heldBytes.load();
    peakHeld = heldAtStart.load();
    recording = true;
}

Allocations stopRecording() {
    recording = false;
    return {largest.load(), peakHeld.load() - heldAtStart.load()};
}

}  // namespace alloctest

void* operator new(std::size_t size) {
    if (void* block = allocate(size)) {
        return block;
    }
    throw std::bad_alloc();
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
void operator delete(void* block) noexcept {
    release(block);
}
void operator delete[](void* block) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    release(block);
}
