#pragma once

#include <cstddef>

// Replaces the global operator new and delete of the binary that links AllocationCounter.cpp,
// so that a benchmark can read the heap bytes its code held at most.
namespace allocation {

std::size_t currentBytes();
std::size_t peakBytes();
// Starts a new peak at the current level.
void resetPeak();

}  // namespace allocation
