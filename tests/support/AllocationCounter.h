#pragma once

#include <cstddef>

// Linked into a test binary, AllocationCounter.cpp replaces the global allocation functions so
// that a test can see what a call allocates through new: the largest single request, and the
// most bytes held at once beyond what was held when the recording started. Allocations made
// with malloc (those of C libraries such as Mesa) are not seen.
namespace alloctest {

struct Allocations {
    std::size_t largestRequest = 0;
    std::size_t peakBytes = 0;
};

void startRecording();
Allocations stopRecording();

// Runs call with the recording on.
template <typename Call>
Allocations record(Call&& call) {
    startRecording();
    call();
    return stopRecording();
}

}  // namespace alloctest
