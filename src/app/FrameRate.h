#pragma once

#include <chrono>
#include <string>

// The frame-rate text of the overlay: frames counted over intervals of at least one second,
// shown as "<frames / seconds> FPS" with one decimal. The clock is injectable so that tests
// need not sleep.
class FrameRateCounter {
public:
    using Clock = std::chrono::steady_clock;
    using ReadClock = Clock::time_point (*)();

    explicit FrameRateCounter(ReadClock readClock = &readSteadyClock);

    // Counts one frame and returns the text to show. The first call starts the first interval;
    // the text stays "0.0 FPS" until a frame finds a full second gone, which then shows the
    // average over the interval (that frame included) and starts the next one.
    const std::string& countFrame();
    const std::string& getText() const { return fpsText; }

    static Clock::time_point readSteadyClock() { return Clock::now(); }

private:
    ReadClock readClock;
    bool started = false;
    std::string fpsText = "0.0 FPS";
    int fpsFrameCount = 0;
    Clock::time_point fpsStartTime;
};
