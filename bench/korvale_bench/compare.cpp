/*
 * Judges whether drawing methods became slower or faster between two sets of benchmark results: a
 * run against a saved results file, or two sides measured in paired processes. Times are compared
 * as logarithms, so a mean difference becomes a ratio of this side to the other, with 1 meaning no
 * change. For a saved file, MachineChanges first gathers what differs apart from the drawing code,
 * and CompareWithFile takes that list to hold back verdicts the machine could explain.
 * CompareVersus needs no such list, since it pairs processes by position. Both finish with
 * MarkSlowerTogether, whose flag is what ComparisonExitStatus reads.
 */
#include "compare.h"

#include "options.h"
#include "report_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

using report_text::kNone;
using report_text::Number;

namespace {

std::string Size(const RunContext &c) { return std::to_string(c.width) + "x" + std::to_string(c.height); }

// An empty string stands for a variable that was not set, so the message says so rather than
// leaving a gap.
std::string Threads(const std::string &threads) { return threads.empty() ? "unset" : threads; }

// CPUs 0 and 2 give "0,2", and an empty list gives "none".
std::string Cpus(const std::vector<int> &cpus) {
  std::string text;
  for (int cpu : cpus)
    text += (text.empty() ? "" : ",") + std::to_string(cpu);
  return text.empty() ? "none" : text;
}

// Guards the logarithms below: zero, negative, infinite and NaN times have no usable log.
bool Usable(double value) { return std::isfinite(value) && value > 0.0; }

// A block beyond the end of blockClean counts as clean, so results that carry no flags at all are
// not taken for contended.
bool Clean(const CaseResult &result, std::size_t block) {
  return block >= result.blockClean.size() || result.blockClean[block];
}

// Per-run values of log(case / reference) over the rounds, the clean ones where enough are; the
// case's own log times without a reference.
std::vector<double> RunLogs(const CaseResult &result, const CaseResult *reference, bool &contention) {
  // Rounds are paired by index, so with a reference only the rounds both cases have can be used.
  const std::size_t count = reference == nullptr ? result.blockMs.size()
                                                 : std::min(result.blockMs.size(), reference->blockMs.size());
  // Every round keeps its slot, even an unusable one, so the logs stay in step with the block
  // numbering that runBlocks refers to.
  std::vector<double> logs(count, kNone);
  std::vector<bool> keep(count, false);
  std::size_t usable = 0, clean = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double below = reference == nullptr ? 1.0 : reference->blockMs[i];
    if (!Usable(result.blockMs[i]) || !Usable(below))
      continue;
    // A case at 12 ms beside a reference at 10 ms gives log 1.2, about 0.18. A slowdown that hits
    // both in the same round cancels out here.
    logs[i] = std::log(result.blockMs[i] / below);
    // A ratio is only as good as both its times, so one preempted side spoils the round.
    keep[i] = Clean(result, i) && (reference == nullptr || Clean(*reference, i));
    ++usable;
    clean += keep[i];
  }
  // The share is taken of the usable rounds, not of all. When too few are clean, the filter is
  // dropped and all the usable rounds count, with contention raised to tell the caller.
  const bool preempted = static_cast<double>(clean) < kLeastCleanShare * static_cast<double>(usable);
  // The flag is only ever raised, never cleared, so a caller can pass one variable through the
  // calls for both sides and learn whether either was contended.
  contention = contention || (usable > 0 && preempted);
  return RunValues(logs, result.runBlocks, preempted ? std::vector<bool>{} : keep);
}

// The in-run reference a case of the viewer is compared by on both sides (its baseline, vbo where
// it has none), or null on both where either side lacks it: then absolute figures on both sides
// rather than mixed.
std::pair<const CaseResult *, const CaseResult *> References(const CaseResult &current,
                                                             const std::vector<CaseResult> &thisRun,
                                                             const std::vector<CaseResult> &other) {
  std::string name = BaselineOf(current.method);
  if (name.empty())
    name = "vbo";
  const CaseResult *now = FindCase(thisRun, current.scenario, name);
  const CaseResult *before = FindCase(other, current.scenario, name);
  // Dividing one side by a reference and leaving the other in milliseconds would make their ratio
  // meaningless, hence both or neither.
  if (now == nullptr || before == nullptr)
    return {nullptr, nullptr};
  return {now, before};
}

} // namespace

std::vector<std::string> ContextDifferences(const RunContext &thisRun, const RunContext &other) {
  std::vector<std::string> differences;
  if (thisRun.width != other.width || thisRun.height != other.height)
    differences.push_back("window " + Size(thisRun) + " against " + Size(other));
  if (thisRun.renderer != other.renderer)
    differences.push_back("renderer '" + thisRun.renderer + "' against '" + other.renderer + "'");
  if (thisRun.threads != other.threads)
    differences.push_back("LP_NUM_THREADS " + Threads(thisRun.threads) + " against " +
                          Threads(other.threads));
  return differences;
}

// Only a refusal writes to error. Differences let through by force are not forgotten:
// MachineChanges lists them again, with a size that keeps every verdict inconclusive.
bool CheckComparable(const RunContext &thisRun, const RunContext &other, bool force, std::string &error) {
  const std::vector<std::string> differences = ContextDifferences(thisRun, other);
  if (differences.empty() || force)
    return true;
  error = "the results differ in ";
  for (std::size_t i = 0; i < differences.size(); ++i)
    error += (i == 0 ? "" : ", ") + differences[i];
  error += " (--force compares them anyway)";
  return false;
}

// These methods serve as yardsticks. CompareWithFile compares them by absolute time and leaves
// them out of the judged cases, and CompareNeedsMore asks for no runs on their account.
bool IsReferenceMethod(const std::string &method) {
  return method == "0" || method == "arrays" || method == "vbo" || method == "vbo-full";
}

std::vector<MachineChange> MachineChanges(const RunInfo &thisInfo, const std::vector<CaseResult> &thisRun,
                                          const RunInfo &otherInfo, const std::vector<CaseResult> &other) {
  const RunContext &a = thisInfo.context, &b = otherInfo.context;
  std::vector<MachineChange> changes;
  // A changed setting has no measurable effect on the times, so its size is infinite and no ratio
  // can exceed the band made from it.
  constexpr double kUnmeasured = std::numeric_limits<double>::infinity();
  for (const std::string &difference : ContextDifferences(a, b))
    changes.push_back({"", difference, kUnmeasured});
  if (a.cpusAllowed != b.cpusAllowed)
    changes.push_back({"", "CPUs " + Cpus(a.cpusAllowed) + " against " + Cpus(b.cpusAllowed), kUnmeasured});
  if (a.rendererThreads != b.rendererThreads)
    changes.push_back(
        {"",
         std::to_string(a.rendererThreads) + " renderer threads against " + std::to_string(b.rendererThreads),
         kUnmeasured});
  // The loads are compared only when both are known, and small drifts are ignored.
  if (std::isfinite(a.otherLoad) && std::isfinite(b.otherLoad) &&
      std::fabs(a.otherLoad - b.otherLoad) > kMachineLoadDrift)
    changes.push_back({"",
                       "other work on the bench's CPUs " + Number(a.otherLoad, "%.1f") + " against " +
                           Number(b.otherLoad, "%.1f") + " CPUs",
                       kUnmeasured});
  for (const CaseResult &result : thisRun) {
    if (result.method != "0" && result.method != "vbo" && result.method != "vbo-full")
      continue;
    const CaseResult *before = FindCase(other, result.scenario, result.method);
    if (before == nullptr)
      continue;
    bool contention = false;
    // Absolute times, without a reference: here the machine's own speed is the thing being
    // measured.
    const Interval moved =
        WelchLogInterval(RunLogs(result, nullptr, contention), RunLogs(*before, nullptr, contention));
    // A change counts when the interval excludes 1 and the shift is also larger than
    // kMachineDrift. Its size is the same in both directions: ratios of 1.25 and 0.8 both give
    // 0.25.
    if (std::isfinite(moved.low) && (moved.low > 1.0 || moved.high < 1.0) &&
        std::fabs(moved.value - 1.0) > kMachineDrift)
      changes.push_back({result.scenario,
                         result.scenario + " " + (result.method == "0" ? "floor" : result.method) + " " +
                             Number(std::fabs(moved.value - 1.0) * 100.0, "%.0f") + " % " +
                             (moved.value > 1.0 ? "slower" : "faster"),
                         std::max(moved.value, 1.0 / moved.value) - 1.0});
  }
  return changes;
}

std::vector<ComparisonRow> CompareWithFile(const std::vector<CaseResult> &thisRun,
                                           const std::vector<CaseResult> &other,
                                           const std::vector<MachineChange> &changes) {
  // The first change that holds for the scenario, and how many more there are of those.
  // The changes that hold for the scenario: the first one's phrase, how many more, and the largest.
  struct Changed {
    std::string reason;
    // The largest size among the changes that hold; one change of a setting makes it infinite.
    double size = 0.0;
  };
  auto changed = [&changes](const std::string &scenario) {
    Changed found;
    int count = 0;
    for (const MachineChange &change : changes)
      if (change.scenario.empty() || change.scenario == scenario) {
        // An empty scenario in a change means it holds for all of them. With three changes the
        // reason names the first and ends in "and 2 more".
        if (count++ == 0)
          found.reason = "machine changed: " + change.what;
        found.size = std::max(found.size, change.size);
      }
    if (count > 1)
      found.reason += " and " + std::to_string(count - 1) + " more";
    return found;
  };
  std::vector<ComparisonRow> rows;
  for (const CaseResult &current : thisRun) {
    const CaseResult *before = FindCase(other, current.scenario, current.method);
    if (before == nullptr)
      continue;
    ComparisonRow row;
    row.scenario = current.scenario;
    row.method = current.method;
    row.judged = !IsReferenceMethod(current.method);
    // These are absolute times, while the ratio of a judged row is relative to a reference, so
    // thisMs / otherMs need not equal it.
    row.thisMs = current.time.value;
    row.otherMs = before->time.value;
    bool contention = false;
    if (row.judged) {
      const auto [referenceNow, referenceBefore] = References(current, thisRun, other);
      // A ratio of ratios: 12 ms over a reference of 10 now, against 11 over 10 before, is 1.2 /
      // 1.1, about 1.09. A machine half as fast would double case and reference alike and leave it
      // unchanged.
      row.ratio = WelchLogInterval(RunLogs(current, referenceNow, contention),
                                   RunLogs(*before, referenceBefore, contention), kProcessSpread);
      // Times on the scheduler's tick on either side: the ratios say how the scheduler cut them.
      for (const CaseResult *side : {&current, before, referenceNow, referenceBefore})
        contention = contention || (side != nullptr && OnSchedulerTick(*side));
    } else {
      row.ratio =
          WelchLogInterval(RunLogs(current, nullptr, contention), RunLogs(*before, nullptr, contention));
    }
    const Changed machine = changed(current.scenario);
    if (contention)
      row.judgement = {Verdict::Inconclusive, "contention"};
    else
      row.judgement = Judge(row.ratio);
    // What the machine's change may have moved the ratio by cannot count as the code's.
    row.band = 1.0 + machine.size;
    // The whole interval must clear the band, not just its middle. With a size of 0.08 the band is
    // 1.08: slower needs a low end above 1.08, faster a high end below about 0.926.
    const bool beyond = row.judgement.verdict == Verdict::Slower   ? row.ratio.low > row.band
                        : row.judgement.verdict == Verdict::Faster ? row.ratio.high < 1.0 / row.band
                                                                   : false;
    // Contention keeps its own reason. Otherwise any verdict that does not clear the band gives
    // way to the machine's change, including one that found no difference.
    if (!machine.reason.empty() && !beyond && !contention)
      row.judgement = {Verdict::Inconclusive, machine.reason};
    rows.push_back(row);
  }
  // Comes last because it needs the number of judged rows and each row's verdict and band.
  MarkSlowerTogether(rows);
  return rows;
}

// One process's time for a case: the trimmed mean of its log block times, turned back into
// milliseconds. Like RunLogs, it falls back to all usable blocks and raises contention when too
// few are clean.
double ProcessTime(const CaseResult &result, bool &contention) {
  std::vector<double> all, clean;
  for (std::size_t i = 0; i < result.blockMs.size(); ++i) {
    if (!Usable(result.blockMs[i]))
      continue;
    all.push_back(std::log(result.blockMs[i]));
    if (Clean(result, i))
      clean.push_back(all.back());
  }
  if (all.empty())
    return kNone;
  const bool preempted =
      static_cast<double>(clean.size()) < kLeastCleanShare * static_cast<double>(all.size());
  contention = contention || preempted;
  return std::exp(TrimmedMean(preempted ? all : clean));
}

std::vector<ComparisonRow> CompareVersus(const std::vector<std::vector<CaseResult>> &thisSide,
                                         const std::vector<std::vector<CaseResult>> &otherSide) {
  std::vector<ComparisonRow> rows;
  if (thisSide.empty())
    return rows;
  // Processes are compared in pairs by index, so extras on the longer side are left out.
  const std::size_t processes = std::min(thisSide.size(), otherSide.size());
  // The first process of this side decides which cases are compared.
  for (const CaseResult &first : thisSide.front()) {
    std::vector<double> ours, theirs, oursClean, theirsClean;
    for (std::size_t p = 0; p < processes; ++p) {
      const CaseResult *a = FindCase(thisSide[p], first.scenario, first.method);
      const CaseResult *b = FindCase(otherSide[p], first.scenario, first.method);
      if (a == nullptr || b == nullptr)
        continue;
      bool contention = false;
      ours.push_back(ProcessTime(*a, contention));
      theirs.push_back(ProcessTime(*b, contention));
      // A pair is kept or dropped as a whole; dropping only the contended side would shift the
      // later pairs against each other.
      if (!contention) {
        oursClean.push_back(ours.back());
        theirsClean.push_back(theirs.back());
      }
    }
    if (ours.empty())
      continue;
    const bool contention =
        static_cast<double>(oursClean.size()) < kLeastCleanShare * static_cast<double>(ours.size());
    ComparisonRow row;
    row.scenario = first.scenario;
    row.method = first.method;
    row.ratio = contention ? PairedLogRatio(ours, theirs) : PairedLogRatio(oursClean, theirsClean);
    row.judgement = contention ? Judgement{Verdict::Inconclusive, "contention"} : Judge(row.ratio);
    // The times shown come from the same pairs as the ratio.
    const std::vector<double> &a = contention ? ours : oursClean;
    const std::vector<double> &b = contention ? theirs : theirsClean;
    std::vector<double> logA, logB;
    for (double v : a)
      logA.push_back(std::log(v));
    for (double v : b)
      logB.push_back(std::log(v));
    row.thisMs = LogMeanInterval(logA).value;
    row.otherMs = LogMeanInterval(logB).value;
    rows.push_back(row);
  }
  MarkSlowerTogether(rows);
  return rows;
}

void MarkSlowerTogether(std::vector<ComparisonRow> &rows) {
  // The more cases are judged, the likelier one looks slower by chance, so each interval is
  // recomputed for their number. A row is marked only if it is slower both alone and by that
  // stricter test, and beyond its band.
  const int cases = static_cast<int>(
      std::count_if(rows.begin(), rows.end(), [](const ComparisonRow &row) { return row.judged; }));
  for (ComparisonRow &row : rows) {
    const Interval together = Simultaneous(row.ratio, cases);
    row.slowerTogether = row.judged && row.judgement.verdict == Verdict::Slower &&
                         Judge(together).verdict == Verdict::Slower && together.low > row.band;
  }
}

int ComparisonExitStatus(const std::vector<ComparisonRow> &rows, bool failOnSlower) {
  // Tests slowerTogether rather than the verdict, so a row reported as slower on its own can still
  // leave the status at 0.
  if (failOnSlower &&
      std::any_of(rows.begin(), rows.end(), [](const ComparisonRow &row) { return row.slowerTogether; }))
    return kExitSlower;
  return 0;
}

bool CompareNeedsMore(const std::vector<CaseResult> &thisScenario, const std::vector<CaseResult> &other,
                      double precision) {
  for (const CaseResult &current : thisScenario) {
    const CaseResult *before = FindCase(other, current.scenario, current.method);
    if (before == nullptr || IsReferenceMethod(current.method))
      continue;
    const auto [referenceNow, referenceBefore] = References(current, thisScenario, other);
    bool contention = false;
    const std::vector<double> ours = RunLogs(current, referenceNow, contention);
    const std::vector<double> theirs = RunLogs(*before, referenceBefore, contention);
    if (contention)
      continue; // More runs beside the same other work bring more of the same.
    const double whole = RelativeHalfWidth(WelchLogInterval(ours, theirs, kProcessSpread));
    // NaN fails this test too, so an interval that could not be computed goes on to the checks
    // below.
    if (whole <= precision)
      continue;
    const double ourPart = RelativeHalfWidth(LogMeanInterval(ours));
    const double theirPart = RelativeHalfWidth(LogMeanInterval(theirs));
    // More runs narrow only this side's part. With a precision of 0.02 and a whole of 0.03, parts
    // of 0.025 here and 0.015 in the file ask for more; the other way round, the file's spread
    // dominates and they do not. The negated test also catches NaN, as when this side has too few
    // runs for an interval.
    if (!(ourPart <= theirPart) || !std::isfinite(whole))
      return true;
  }
  return false;
}
