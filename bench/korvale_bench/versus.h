// --versus and --versus-env: this korvale-bench and the other side run as alternating processes
// with the same options, each writing its result to a private file, and are compared case by case.
#pragma once

#include "options.h"

#include <string>
#include <vector>

// The options of one child process: the same measurement, one run, its result into jsonPath.
std::vector<std::string> ChildArguments(const BenchOptions &options, const std::string &jsonPath);

// Runs options.runs pairs of processes and prints and writes the comparison; the exit status.
int RunVersus(const BenchOptions &options);
