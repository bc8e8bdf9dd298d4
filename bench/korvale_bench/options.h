// The command line of korvale-bench, parsed in the GNU manner: portable, no display needed.
#pragma once

#include <string>
#include <vector>

struct BenchOptions {
  int width = 800; // The viewer's default window.
  int height = 600;
  int frames = 60;                    // Timed frames per case and run, at most.
  double seconds = 0.15;              // Timed seconds per case and run, at most; 0 for no limit.
  int warmup = 3;                     // Frames drawn before each case's timing, not counted.
  int runs = 3;                       // Repetitions, each with the methods in a rotated order.
  std::vector<std::string> methods;   // Empty: all. The floor ("0") is always measured.
  std::vector<std::string> scenarios; // Empty: all.
  bool window = false;                // A real X window instead of SDL's offscreen driver.
  bool heapPolicy = true;             // --heap=off: the C library's default heap policy, for comparison.
  std::string jsonPath;
  std::string csvPath;
  std::string svgPath;
  std::string comparePath;
};

enum class ParseOutcome { Run, Help, Version, Error };

// Fills options from argv (argv[0] is the program). Long options take "--name=value" or
// "--name value" and may be shortened to any unambiguous prefix; short ones "-n 5" or "-n5".
// On Error, error says what was wrong.
ParseOutcome ParseOptions(int argc, const char *const *argv, BenchOptions &options, std::string &error);

std::string HelpText(const char *program);
