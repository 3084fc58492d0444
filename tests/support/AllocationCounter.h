#pragma once

#include <cstddef>

// Replaces the global operator new and delete of the binary that links AllocationCounter.cpp,
// so that a benchmark or a test can read the heap bytes its code held at most and the largest
// single request it made. Allocations made with malloc (those of C libraries such as Mesa) are
// not seen.
namespace allocation {

std::size_t currentBytes();
std::size_t peakBytes();
// The largest request since the last resetPeak.
std::size_t largestRequest();
// Starts a new peak at the current level, and a new largest request.
void resetPeak();

// From now on requests larger than size fail: operator new aborts, the nothrow forms return
// null, as they would with the memory gone. 0 lets every request through again.
void failRequestsAbove(std::size_t size);

struct Allocations {
    std::size_t largestRequest = 0;
    std::size_t peakBytes = 0;  // beyond what was held before
};

// What call allocates.
template <typename Call>
Allocations record(Call&& call) {
    const std::size_t base = currentBytes();
    resetPeak();
    call();
    return {largestRequest(), peakBytes() - base};
}

}  // namespace allocation
