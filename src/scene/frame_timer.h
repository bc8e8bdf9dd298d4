// Frame durations in seconds, from the performance counter or, without one, the millisecond clock.
#pragma once

#include "platform/winapi.h"

#include <cstdint>

// Where the timer reads its clocks; the default is the platform's.
struct ClockSource {
  BOOL (*queryFrequency)(LARGE_INTEGER *frequency);
  BOOL (*queryCounter)(LARGE_INTEGER *count);
  DWORD (*milliseconds)();
};

class FrameTimer {
public:
  FrameTimer();
  explicit FrameTimer(const ClockSource &clocks);

  // Seconds since construction or the last Restart; does not restart.
  float Elapsed();
  void Restart();

  std::int64_t frequency;          // Ticks per second; 1000 with the millisecond clock.
  float secondsPerTick;            // 1 / frequency.
  std::uint32_t startMilliseconds; // Millisecond clock at the interval's start (millisecond clock only).
  bool highResolution;             // The performance counter is used.
  std::int64_t startCount;         // Counter at the interval's start (counter only).

private:
  ClockSource clocks_;
};

// Constructed before WinMain runs; lives through every window rebuild.
extern FrameTimer frameTimer;
