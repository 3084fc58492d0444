#pragma once

#include <chrono>

// A monotonic clock that a parent and the child it starts read alike (CLOCK_MONOTONIC on
// Linux, QueryPerformanceCounter on Windows), in nanoseconds.
inline long long nowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
