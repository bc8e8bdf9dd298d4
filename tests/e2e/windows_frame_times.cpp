// Frame times of the four drawing modes at the start pose: korvale under Linux and korvale.exe
// under Wine, each on its own private Xvfb, in alternating rounds (Linux first in even rounds,
// Windows first in odd ones), read from the overlay's frame rate. A benchmark: it reports figures
// and asserts nothing. Needs a Wine prefix in WINEPREFIX (tools/wine-prefix).
// Usage: windows_frame_times [ROUNDS [SAMPLES_PER_MODE]]
#include "harness.h"
#include "screen_text.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using e2e::FontSheet;
using e2e::Image;
using e2e::Program;
using e2e::ProgramOptions;
using e2e::ReadText;
using e2e::Rect;
using e2e::XServer;

const char *const kSettings = "width=1024\nheight=768\nfullscreen=n\n";

double Median(std::vector<double> values) {
  if (values.empty())
    return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Milliseconds per frame of modes 1 to 4, the median of the samples read; empty on failure.
std::map<int, double> Measure(bool windows, int samples) {
  std::map<int, double> result;
  XServer server("1280x1024x24");
  if (!server.Ok())
    return result;
  ProgramOptions options;
  options.initText = kSettings;
  if (windows)
    options.command = {KORVALE_WINE_RUN, KORVALE_WINDOWS_EXE};
  std::optional<Program> program(std::in_place, server, options);
  std::optional<e2e::WindowInfo> window = server.WaitForWindow("Korvale", 60);
  FontSheet font(program->Directory() + "/data/font.bmp");
  if (window && font.Ok()) {
    const Rect client = window->geometry;
    for (int mode = 1; mode <= 4; ++mode) {
      server.PressKey(std::to_string(mode));
      const bool shown = e2e::WaitUntil(
          [&] {
            return ReadText(server.Screenshot(), font, client, 6, 0, 46).Trimmed() ==
                   e2e::kModeCaptions[mode];
          },
          30);
      if (!shown)
        break;
      std::this_thread::sleep_for(std::chrono::seconds(1));
      std::vector<double> times;
      for (int i = 0; i < samples; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const Image screen = server.Screenshot();
        // Only a frame of the start pose counts: the culled modes' triangle count on the overlay
        // tells (mode 1 always draws the whole mesh). Spans of another pose once gave 0 here.
        const std::string triangles = ReadText(screen, font, client, 20, 1, 8).Trimmed();
        if (triangles != (mode == 1 ? "131072." : "12252.")) {
          std::fprintf(stderr, "%s mode %d: %s triangles, not the start pose\n", windows ? "Wine" : "Linux",
                       mode, triangles.c_str());
          continue;
        }
        const std::string rate = ReadText(screen, font, client, 0, 0, 5).Trimmed();
        char *end = nullptr;
        const double fps = std::strtod(rate.c_str(), &end);
        if (*end == '\0' && fps > 0)
          times.push_back(1000.0 / fps);
      }
      if (times.empty())
        break;
      result[mode] = Median(times);
    }
  }
  server.KeyDown("Escape");
  program->WaitForExit(30);
  server.KeyUp("Escape");
  program.reset();
  if (windows)
    static_cast<void>(
        std::system("/usr/lib/wine/wineserver64 -k >/dev/null 2>&1; /usr/lib/wine/wineserver64 -w"));
  return result;
}

} // namespace

int main(int argc, char **argv) {
  if (std::getenv("WINEPREFIX") == nullptr) {
    std::fprintf(stderr, "windows_frame_times: set WINEPREFIX to a prefix made by tools/wine-prefix\n");
    return 2;
  }
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 4;
  const int samples = argc > 2 ? std::atoi(argv[2]) : 8;
  std::map<int, std::vector<double>> linuxTimes, windowsTimes, ratios;
  for (int round = 0; round < rounds; ++round) {
    std::map<int, double> onLinux, windows;
    if (round % 2 == 0) {
      onLinux = Measure(false, samples);
      windows = Measure(true, samples);
    } else {
      windows = Measure(true, samples);
      onLinux = Measure(false, samples);
    }
    for (int mode = 1; mode <= 4; ++mode) {
      if (!onLinux.count(mode) || !windows.count(mode) || onLinux[mode] <= 0 || windows[mode] <= 0) {
        std::printf("round %d mode %d: no figure\n", round, mode);
        continue;
      }
      std::printf("round %d mode %d: Linux %.1f ms, Wine %.1f ms\n", round, mode, onLinux[mode],
                  windows[mode]);
      std::fflush(stdout);
      linuxTimes[mode].push_back(onLinux[mode]);
      windowsTimes[mode].push_back(windows[mode]);
      ratios[mode].push_back(windows[mode] / onLinux[mode]);
    }
  }
  std::printf("\nmode  Linux ms (median)  Wine ms (median)  Wine/Linux median  (min..max over rounds)\n");
  for (int mode = 1; mode <= 4; ++mode) {
    if (ratios[mode].empty())
      continue;
    const auto [low, high] = std::minmax_element(ratios[mode].begin(), ratios[mode].end());
    std::printf("%4d  %17.1f  %16.1f  %17.2f  (%.2f..%.2f)\n", mode, Median(linuxTimes[mode]),
                Median(windowsTimes[mode]), Median(ratios[mode]), *low, *high);
  }
  return 0;
}
