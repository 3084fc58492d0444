/*
 * Averages the frame rate over successive intervals, taking the time only from the injected clock
 * function.
 */
#include "FrameRate.h"

#include <iomanip>
#include <sstream>

FrameRateCounter::FrameRateCounter(ReadClock readClock) : readClock(readClock) {}

const std::string& FrameRateCounter::countFrame() {
    if (!started) {
        started = true;
        fpsStartTime = readClock();
    }
    ++fpsFrameCount;
    std::chrono::nanoseconds elapsedTicks = readClock() - fpsStartTime;
    double elapsed = static_cast<double>(elapsedTicks.count()) * 1e-9;
    // 90 frames in 1.5 seconds give "60.0 FPS"; before a full second has passed, the previous text
    // stands.
    if (elapsed >= 1.0) {
        std::ostringstream stream;
        stream << std::fixed << std::setprecision(1) << fpsFrameCount / elapsed << " FPS";
        fpsText = stream.str();
        fpsFrameCount = 0;
        // A fresh reading keeps the formatting time above out of the next interval.
        fpsStartTime = readClock();
    }
    return fpsText;
}
