// --versus and --versus-env: this korvale-bench and the other side run as alternating processes
// with the same options, each writing its result to a private file, and are compared case by case.
#pragma once

#include "options.h"

#include <string>
#include <vector>

// The options of one child process: the same measurement, one run of one scenario, no runs added,
// its result into jsonPath.
std::vector<std::string> ChildArguments(const BenchOptions &options, const std::string &jsonPath);

// What the versus run reports besides its figures.
struct VersusRequest {
  BenchOptions options;
  std::string commandLine;
  std::string otherVersion; // What the other program's --version said.
};

// Checks that the other side can draw a one-frame scenario, then runs at least RunsOf(options)
// pairs of processes per scenario (more for the scenarios whose intervals are still wider than the
// precision, within the budget), and prints and writes the comparison; the exit status. A stop
// signal ends the process running and returns 128 + its number, after writing what the pairs
// completed by then show (marked partial), or nothing when none was.
int RunVersus(const VersusRequest &request);
