/*
 * Checks that a FrameTimer measures seconds since its last start, from a high-resolution counter
 * when one is present and from a millisecond clock otherwise. The first three tests hand the timer
 * fake clocks that read the globals below, so time moves only when a test changes them. Those
 * globals outlive a test, so each test sets what it depends on before constructing its timer. The
 * last test uses the scripted platform's clocks instead.
 */
#include "platform/scripted/scripted.h"
#include "scene/frame_timer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The clocks a timer under test reads; plain globals because ClockSource holds plain functions.
bool counterPresent = true;
std::int64_t counterRate = 0;
std::int64_t counterNow = 0;
DWORD millisecondsNow = 0;

BOOL FakeFrequency(LARGE_INTEGER *frequency) {
  frequency->QuadPart = counterPresent ? counterRate : 0;
  return counterPresent ? TRUE : FALSE;
}
// Writes the count even while reporting failure, so a value left in counterNow by an earlier test
// is there to be picked up by mistake.
BOOL FakeCounter(LARGE_INTEGER *count) {
  count->QuadPart = counterNow;
  return counterPresent ? TRUE : FALSE;
}
DWORD FakeMilliseconds() { return millisecondsNow; }

constexpr ClockSource kFakeClocks = {FakeFrequency, FakeCounter, FakeMilliseconds};

TEST(FrameTimerCounter, MeasuresTicksSinceTheIntervalStart) {
  const std::int64_t rates[] = {1, 1000, 3579545, 10000000, 2400000000};
  for (std::int64_t rate : rates) {
    SCOPED_TRACE(rate);
    counterPresent = true;
    counterRate = rate;
    // Near 5e12 neighbouring floats are 524288 apart, so at rate 1 the three ticks added below
    // would vanish if the counts became floats before being subtracted.
    counterNow = 5000000000000;
    FrameTimer timer(kFakeClocks);
    EXPECT_TRUE(timer.highResolution);
    EXPECT_EQ(timer.frequency, rate);
    EXPECT_EQ(timer.secondsPerTick, static_cast<float>(1.0 / static_cast<double>(rate)));
    EXPECT_EQ(timer.startCount, 5000000000000);
    EXPECT_EQ(timer.Elapsed(), 0.0f);

    counterNow += 3 * rate;
    EXPECT_EQ(timer.Elapsed(), static_cast<float>(3 * rate) * timer.secondsPerTick);
    EXPECT_NEAR(timer.Elapsed(), 3.0f, 1e-5f);
    // Reading does not restart: the interval keeps growing.
    counterNow += rate / 2 + 1;
    // The + 1 matters at rate 1, where rate / 2 is 0 and the counter would not move.
    EXPECT_GT(timer.Elapsed(), 3.0f);

    timer.Restart();
    EXPECT_EQ(timer.startCount, counterNow);
    EXPECT_EQ(timer.Elapsed(), 0.0f);
    counterNow += rate;
    EXPECT_NEAR(timer.Elapsed(), 1.0f, 1e-6f);
  }
}

TEST(FrameTimerMilliseconds, UsedWithoutACounter) {
  counterPresent = false;
  millisecondsNow = 123456;
  FrameTimer timer(kFakeClocks);
  EXPECT_FALSE(timer.highResolution);
  EXPECT_EQ(timer.frequency, 1000);
  EXPECT_EQ(timer.secondsPerTick, 0.001f);
  EXPECT_EQ(static_cast<double>(timer.secondsPerTick), 0.0010000000474974513);
  EXPECT_EQ(timer.startMilliseconds, 123456u);
  EXPECT_EQ(timer.startCount, 0);

  // Two reads in the same millisecond.
  EXPECT_EQ(timer.Elapsed(), 0.0f);
  EXPECT_EQ(timer.Elapsed(), 0.0f);
  millisecondsNow += 250;
  EXPECT_EQ(timer.Elapsed(), 250 * 0.001f);
  millisecondsNow += 1;
  EXPECT_EQ(timer.Elapsed(), 251 * 0.001f);
  timer.Restart();
  EXPECT_EQ(timer.startMilliseconds, 123707u);
  EXPECT_EQ(timer.Elapsed(), 0.0f);
}

TEST(FrameTimerMilliseconds, ElapsedAcrossTheClockWrap) {
  struct Case {
    DWORD start;
    DWORD now;
    std::uint32_t milliseconds;
  };
  const Case cases[] = {{4294967295u, 0u, 1}, {4294967290u, 10u, 16}, {4294967295u, 4294967295u, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.start);
    counterPresent = false;
    millisecondsNow = 0;
    FrameTimer timer(kFakeClocks);
    // The timer was built at 0, so this start can only come from Restart. The difference is modulo
    // 2^32: from 4294967290 to 10 is 6 + 10 = 16 ms.
    millisecondsNow = c.start;
    timer.Restart();
    millisecondsNow = c.now;
    EXPECT_EQ(timer.Elapsed(), static_cast<float>(c.milliseconds) * 0.001f);
  }
}

TEST(FrameTimerPlatform, DefaultConstructionReadsThePlatformClocks) {
  // The global timer was built during static initialisation from the backend's 1 MHz counter.
  EXPECT_TRUE(frameTimer.highResolution);
  EXPECT_EQ(frameTimer.frequency, 1000000);

  scripted::Reset();
  scripted::SetPerformanceFrequency(2000);
  scripted::SetPerformanceCount(70);
  FrameTimer counter;
  EXPECT_TRUE(counter.highResolution);
  EXPECT_EQ(counter.frequency, 2000);
  EXPECT_EQ(counter.startCount, 70);
  scripted::SetPerformanceCount(1070);
  EXPECT_EQ(counter.Elapsed(), 0.5f);

  // Availability counts at construction, so the fallback needs a new timer. From 4294967000 to 4
  // the clock wraps: 296 + 4 = 300 ms.
  scripted::SetPerformanceCounterAvailable(false);
  scripted::SetMilliseconds(4294967000u);
  FrameTimer milliseconds;
  EXPECT_FALSE(milliseconds.highResolution);
  EXPECT_EQ(milliseconds.startMilliseconds, 4294967000u);
  scripted::SetMilliseconds(4u);
  EXPECT_EQ(milliseconds.Elapsed(), 300 * 0.001f);
}

} // namespace
