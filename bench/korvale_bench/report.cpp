/*
 * Turns the block times of each case into intervals, ratios, verdicts and the notes that explain
 * them. FillRatios has to run first: it sets the time and the share on the scheduler's tick that
 * CaseRatio and AgainstReference read. CollectNotes comes last and words what the rows and ratios
 * show. Times are averaged and divided as logarithms, and a figure that can't be had is kNone,
 * which fails every isfinite test, rather than 0.
 */
#include "report.h"

#include "report_text.h"

#include <algorithm>
#include <cmath>

using report_text::kNone;
using report_text::Number;

namespace {

// Frames needed before the share on the tick says anything.
constexpr int kLeastTickFrames = 20;
// Rounds whose two blocks took the same time to the nanosecond: only a coarse clock or the
// scheduler's tick makes many of them.
constexpr double kTieLog = 1e-9;

// Only such a time has a finite logarithm; zero, negative, infinite and NaN times are passed over.
bool Usable(double value) { return std::isfinite(value) && value > 0.0; }

// A block without a recorded flag counts as clean, so a result that carries no flags keeps all its
// blocks.
bool Clean(const CaseResult &result, std::size_t block) {
  return block >= result.blockClean.size() || result.blockClean[block];
}

// Frames of a tick or longer that end within kOnTickWindow x tick of one of its multiples, as a
// share of them; NaN with too few such frames or no tick. The scheduler cuts frames into several
// multiples of its tick; frames that spread over less than a tick say nothing of it (a method whose
// frames all take about 4 ms would look cut), so they give NaN too.
double OnTickShare(const std::vector<double> &frames, double tickMs) {
  // Written as a negation so that a tick of NaN, the value for an unknown one, is caught too.
  if (!(tickMs > 0.0) || frames.empty())
    return kNone;
  std::vector<double> sorted = frames;
  std::sort(sorted.begin(), sorted.end());
  if (Quantile(sorted, 0.75) - Quantile(sorted, 0.25) < tickMs)
    return kNone;
  int eligible = 0, on = 0;
  for (double frame : frames) {
    if (!(frame >= tickMs))
      continue;
    ++eligible;
    // The position within a tick, from 0 to 1. With a tick of 4 ms, a frame of 8.2 ms gives 0.05
    // and one of 11.8 ms gives 0.95: both are 0.05 from a multiple, which is why both ends are
    // tested.
    const double phase = std::fmod(frame, tickMs) / tickMs;
    on += phase < kOnTickWindow || phase > 1.0 - kOnTickWindow;
  }
  return eligible >= kLeastTickFrames ? static_cast<double>(on) / eligible : kNone;
}

// Frames per block, from the counts.
double FramesPerBlock(const CaseResult &result) {
  // 32 frames in 8 blocks give 4. The result is at least 1, even without blocks or frames, so
  // CaseRatio can divide by it.
  return result.blockMs.empty() ? 1.0
                                : std::max(1.0, static_cast<double>(result.frameMs.size()) /
                                                    static_cast<double>(result.blockMs.size()));
}

// The case's time with its interval, from the logarithms of its block times gathered into one
// value per run. Blocks that waited for a CPU are left out, unless that would leave too few.
Interval Time(const CaseResult &result) {
  std::vector<double> logs(result.blockMs.size(), kNone);
  std::vector<bool> keep(result.blockMs.size(), true);
  std::size_t usable = 0, clean = 0;
  for (std::size_t i = 0; i < logs.size(); ++i) {
    if (!Usable(result.blockMs[i]))
      continue;
    // An unusable block keeps its place as kNone instead of being removed, so the logs stay index
    // for index with blockMs and the runs it is divided into.
    logs[i] = std::log(result.blockMs[i]);
    keep[i] = Clean(result, i);
    ++usable;
    clean += keep[i];
  }
  // With too small a share of clean blocks the filter is dropped altogether and every usable block
  // counts, rather than resting the time on a few.
  const bool enough = static_cast<double>(clean) >= kLeastCleanShare * static_cast<double>(usable);
  const std::vector<double> runs = RunValues(logs, result.runBlocks, enough ? keep : std::vector<bool>{});
  return LogMeanInterval(runs);
}

} // namespace

// These start as unknown rather than 0, so a figure that was never measured can't pass for a real
// one; CollectNotes, for instance, tests otherLoad with isfinite.
RunContext::RunContext() : loadStart(kNone), loadEnd(kNone), otherLoad(kNone), tickMs(kNone) {}

// The derived figures stay unknown until FillRatios sets them.
CaseResult::CaseResult()
    : spanRefreshUs(kNone), time(NoInterval()), cleanShare(kNone), onTickShare(kNone),
      toBaseline(NoInterval()), ratioToFloor(kNone) {}

// An unknown share counts as not on the tick. Meaningful only after FillRatios has set
// onTickShare.
bool OnSchedulerTick(const CaseResult &result) {
  return std::isfinite(result.onTickShare) && result.onTickShare > kOnTickShare;
}

// Any other name, such as the floor "0" or the references themselves, gives an empty text:
// FillRatios then sets no ratio and CollectNotes passes the case over.
std::string BaselineOf(const std::string &method) {
  if (method == "1")
    return "vbo-full";
  if (method == "2" || method == "3" || method == "4" || method == "arrays")
    return "vbo";
  return "";
}

// Divides block i of a by block i of b and averages the logarithms of these ratios run by run; 6
// ms against 4 ms counts as log 1.5, and a result below 1 means a was faster. Surplus blocks of
// the longer case are ignored. contention is set on every call, and tells the caller that the
// interval is not fit for a verdict.
Interval CaseRatio(const CaseResult &a, const CaseResult &b, double tickMs, bool &contention) {
  const std::size_t count = std::min(a.blockMs.size(), b.blockMs.size());
  std::vector<double> logs(count, kNone);
  std::vector<bool> keep(count, false);
  std::size_t usable = 0, clean = 0, ties = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!Usable(a.blockMs[i]) || !Usable(b.blockMs[i]))
      continue;
    logs[i] = std::log(a.blockMs[i] / b.blockMs[i]);
    // A pair is kept only if neither of its blocks had to wait, since a delay on either side
    // distorts the ratio.
    keep[i] = Clean(a, i) && Clean(b, i);
    ++usable;
    clean += keep[i];
    ties += std::fabs(logs[i]) < kTieLog;
  }
  const double share = static_cast<double>(usable);
  const bool preempted = static_cast<double>(clean) < kLeastCleanShare * share;
  const bool tied = static_cast<double>(ties) > kOnTickShare * share;
  const bool onTick = OnSchedulerTick(a) || OnSchedulerTick(b);
  // Any of three signs is enough: too few clean pairs, too many exact ties, or either case's
  // frames sitting on the tick. Without a usable pair there is no interval, which is a different
  // matter from contention.
  contention = usable > 0 && (preempted || tied || onTick);
  // When too few pairs are clean, all usable ones are taken, so there is still a figure to show
  // beside the contention.
  Interval interval = LogMeanInterval(RunValues(logs, a.runBlocks, preempted ? std::vector<bool>{} : keep));
  // Times that sit on the tick are known to a tick per block, however many of them agree.
  if (tied || onTick) {
    // The uncertainty of one tick, as a share of a block's total time in the faster case: a 4 ms
    // tick over 4 frames of 10 ms is 4 / 40 = 0.1.
    const double blockMs = std::min(Median(a.blockMs), Median(b.blockMs));
    if (blockMs > 0.0 && tickMs > 0.0)
      interval = AtLeastAsWideAs(interval, tickMs / (FramesPerBlock(a) * blockMs));
  }
  return interval;
}

// Needs two passes: the ratio to a baseline reads the baseline's share on the tick, and the
// baseline may stand later in the list than the case that uses it.
void FillRatios(std::vector<CaseResult> &results, double tickMs) {
  for (CaseResult &result : results) {
    result.time = Time(result);
    std::size_t clean = 0;
    for (std::size_t i = 0; i < result.blockMs.size(); ++i)
      clean += Clean(result, i);
    result.cleanShare = result.blockMs.empty()
                            ? kNone
                            : static_cast<double>(clean) / static_cast<double>(result.blockMs.size());
    result.onTickShare = OnTickShare(result.frameMs, tickMs);
  }
  for (CaseResult &result : results) {
    result.baseline = BaselineOf(result.method);
    // Looked up within the same scenario. A baseline that was not measured, because --method left
    // it out for example, gives no interval instead of an error.
    const CaseResult *baseline =
        result.baseline.empty() ? nullptr : FindCase(results, result.scenario, result.baseline);
    // Cleared by hand because CaseRatio, which would set it, is not called when there is no
    // baseline.
    result.baselineContention = false;
    result.toBaseline =
        baseline != nullptr ? CaseRatio(result, *baseline, tickMs, result.baselineContention) : NoInterval();
    const CaseResult *floor = FindCase(results, result.scenario, "0");
    // A plain ratio of the median frame times, without an interval; the floor's own is 1.
    result.ratioToFloor =
        floor != nullptr && floor->frame.median > 0.0 ? result.frame.median / floor->frame.median : kNone;
  }
}

// Makes one row for each wanted case whose scenario also has the reference, in the order of the
// results. Needs FillRatios to have run, for the times and the shares on the tick.
std::vector<ComparisonRow> AgainstReference(const std::vector<CaseResult> &results,
                                            const std::string &reference,
                                            const std::vector<std::string> &judged, double tickMs) {
  std::vector<ComparisonRow> rows;
  for (const CaseResult &result : results) {
    const CaseResult *other = FindCase(results, result.scenario, reference);
    // With no methods named, all are judged but the floor; the floor is judged only when it is
    // named.
    const bool wanted = judged.empty()
                            ? result.method != "0"
                            : std::find(judged.begin(), judged.end(), result.method) != judged.end();
    if (result.method == reference || other == nullptr || !wanted)
      continue;
    ComparisonRow row;
    row.scenario = result.scenario;
    row.method = result.method;
    row.against = reference;
    bool contention = false;
    row.ratio = CaseRatio(result, *other, tickMs, contention);
    // Contention overrules the interval: however narrow it looks, no "faster" or "slower" is
    // given.
    row.judgement = contention ? Judgement{Verdict::Inconclusive, "contention"} : Judge(row.ratio);
    row.thisMs = result.time.value;
    row.otherMs = other->time.value;
    rows.push_back(row);
  }
  return rows;
}

namespace {

std::string CaseName(const std::string &scenario, const std::string &method) {
  return scenario + " " + method;
}

// Up to a few names, then how many more.
std::string Listed(const std::vector<std::string> &names) {
  // Six names come out as the first four, separated by commas, "and 2 more".
  constexpr std::size_t kShown = 4;
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < kShown; ++i)
    text += (i == 0 ? "" : ", ") + names[i];
  if (names.size() > kShown)
    text += " and " + std::to_string(names.size() - kShown) + " more";
  return text;
}

// Takes a fraction, not a percentage: 0.015 gives "1.5 %".
std::string Percent(double fraction) { return Number(fraction * 100.0, "%.1f") + " %"; }

} // namespace

// Gathers three lists at once: the details for --verbose, the short summary, and advice on what to
// try. The details are appended to info.warnings while info.summary is rebuilt, so a second call
// on the same info would repeat the details.
void CollectNotes(RunInfo &info, const std::vector<CaseResult> &results,
                  const std::vector<ComparisonRow> &reference, const std::vector<ComparisonRow> &comparison) {
  std::vector<std::string> &details = info.warnings;
  std::vector<std::string> summary;
  std::vector<std::string> advice;

  if (!info.stoppedBy.empty()) {
    details.push_back("stopped by " + info.stoppedBy + " after " + Number(info.seconds, "%.1f") +
                      " s: the figures are those of the runs completed by then");
    summary.push_back("stopped by " + info.stoppedBy + " (partial results)");
  }

  // The verdicts the run was asked for: the comparison's or the reference's. Without either, each
  // drawing method against its baseline is what the run measures.
  const std::vector<ComparisonRow> &rows = !comparison.empty() ? comparison : reference;
  std::vector<std::string> inconclusive, contended, wide;
  int mostNeeded = 0; // Runs in all that the widest inconclusive interval needs.
  int judged = 0;
  for (const ComparisonRow &row : rows) {
    if (!row.judged)
      continue;
    ++judged;
    const double half = RelativeHalfWidth(row.ratio);
    const std::string name = CaseName(row.scenario, row.method);
    if (row.judgement.verdict == Verdict::Inconclusive) {
      std::string detail = name + ": " + JudgementText(row.judgement);
      // Kept apart from the other inconclusive cases, because its remedy is idle CPUs and not more
      // runs.
      if (row.judgement.reason == "contention")
        contended.push_back(name);
      else {
        const int needed = SamplesNeeded(row.ratio, kSameHalfWidth);
        if (needed > row.ratio.samples)
          detail += "; about " + std::to_string(needed) + " runs in all would narrow it to +-" +
                    Percent(kSameHalfWidth);
        mostNeeded = std::max(mostNeeded, needed);
        inconclusive.push_back(name);
      }
      details.push_back(detail);
    } else if (info.precision > 0.0 && std::isfinite(half) && half > info.precision) {
      // A verdict was reached, but with less precision than asked for. Both figures are fractions:
      // a half width of 0.03 against a precision of 0.015 is reported as 3.0 % against 1.5 %.
      wide.push_back(name);
      details.push_back(name + ": the interval is +-" + Percent(half) + ", wider than the precision +-" +
                        Percent(info.precision));
    }
  }
  if (rows.empty()) {
    for (const CaseResult &r : results) {
      if (r.baseline.empty() || !std::isfinite(r.toBaseline.value))
        continue;
      ++judged;
      const std::string name = CaseName(r.scenario, r.method);
      const double half = RelativeHalfWidth(r.toBaseline);
      if (r.baselineContention) {
        contended.push_back(name);
        details.push_back(name + ": against " + r.baseline + " too few blocks had their CPUs (contention)");
      } else if (info.precision > 0.0 && !(half <= info.precision)) {
        // The negated test also lets through a half width that is NaN, as when the runs give no
        // interval; it is worded "unknown".
        wide.push_back(name);
        details.push_back(name + ": the interval against " + r.baseline + " is " +
                          (std::isfinite(half) ? "+-" + Percent(half) : std::string("unknown")) +
                          ", wider than the precision +-" + Percent(info.precision));
      }
    }
  }
  if (!inconclusive.empty()) {
    summary.push_back(std::to_string(inconclusive.size()) + " of " + std::to_string(judged) +
                      " cases inconclusive (" + Listed(inconclusive) + ")" +
                      (mostNeeded > 0
                           ? ", the widest needing about " + std::to_string(mostNeeded) + " runs in all"
                           : std::string()));
    advice.push_back(info.versusProgram.empty() && info.versusEnv.empty()
                         ? "more runs (--runs, --max-seconds)"
                         : "more pairs (--runs)");
  }
  if (!contended.empty()) {
    summary.push_back(std::to_string(contended.size()) + " of " + std::to_string(judged) +
                      " cases had too few blocks with their CPUs (" + Listed(contended) + ")");
    advice.push_back("idle CPUs for the bench (taskset -c)");
  }
  if (!wide.empty()) {
    summary.push_back(
        std::to_string(wide.size()) + " of " + std::to_string(judged) + " intervals wider than +-" +
        Percent(info.precision) + " (" + Listed(wide) + ")" +
        (info.budgetSpent ? ", the budget of " + Number(info.maxSeconds, "%g") + " s spent" : ""));
    if (info.budgetSpent)
      advice.push_back("a larger --max-seconds");
  }

  const RunContext &c = info.context;
  // The load is counted in CPUs, so this speaks up once other work took more than half of one. An
  // unmeasured load fails isfinite and says nothing.
  if (std::isfinite(c.otherLoad) && c.otherLoad > 0.5) {
    const std::string load = "other work used " + Number(c.otherLoad, "%.1f") + " of the " +
                             std::to_string(c.cpusAllowed.size()) + " CPUs this run may use";
    details.push_back(load + ": frames waited for them, and the intervals are wider for it");
    summary.push_back(load);
    if (contended.empty())
      advice.push_back("idle CPUs for the bench (taskset -c)");
  }
  if (info.processNotes > 0)
    summary.push_back("the processes left " + std::to_string(info.processNotes) + " note" +
                      (info.processNotes == 1 ? "" : "s") + " of their own");
  if (!info.swapIntervalGranted) {
    details.push_back("swap interval 0 was not granted: a frame may include waiting for the display");
    summary.push_back("swap interval 0 not granted");
  }
  info.summary.clear();
  for (std::size_t i = 0; i < summary.size(); ++i)
    info.summary += (i == 0 ? "" : "; ") + summary[i];
  // Two findings can lead to the same advice. unique drops only neighbours that are equal, so the
  // list is sorted first.
  std::sort(advice.begin(), advice.end());
  advice.erase(std::unique(advice.begin(), advice.end()), advice.end());
  // Each piece of advice above was added together with a summary entry, so the sentence always has
  // something to follow.
  if (!advice.empty()) {
    info.summary += ". Try ";
    // Joins with commas and puts "or" before the last: "Try a, b or c".
    for (std::size_t i = 0; i < advice.size(); ++i)
      info.summary += (i == 0 ? "" : i + 1 == advice.size() ? " or " : ", ") + advice[i];
  }
  // With nothing to report the summary stays empty, and Publish then prints no note.
  if (!info.summary.empty())
    info.summary += " (--verbose for each).";
}

// Returns the first match, or null. The pointer leads into results and holds only as long as that
// vector is not resized or destroyed.
const CaseResult *FindCase(const std::vector<CaseResult> &results, const std::string &scenario,
                           const std::string &method) {
  for (const CaseResult &result : results)
    if (result.scenario == scenario && result.method == method)
      return &result;
  return nullptr;
}
