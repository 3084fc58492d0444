#include "FrameRate.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using Clock = FrameRateCounter::Clock;

// A clock the test moves by hand; every reading is counted.
Clock::time_point fakeNow;
int clockReadings = 0;

Clock::time_point readFakeClock() {
    ++clockReadings;
    return fakeNow;
}

void advance(std::chrono::nanoseconds step) {
    fakeNow += step;
}

class FrameRateTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakeNow = Clock::time_point(std::chrono::hours(1));
        clockReadings = 0;
    }

    FrameRateCounter counter{&readFakeClock};
};

TEST_F(FrameRateTest, ShowsZeroUntilAFullSecondHasPassed) {
    EXPECT_EQ(counter.getText(), "0.0 FPS");
    EXPECT_EQ(counter.countFrame(), "0.0 FPS");
    for (int frame = 0; frame < 58; ++frame) {
        advance(std::chrono::milliseconds(17));
        EXPECT_EQ(counter.countFrame(), "0.0 FPS");
    }
    // 986 ms so far; one nanosecond short of the second still counts as short.
    advance(std::chrono::milliseconds(14) - std::chrono::nanoseconds(1));
    EXPECT_EQ(counter.countFrame(), "0.0 FPS");
}

TEST_F(FrameRateTest, AveragesFramesOverTheIntervalWithOneDecimal) {
    struct Case {
        int frames;  // frames in the interval, the first one starting it
        std::chrono::nanoseconds interval;
        const char* expected;
    };
    const Case cases[] = {
        {60, std::chrono::seconds(1), "60.0 FPS"},
        {60, std::chrono::milliseconds(1002), "59.9 FPS"},
        {2, std::chrono::milliseconds(2500), "0.8 FPS"},
        {1000, std::chrono::seconds(1), "1000.0 FPS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        FrameRateCounter fresh(&readFakeClock);
        for (int frame = 1; frame < c.frames; ++frame) {
            fresh.countFrame();
        }
        advance(c.interval);
        EXPECT_EQ(fresh.countFrame(), c.expected);
    }
}

TEST_F(FrameRateTest, CountRestartsWithEachInterval) {
    counter.countFrame();
    advance(std::chrono::seconds(1));
    ASSERT_EQ(counter.countFrame(), "2.0 FPS");

    // The next interval counts only its own frames, and the text holds until it is full.
    for (int frame = 0; frame < 29; ++frame) {
        advance(std::chrono::milliseconds(20));
        EXPECT_EQ(counter.countFrame(), "2.0 FPS");
    }
    advance(std::chrono::milliseconds(420));
    EXPECT_EQ(counter.countFrame(), "30.0 FPS");
}

TEST_F(FrameRateTest, ReadsTheClockOnlyWhenCounting) {
    EXPECT_EQ(clockReadings, 0);  // the first interval starts with the first frame, not before
    counter.countFrame();
    advance(std::chrono::seconds(5));
    counter.countFrame();
    EXPECT_EQ(counter.getText(), "0.4 FPS");  // 2 frames over 5 s, not over the idle time before
}

}  // namespace
