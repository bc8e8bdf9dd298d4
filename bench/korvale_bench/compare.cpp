/*
 * Turns two sets of case results into rows of ratio, interval and verdict, then prints the rows
 * and derives an exit status from them. For a saved file the contexts are checked first, and each
 * case is then divided by a reference measured in its own run, so that a machine that was slower
 * overall that day largely cancels out. Processes run side by side need no such reference and are
 * paired on their medians instead. Both ways fill the same row type, so the table and the exit
 * status work alike for either.
 */
#include "compare.h"

#include "options.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// A case's blocks over the same rounds' blocks of the reference; the case's own blocks where the
// reference was not measured.
std::vector<double> OverReference(const CaseResult &result, const CaseResult *reference) {
  if (reference == nullptr)
    return result.blockMs;
  // Kept in place, NaN for a block without a usable reference, so that the runs still split evenly.
  std::vector<double> ratios(std::min(result.blockMs.size(), reference->blockMs.size()));
  // Block i is divided by block i of the reference, so a slowdown that hits both in one round
  // cancels: 6.0 ms over 4.0 ms gives 1.5. A reference of 0 or NaN fails the > 0 test and yields
  // NaN rather than a division by zero. The shorter side sets the length, so 12 blocks against 10
  // give 10 ratios.
  for (std::size_t i = 0; i < ratios.size(); ++i)
    ratios[i] = reference->blockMs[i] > 0.0 ? result.blockMs[i] / reference->blockMs[i] : kNone;
  return ratios;
}

std::string Size(const RunContext &c) { return std::to_string(c.width) + "x" + std::to_string(c.height); }

std::string Threads(const std::string &threads) { return threads.empty() ? "unset" : threads; }

// NaN and infinity become a dash, so a missing figure can't be read as a number. The format must
// take exactly one double; text beyond 63 characters is cut.
std::string Cell(double value, const char *format) {
  if (!std::isfinite(value))
    return "-";
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

} // namespace

std::vector<std::string> ContextDifferences(const RunContext &thisRun, const RunContext &other) {
  std::vector<std::string> differences;
  if (thisRun.width != other.width || thisRun.height != other.height)
    differences.push_back("window " + Size(thisRun) + " against " + Size(other));
  if (thisRun.renderer != other.renderer)
    differences.push_back("renderer '" + thisRun.renderer + "' against '" + other.renderer + "'");
  // Compared as plain text, with an empty string printed as "unset": a run without the variable
  // against one with 4 reads "LP_NUM_THREADS unset against 4".
  if (thisRun.threads != other.threads)
    differences.push_back("LP_NUM_THREADS " + Threads(thisRun.threads) + " against " +
                          Threads(other.threads));
  return differences;
}

bool CheckComparable(const RunContext &thisRun, const RunContext &other, bool force,
                     std::vector<std::string> &differences, std::string &error) {
  // Filled before force is looked at, so the caller gets the list whether the comparison goes
  // ahead or not.
  differences = ContextDifferences(thisRun, other);
  if (differences.empty() || force)
    return true;
  error = "the results differ in ";
  for (std::size_t i = 0; i < differences.size(); ++i)
    error += (i == 0 ? "" : ", ") + differences[i];
  error += " (--force compares them anyway)";
  return false;
}

std::vector<ComparisonRow> CompareWithFile(const std::vector<CaseResult> &thisRun,
                                           const std::vector<CaseResult> &other) {
  std::vector<ComparisonRow> rows;
  for (const CaseResult &current : thisRun) {
    if (current.method == "vbo")
      continue;
    const CaseResult *before = FindCase(other, current.scenario, current.method);
    if (before == nullptr)
      continue;
    std::string referenceName = BaselineOf(current.method);
    if (referenceName.empty())
      referenceName = "vbo";
    // Each side looks up the reference in its own results and in the same scenario; a reference
    // from the other run would bring back the machine difference that the division removes.
    const CaseResult *referenceNow = FindCase(thisRun, current.scenario, referenceName);
    const CaseResult *referenceBefore = FindCase(other, current.scenario, referenceName);
    if (referenceNow == nullptr || referenceBefore == nullptr)
      referenceNow = referenceBefore = nullptr; // Absolute figures on both sides rather than mixed.
    // With a reference on both sides, 6 ms over 4 ms now (1.5) against 5 ms over 4 ms before
    // (1.25) comes to a ratio of about 1.2. The block counts per run go along so that the blocks
    // can be grouped by run again.
    const RatioInterval interval =
        UnpairedRatio(OverReference(current, referenceNow), OverReference(*before, referenceBefore),
                      current.runBlocks, before->runBlocks);
    ComparisonRow row;
    row.scenario = current.scenario;
    row.method = current.method;
    row.ratio = interval.ratio;
    row.low = interval.low;
    row.high = interval.high;
    row.verdict = Judge(interval);
    // Absolute milliseconds, even where the ratio was formed from figures relative to the
    // reference, so dividing these two need not give row.ratio.
    row.thisMedian = current.frame.median;
    row.otherMedian = before->frame.median;
    rows.push_back(row);
  }
  return rows;
}

std::vector<ComparisonRow> CompareVersus(const std::vector<std::vector<CaseResult>> &thisSide,
                                         const std::vector<std::vector<CaseResult>> &otherSide) {
  std::vector<ComparisonRow> rows;
  if (thisSide.empty())
    return rows;
  // Pairs stop at the shorter side; a process without a partner is left out.
  const std::size_t processes = std::min(thisSide.size(), otherSide.size());
  // This side's first process decides which cases get a row and in what order; a case found only
  // in later processes gets none.
  for (const CaseResult &first : thisSide.front()) {
    std::vector<double> ours, theirs;
    for (std::size_t p = 0; p < processes; ++p) {
      const CaseResult *a = FindCase(thisSide[p], first.scenario, first.method);
      const CaseResult *b = FindCase(otherSide[p], first.scenario, first.method);
      // Both medians go in or neither does. Adding one alone would shift the later entries, and
      // process 3 of one side would be paired with process 2 of the other.
      if (a != nullptr && b != nullptr) {
        ours.push_back(a->frame.median);
        theirs.push_back(b->frame.median);
      }
    }
    if (ours.empty())
      continue;
    const RatioInterval interval = PairedLogRatio(ours, theirs);
    ComparisonRow row;
    row.scenario = first.scenario;
    row.method = first.method;
    row.ratio = interval.ratio;
    row.low = interval.low;
    row.high = interval.high;
    row.verdict = Judge(interval);
    // The median over the processes' own medians: 5.0, 5.2 and 9.0 ms give 5.2, so one disturbed
    // process hardly moves the figure shown.
    row.thisMedian = Summarize(ours).median;
    row.otherMedian = Summarize(theirs).median;
    rows.push_back(row);
  }
  return rows;
}

void WriteComparisonTable(std::FILE *out, const std::vector<ComparisonRow> &rows, const std::string &against,
                          const std::vector<std::string> &differences) {
  std::fprintf(out, "\nThis run against %s: this / other with its 95 %% interval\n", against.c_str());
  std::fprintf(out, "%-10s %-8s %9s %9s %7s %17s  %s\n", "scenario", "method", "this ms", "other ms", "ratio",
               "[95 %]", "verdict");
  int slower = 0, faster = 0;
  for (const ComparisonRow &row : rows) {
    const std::string interval =
        std::isfinite(row.low) ? "[" + Cell(row.low, "%.3f") + ", " + Cell(row.high, "%.3f") + "]" : "[-]";
    std::fprintf(out, "%-10s %-8s %9s %9s %7s %17s  %s\n", row.scenario.c_str(), row.method.c_str(),
                 Cell(row.thisMedian, "%.3f").c_str(), Cell(row.otherMedian, "%.3f").c_str(),
                 Cell(row.ratio, "%.3f").c_str(), interval.c_str(), VerdictName(row.verdict));
    // A true comparison adds 1, so rows with another verdict leave both counts alone.
    slower += row.verdict == Verdict::Slower;
    faster += row.verdict == Verdict::Faster;
  }
  // kNoiseFloor is a fraction and is printed as a percentage: 0.05 would read 5 %.
  std::fprintf(out,
               "%d of %zu cases slower, %d faster. A case is called slower or faster only when its interval "
               "excludes 1\nand the change exceeds %g %%; the ms columns are absolute medians, for reading "
               "only.\n",
               slower, rows.size(), faster, kNoiseFloor * 100);
  if (!differences.empty()) {
    std::fprintf(out, "note: the two sides differ in:");
    for (std::size_t i = 0; i < differences.size(); ++i)
      std::fprintf(out, "%s %s", i == 0 ? "" : ",", differences[i].c_str());
    std::fprintf(out, "\n");
  }
}

int ComparisonExitStatus(const std::vector<ComparisonRow> &rows, bool failOnSlower) {
  // No rows means no slower row, so a comparison without common cases gives 0 even with
  // failOnSlower.
  if (failOnSlower && std::any_of(rows.begin(), rows.end(),
                                  [](const ComparisonRow &row) { return row.verdict == Verdict::Slower; }))
    return kExitSlower;
  return 0;
}
