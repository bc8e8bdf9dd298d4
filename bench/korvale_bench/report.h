// The bench's results and every way of writing them: the table on standard output, CSV, Markdown,
// JSON and an SVG chart (report_table.cpp, report_csv.cpp, report_markdown.cpp, report_json.cpp
// with the reader of its own JSON, report_chart.cpp), beside the intervals, contention marks and
// notes computed here. Portable, no display needed.
#pragma once

#include "stats.h"

#include <cstdio>
#include <string>
#include <vector>

// Where and when the figures were taken: what a reader needs to judge whether two results may be
// compared at all, and what a bug report needs.
struct RunContext {
  std::string utc;          // Start of the run, ISO 8601 in UTC: "2026-12-25T17:02:03Z".
  std::string commandLine;  // As typed, each argument quoted for a POSIX shell where it needs it.
  std::string host;         // Host name.
  std::string kernel;       // uname's sysname, release and version.
  std::string distribution; // PRETTY_NAME of /etc/os-release.
  double loadStart;         // One-minute load average at the start and the end of the run; NaN unknown.
  double loadEnd;
  // Other work on the CPUs this process may use, over the run, in CPUs' worth: their busy time (the
  // hypervisor's steal included) less this process's CPU time; NaN unknown.
  double otherLoad;
  std::string cpuModel;
  std::vector<int> cpusAllowed;    // CPU numbers in the process's affinity mask, ascending.
  std::string cpuMhz;              // Their clock as /proc/cpuinfo gives it: "2400" or "800-3100".
  std::string governor;            // Their cpufreq governor where readable ("performance").
  std::vector<std::string> caches; // "L1d 32K", "L2 1024K", ... of the first allowed CPU.
  double tickMs;                   // The scheduler's tick (the coarse clock's step); NaN unknown.
  std::string renderer;            // GL_RENDERER.
  std::string glVersion;           // GL_VERSION.
  std::string glVendor;            // GL_VENDOR.
  int rendererThreads = 0;         // llvmpipe's rasterizer threads in this process; 0 unknown.
  std::string sdlVersion;          // "2.26.5 (built with 2.26.5)".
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
  int runs = 0;                // Runs of the most measured scenario (a scenario's runs are in its cases).
  int rounds = 0;              // Timed rounds per run.
  int warmupRounds = 0;        // Untimed rounds before them.
  int blockFrames = 0;         // Frames per block.
  double precision = 0.0;      // The half width (a fraction) runs were added for; 0: none added.
  double maxSeconds = 0.0;     // The budget for them.
  bool budgetSpent = false;    // Runs stopped on the budget with intervals still wider than the precision.
  double seconds = 0.0;        // The whole measurement.
  std::string reference;       // --reference: the method every other one is judged against.
  double preemptedShare = 0.0; // The wait share above which a block counted as preempted.
  // The run was stopped before its end ("SIGINT", "SIGTERM", "SIGHUP"): the figures are those of
  // the runs completed by then.
  std::string stoppedBy;
  // For --versus, the other side: its program and what its --version said; the settings of
  // --versus-env. For --compare, the file and when and where it was measured.
  std::string versusProgram, versusVersion;
  std::vector<std::string> versusEnv;
  std::vector<std::string> versusOrder; // The processes in the order run: "this start", "other start", ...
  std::string compareFile, compareMeasured;
  // --versus: the distinct notes its processes left (each already among `warnings`, with how many
  // processes of which side left it), for the summary to count.
  int processNotes = 0;
  std::string summary;               // The one line of notes printed by default; empty for none.
  std::vector<std::string> warnings; // Every note in full (--verbose prints them).
};

// Share of a case's rounds that must be clean (both blocks had their CPUs) for its figures
// to stand on clean rounds alone; with fewer, the case is inconclusive (contention).
constexpr double kLeastCleanShare = 0.5;
// Frames within this share of the tick of one of its multiples are "on the tick": by chance one
// frame in 20; past kOnTickShare of them, where the frames spread over more than a tick, the times
// are the scheduler's rather than the frames'.
constexpr double kOnTickWindow = 0.025;
constexpr double kOnTickShare = 0.2;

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
  // Per block: the share of its threads' runnable time spent waiting for a CPU (NaN unknown), and
  // whether it had its CPUs (that share within --max-wait, or unknown).
  std::vector<double> blockWait;
  std::vector<bool> blockClean;
  // Timed blocks of each run, in order, adding up to blockMs: a run cut short by --seconds or a
  // signal holds fewer blocks than the others.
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
  // Milliseconds per frame: exp of the mean over runs of each run's trimmed mean of its clean
  // blocks' log times, with its interval.
  Interval time;
  double cleanShare;  // Share of its blocks that had their CPUs.
  double onTickShare; // Share of its frames (of a tick or longer) on the scheduler's tick.
  // The reference that draws the same triangles ("vbo" for modes 2-4 and "arrays", "vbo-full" for
  // mode 1; empty for the references themselves and the floor) and this case against it, paired by
  // round and run. NaN where the baseline was not measured.
  std::string baseline;
  Interval toBaseline;
  bool baselineContention = false; // Too few clean rounds against the baseline (or times on the tick).
  double ratioToFloor;             // Median over the same scenario's floor median.
  CaseResult();
};

// Whether the case's frames sat on the scheduler's tick (its onTickShare above kOnTickShare).
bool OnSchedulerTick(const CaseResult &result);

// The baseline's name for a method ("" for none): see CaseResult::baseline.
std::string BaselineOf(const std::string &method);

// a against b of the same scenario, paired by round: per run the trimmed mean of the log ratios of
// the rounds where both blocks were clean, Student's t over the runs. `contention` is set when too
// few rounds were clean (the interval is then taken over every round, for reading only), when
// either case's frames sat on the scheduler's tick or when the rounds' times tie.
Interval CaseRatio(const CaseResult &a, const CaseResult &b, double tickMs, bool &contention);

// Sets each case's time, clean share, share on the tick, baseline with its interval and its ratio
// to the floor of its scenario, from the blocks and frames, where they were measured.
void FillRatios(std::vector<CaseResult> &results, double tickMs);

// One line of a comparison: this side's case against the other side's (or, for --reference, this
// case against the reference of the same run), "slower" meaning this side is slower.
struct ComparisonRow {
  std::string scenario;
  std::string method;
  std::string against; // The method judged against (--reference), or empty: the same on the other side.
  Interval ratio = NoInterval();
  // Whether the row is a verdict on the code: --compare gives none for the floor and the
  // references, which show the machine's state instead.
  bool judged = true;
  Judgement judgement;
  double thisMs = 0.0;  // Milliseconds per frame on each side (or of the method and the reference),
  double otherMs = 0.0; // for the reader.
  // How far the machine moved under --compare in the row's scenario (1 + the largest change, 1 for
  // none): a slower or faster verdict needs its interval beyond it.
  double band = 1.0;
  // Still slower with the interval made simultaneous for every judged row of the comparison, which
  // is what --fail-on-slower fails on.
  bool slowerTogether = false;
};

// Everything a result file holds.
struct ResultsFile {
  RunInfo info;
  std::vector<CaseResult> results;
  std::vector<ComparisonRow> reference;  // --reference: each method against it, per scenario.
  std::vector<ComparisonRow> comparison; // --compare or --versus; empty when the run compared nothing.
};

// --reference: each of `judged` (the methods chosen; empty: every measured one but the floor) against
// the reference, per scenario, in the results' order.
std::vector<ComparisonRow> AgainstReference(const std::vector<CaseResult> &results,
                                            const std::string &reference,
                                            const std::vector<std::string> &judged, double tickMs);

// The notes a run's figures call for, each in full: intervals still wider than the precision (or
// inconclusive) and how many more runs they would need, cases with too few clean blocks, other work
// on the bench's own CPUs, swap interval 0 not granted, a run stopped by a signal. `summary` is one
// line with the advice; empty when there is nothing to say.
void CollectNotes(RunInfo &info, const std::vector<CaseResult> &results,
                  const std::vector<ComparisonRow> &reference, const std::vector<ComparisonRow> &comparison);

// The table: the context in a few lines, one row per case, the reference's and the comparison's
// lines where there are any. `against` names the comparison's other side.
void WriteTable(std::FILE *out, const ResultsFile &file, const std::string &against = "");
// One comparison's rows and their summary; `together` for --compare's and --versus's, whose summary
// also counts the rows slower taken together (what --fail-on-slower fails on).
void WriteComparisonTable(std::FILE *out, const std::vector<ComparisonRow> &rows, const std::string &title,
                          bool together = false);
std::string CsvText(const std::vector<CaseResult> &results);
// The cases, the reference's lines and the comparison as Markdown tables, to paste.
std::string MarkdownText(const ResultsFile &file);
// Milliseconds per frame per method and scenario with their intervals; below, the comparison (each
// ratio in its verdict's colour) or, without one, each method over its baseline.
std::string SvgText(const ResultsFile &file);

// The JSON result file: the context, the notes, every case with its per-block figures, and the
// comparisons where there were any.
std::string JsonText(const ResultsFile &file);
// Reads a file written by JsonText; false with a one-line reason when the text is not JSON, is
// another program's JSON or lacks what a comparison needs.
bool ReadResultsJson(const std::string &text, ResultsFile &file, std::string &error);

// The case of that scenario and method, or null.
const CaseResult *FindCase(const std::vector<CaseResult> &results, const std::string &scenario,
                           const std::string &method);
