#include "scene/frame_timer.h"

namespace {

// Function addresses are constants, so the global timer below can use this during static
// initialisation.
constexpr ClockSource kPlatformClocks = {QueryPerformanceFrequency, QueryPerformanceCounter, timeGetTime};

} // namespace

FrameTimer frameTimer;

FrameTimer::FrameTimer() : FrameTimer(kPlatformClocks) {}

FrameTimer::FrameTimer(const ClockSource &clocks)
    : frequency(0), secondsPerTick(0.0f), startMilliseconds(0), highResolution(false), startCount(0),
      clocks_(clocks) {
  LARGE_INTEGER rate = {};
  bool counterPresent = clocks_.queryFrequency(&rate) != FALSE;
  frequency = rate.QuadPart;
  if (!counterPresent) {
    highResolution = false;
    startMilliseconds = clocks_.milliseconds();
    frequency = 1000;
    secondsPerTick = 0.001f;
  } else {
    LARGE_INTEGER now = {};
    clocks_.queryCounter(&now);
    startCount = now.QuadPart;
    highResolution = true;
    secondsPerTick = static_cast<float>(1.0 / static_cast<double>(frequency));
  }
}

float FrameTimer::Elapsed() {
  if (highResolution) {
    LARGE_INTEGER now = {};
    clocks_.queryCounter(&now);
    return static_cast<float>(now.QuadPart - startCount) * secondsPerTick;
  }
  // Unsigned 32-bit difference: right across the wrap of the clock after about 49.7 days.
  std::uint32_t passed = clocks_.milliseconds() - startMilliseconds;
  return static_cast<float>(passed) * secondsPerTick;
}

void FrameTimer::Restart() {
  if (highResolution) {
    LARGE_INTEGER now = {};
    clocks_.queryCounter(&now);
    startCount = now.QuadPart;
  } else {
    startMilliseconds = clocks_.milliseconds();
  }
}
