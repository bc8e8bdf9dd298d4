// The bench's results and every way of writing them: the table on standard output, CSV, JSON, an SVG
// chart, and the comparison with an earlier JSON result. Portable, no display needed.
#pragma once

#include "stats.h"

#include <cstdio>
#include <string>
#include <vector>

// Where and how the figures were taken.
struct RunInfo {
  std::string renderer;
  std::string version; // GL_VERSION.
  std::string benchVersion;
  std::string driver; // SDL's video driver: "offscreen" or "x11".
  int redBits = 0, greenBits = 0, blueBits = 0, alphaBits = 0, depthBits = 0;
  bool doubleBuffered = false;
  int width = 0;
  int height = 0;
  std::string threads; // LP_NUM_THREADS; empty when unset.
  int cpus = 0;        // CPUs this process may run on (its affinity).
  std::string cpuModel;
  std::string commit;
  std::string buildType;
  bool swapIntervalGranted = false;
  bool heapPolicy = true;
  int runs = 0;
  int warmup = 0;
  int frames = 0;
  double seconds = 0.0;
};

// One scenario and method over all runs. Times in milliseconds unless named otherwise; a NaN stands
// for "not measured" and is written as null (JSON) or left empty (CSV).
struct CaseResult {
  std::string scenario;
  std::string method; // "1".."4", "arrays", "vbo", or "0" for the floor.
  Summary frame;      // All timed frames of all runs.
  std::vector<double> runMedians;
  double medianSpreadPct = 0.0;
  double uncertainty = 0.0; // Relative standard uncertainty of the median (MedianUncertainty).
  double composeMs = 0.0;   // Medians of the three parts of a frame.
  double finishMs = 0.0;
  double swapMs = 0.0;
  long trianglesPerFrame = 0;
  double trianglesPerSecond = 0.0; // At the median frame time.
  double spanRefreshUs;            // Median cost of one refresh at the scenario's poses.
  int spanRefreshes = 0;           // Refreshes during the timed frames of the last run.
  double ratioToArrays;            // Median over the same scenario's reference / floor median.
  double ratioToVbo;
  double ratioToFloor;
  CaseResult();
};

// Sets each case's ratios to the references and the floor of its scenario, where they were measured.
void FillRatios(std::vector<CaseResult> &results);

void WriteTable(std::FILE *out, const RunInfo &info, const std::vector<CaseResult> &results);
std::string CsvText(const std::vector<CaseResult> &results);
std::string JsonText(const RunInfo &info, const std::vector<CaseResult> &results);
// Median per method grouped by scenario, whiskers from p5 to p95, a tick at p99, the floor a line.
std::string SvgText(const RunInfo &info, const std::vector<CaseResult> &results);

// Reads the results of a JSON text written by JsonText (scenario, method, median, uncertainty).
bool ReadResultsJson(const std::string &text, std::vector<CaseResult> &results, std::string &error);

struct CompareRow {
  std::string scenario;
  std::string method;
  double oldMedian = 0.0;
  double newMedian = 0.0;
  Comparison comparison;
};
// The cases present in both, in the order of the new results.
std::vector<CompareRow> CompareResults(const std::vector<CaseResult> &older,
                                       const std::vector<CaseResult> &newer);
void WriteCompareTable(std::FILE *out, const std::vector<CompareRow> &rows);
