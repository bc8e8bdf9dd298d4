// The bench's results and every way of writing them: the table on standard output, CSV, JSON and
// an SVG chart (report_table.cpp, report_csv.cpp, report_json.cpp with the reader of its own JSON,
// report_chart.cpp), beside the ratios and warnings computed here. Portable, no display needed.
#pragma once

#include "stats.h"

#include <cstdio>
#include <string>
#include <vector>

// Where and when the figures were taken: what a reader needs to judge whether two results may be
// compared at all.
struct RunContext {
  std::string utc;    // Start of the run, ISO 8601 in UTC: "2026-12-25T17:02:03Z".
  std::string host;   // Host name.
  std::string kernel; // uname's sysname, release and version.
  double loadStart;   // One-minute load average at the start and the end of the run; NaN unknown.
  double loadEnd;
  std::string cpuModel;
  std::vector<int> cpusAllowed; // CPU numbers in the process's affinity mask, ascending.
  std::string renderer;         // GL_RENDERER.
  std::string glVersion;        // GL_VERSION.
  std::string commit;
  std::string buildType;
  int width = 0; // The window, in pixels.
  int height = 0;
  std::string driver;  // SDL's video driver: "offscreen" or "x11".
  std::string threads; // LP_NUM_THREADS; empty when unset.
  RunContext();
};

// How the figures were taken, besides the context.
struct RunInfo {
  RunContext context;
  std::string benchVersion;
  int redBits = 0, greenBits = 0, blueBits = 0, alphaBits = 0, depthBits = 0;
  bool doubleBuffered = false;
  bool swapIntervalGranted = false;
  bool heapPolicy = true;
  int runs = 0;                      // Repetitions of the whole schedule.
  int rounds = 0;                    // Timed rounds per scenario and run.
  int warmupRounds = 0;              // Untimed rounds before them.
  int blockFrames = 0;               // Frames per block.
  std::vector<std::string> warnings; // Also printed on standard error, one line each.
};

// One scenario and method over all runs. Times in milliseconds unless named otherwise; a NaN stands
// for "not measured" and is written as null (JSON) or left empty (CSV).
struct CaseResult {
  std::string scenario;
  std::string method;          // "1".."4", "arrays", "vbo", "vbo-full", or "0" for the floor.
  Summary frame;               // All timed frames of all runs.
  std::vector<double> frameMs; // Every timed frame, in the order drawn.
  // One figure per timed block (the mean of its frames), in round order over all runs; the same
  // scenario's methods have equally many, block i of each taken in the same round.
  std::vector<double> blockMs;
  // Timed blocks of each run, in order, adding up to blockMs: the intervals resample runs, then
  // blocks within them, and a run cut short by --seconds holds fewer blocks than the others.
  std::vector<int> runBlocks;
  std::vector<double> runMedians; // Median frame time of each run.
  double medianSpreadPct = 0.0;
  double composeMs = 0.0; // Medians of the three parts of a frame.
  double finishMs = 0.0;
  double swapMs = 0.0;
  long trianglesPerFrame = 0;
  double trianglesPerSecond = 0.0; // At the median frame time.
  double spanRefreshUs;            // Median cost of one refresh at the scenario's poses.
  int spanRefreshes = 0;           // Refreshes during the timed frames, summed over all runs.
  // The reference that draws the same triangles ("vbo" for modes 2-4 and "arrays", "vbo-full" for
  // mode 1; empty for the references themselves and the floor) and this case against it, paired by
  // round. NaN where the baseline was not measured.
  std::string baseline;
  RatioInterval toBaseline;
  double ratioToFloor; // Median over the same scenario's floor median.
  CaseResult();
};

// The baseline's name for a method ("" for none): see CaseResult::baseline.
std::string BaselineOf(const std::string &method);

// Sets each case's baseline, its interval against it (paired by round, the runs resampled as
// such) and its ratio to the floor of its scenario, from the blocks, where they were measured.
void FillRatios(std::vector<CaseResult> &results);

// This run against another result, one row per case present in both: this side's time over the
// other side's, so that "slower" means this side is slower.
struct ComparisonRow {
  std::string scenario;
  std::string method;
  double ratio = 1.0;
  double low = 1.0;
  double high = 1.0;
  Verdict verdict = Verdict::Same;
  double thisMedian = 0.0; // Absolute medians (ms) beside the ratio, for the reader.
  double otherMedian = 0.0;
};

// The warnings a run's figures call for: a case whose interval against its baseline is wider than
// +-5 %, a load average above the CPUs the process may use (at the start or the end), swap
// interval 0 not granted. One line each, without the program's name.
std::vector<std::string> CollectWarnings(const RunInfo &info, const std::vector<CaseResult> &results);

void WriteTable(std::FILE *out, const RunInfo &info, const std::vector<CaseResult> &results);
std::string CsvText(const std::vector<CaseResult> &results);
// Median per method grouped by scenario, with each method's interval against its baseline.
std::string SvgText(const RunInfo &info, const std::vector<CaseResult> &results);

// Everything a result file holds.
struct ResultsFile {
  RunInfo info;
  std::vector<CaseResult> results;
  std::vector<ComparisonRow> comparison; // Empty when the run compared nothing.
};

// The JSON result file: the context, the warnings, every case with its per-block figures, and the
// comparison where there was one.
std::string JsonText(const ResultsFile &file);
// Reads a file written by JsonText; false with a one-line reason when the text is not JSON, is
// another program's JSON or lacks what a comparison needs.
bool ReadResultsJson(const std::string &text, ResultsFile &file, std::string &error);

// The case of that scenario and method, or null.
const CaseResult *FindCase(const std::vector<CaseResult> &results, const std::string &scenario,
                           const std::string &method);

// The whole file as bytes; false when it cannot be opened or read.
bool ReadTextFile(const std::string &path, std::string &text);
