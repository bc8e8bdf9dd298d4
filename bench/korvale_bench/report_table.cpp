/*
 * Prints a benchmark's results as fixed-width text: first the conditions of the run, then one row
 * per case, then up to two tables of ratios. WriteTable sets this order and hands the last part to
 * WriteComparisonTable, once for the methods against a reference in the same run and once against
 * another result, each only if it has rows. Nothing is measured or judged here: the figures and
 * verdicts come ready in ResultsFile. Figures that may be missing go through Cell or IntervalText,
 * which show a dash in their place.
 */
#include "report.h"

#include "report_text.h"

#include <cmath>
#include <cstdio>

using report_text::Cell;
using report_text::IntervalText;
using report_text::Number;

namespace {

// "11-14" or "0,2,4": the CPUs as taskset names them.
std::string CpuList(const std::vector<int> &cpus) {
  std::string text;
  // Each pass takes the longest stretch i..j of numbers that rise by one, so 0, 1, 2, 5 gives
  // "0-2,5". Only an ascending list is shortened: 2, 1, 0 stays "2,1,0".
  for (std::size_t i = 0; i < cpus.size();) {
    std::size_t j = i;
    while (j + 1 < cpus.size() && cpus[j + 1] == cpus[j] + 1)
      ++j;
    text +=
        (text.empty() ? "" : ",") + std::to_string(cpus[i]) + (j > i ? "-" + std::to_string(cpus[j]) : "");
    i = j + 1;
  }
  return text.empty() ? "?" : text;
}

std::string Joined(const std::vector<std::string> &items, const char *separator) {
  // The separator depends on the text so far, so none comes first, and an empty list gives an
  // empty text, which the versus line relies on.
  std::string text;
  for (const std::string &item : items)
    text += (text.empty() ? "" : separator) + item;
  return text;
}

std::string RunsText(const std::vector<CaseResult> &results) {
  // runBlocks has one entry per run, so its size is the number of runs. Scenarios may get extra
  // runs for precision, so cases can differ: sizes 5, 8 and 5 give "5 to 8", equal sizes a single
  // number.
  std::size_t least = 0, most = 0;
  for (const CaseResult &r : results) {
    // A least of 0 means that no case has been counted yet; without this test the minimum would
    // stay at 0.
    least = least == 0 ? r.runBlocks.size() : std::min(least, r.runBlocks.size());
    most = std::max(most, r.runBlocks.size());
  }
  return least == most ? std::to_string(most) : std::to_string(least) + " to " + std::to_string(most);
}

void WriteContext(std::FILE *out, const ResultsFile &file) {
  const RunInfo &info = file.info;
  const RunContext &c = info.context;
  std::fprintf(out, "korvale-bench %s (commit %s, %s), %s: %s\n", info.benchVersion.c_str(), c.commit.c_str(),
               c.buildType.c_str(), c.utc.c_str(), c.commandLine.c_str());
  std::fprintf(out, "%s, %s (%s); %s driver, %dx%d, colour %d/%d/%d/%d, depth %d; SDL %s\n",
               c.renderer.c_str(), c.glVersion.c_str(), c.glVendor.c_str(), c.driver.c_str(), c.width,
               c.height, info.redBits, info.greenBits, info.blueBits, info.alphaBits, info.depthBits,
               c.sdlVersion.empty() ? "?" : c.sdlVersion.c_str());
  // The temporary strings behind c_str() live until the whole fprintf call ends, so they can be
  // built among its arguments, but their pointers must not be kept for a later statement.
  std::fprintf(out,
               "CPUs %s of %zu allowed: %s, %s MHz, governor %s, caches %s; %d renderer threads, "
               "LP_NUM_THREADS %s; tick %s ms\n",
               CpuList(c.cpusAllowed).c_str(), c.cpusAllowed.size(), c.cpuModel.c_str(),
               c.cpuMhz.empty() ? "?" : c.cpuMhz.c_str(), c.governor.empty() ? "?" : c.governor.c_str(),
               c.caches.empty() ? "?" : Joined(c.caches, " ").c_str(), c.rendererThreads,
               c.threads.empty() ? "unset" : c.threads.c_str(), Cell(c.tickMs, "%g").c_str());
  std::fprintf(out, "%s, %s on %s; load %s at the start, %s at the end; other work on its CPUs %s CPUs\n",
               c.distribution.empty() ? "?" : c.distribution.c_str(), c.kernel.c_str(), c.host.c_str(),
               Cell(c.loadStart, "%.2f").c_str(), Cell(c.loadEnd, "%.2f").c_str(),
               Cell(c.otherLoad, "%.2f").c_str());
  // This line of output is built by up to three calls; only the last ends it, so a clause added
  // between them needs its own "; ".
  std::fprintf(out, "%s runs of %d warm-up and %d timed rounds, %d frames per block; ",
               RunsText(file.results).c_str(), info.warmupRounds, info.rounds, info.blockFrames);
  // The precision is a fraction, so 0.02 prints as "2 %"; at 0 the clause is left out.
  if (info.precision > 0.0)
    std::fprintf(out, "runs added to +-%s %% (budget %s s%s); ", Number(info.precision * 100.0, "%g").c_str(),
                 Number(info.maxSeconds, "%g").c_str(), info.budgetSpent ? ", spent" : "");
  std::fprintf(out, "%.1f s; swap interval 0 %s%s\n", info.seconds,
               info.swapIntervalGranted ? "granted" : "not granted",
               info.stoppedBy.empty() ? "" : ("; PARTIAL: stopped by " + info.stoppedBy).c_str());
  // An environment alone is enough for this line, which then names "this program" as the other
  // side.
  if (!info.versusProgram.empty() || !info.versusEnv.empty())
    std::fprintf(out, "versus %s (%s)%s%s\n",
                 info.versusProgram.empty() ? "this program" : info.versusProgram.c_str(),
                 info.versusVersion.empty() ? "its version unknown" : info.versusVersion.c_str(),
                 info.versusEnv.empty() ? "" : " with ", Joined(info.versusEnv, " ").c_str());
  if (!info.compareFile.empty())
    std::fprintf(out, "compared with %s (%s)\n", info.compareFile.c_str(), info.compareMeasured.c_str());
  std::fprintf(out, "\n");
}

} // namespace

void WriteTable(std::FILE *out, const ResultsFile &file, const std::string &against) {
  WriteContext(out, file);
  // The widths here must match those of the row format below, or the headings drift from their
  // columns.
  std::fprintf(out, "%-10s %-8s %4s %6s %7s %7s %6s %6s %-21s %7s %7s %6s %6s %6s  %-8s %-22s %6s %7s\n",
               "scenario", "method", "runs", "frames", "median", "p95", "sd", "clean%", "ms [95 %]", "tri",
               "Mtri/s", "comp", "fin", "swap", "baseline", "/baseline [95 %]", "/floor", "span us");
  bool contention = false;
  for (const CaseResult &r : file.results) {
    // The star joins the text before padding, so the column's width takes it in and the next
    // column stays aligned.
    std::string toBaseline = IntervalText(r.toBaseline);
    if (r.baselineContention) {
      toBaseline += "*";
      contention = true;
    }
    // Widths pad but do not cut, so an overlong text pushes the rest of its row to the right. A
    // clean share of 0.9 shows as 90; a NaN share stays NaN when scaled, so Cell still gives a
    // dash.
    std::fprintf(
        out,
        "%-10s %-8s %4zu %6d %7.2f %7.2f %6.2f %6s %-21s %7ld %7s %6.2f %6.2f %6.2f  %-8s %-22s %6s %7s\n",
        r.scenario.c_str(), r.method.c_str(), r.runBlocks.size(), r.frame.count, r.frame.median, r.frame.p95,
        r.frame.stddev, Cell(r.cleanShare * 100.0, "%.0f").c_str(), IntervalText(r.time, "%.2f").c_str(),
        r.trianglesPerFrame, Cell(r.trianglesPerSecond / 1e6, "%.1f").c_str(), r.composeMs, r.finishMs,
        r.swapMs, r.baseline.empty() ? "-" : r.baseline.c_str(), toBaseline.c_str(),
        Cell(r.ratioToFloor, "%.2f").c_str(), Cell(r.spanRefreshUs, "%.2f").c_str());
  }
  std::fprintf(
      out,
      "\nmedian, p95, sd: of the frames, ms; clean%%: blocks that had their CPUs; ms [95 %%]: per frame, "
      "over the runs;\ncomp/fin/swap: median ms composing, in glFinish, swapping; /baseline: this method "
      "over the reference\nthat draws the same triangles (vbo for modes 2-4 and arrays, vbo-full for mode "
      "1), paired by round,\nwith its 95 %% interval over the runs; /floor: median over the floor's; span "
      "us: one span refresh.\n");
  if (contention)
    std::fprintf(out, "*: too few rounds had their CPUs (contention): for reading only.\n");
  // This table leaves the joint count to the parameter's default; the one against another result
  // asks for it with true.
  if (!file.reference.empty())
    WriteComparisonTable(out, file.reference, "Each method against " + file.info.reference + " in this run");
  if (!file.comparison.empty())
    WriteComparisonTable(out, file.comparison, "This run against " + against, true);
}

void WriteComparisonTable(std::FILE *out, const std::vector<ComparisonRow> &rows, const std::string &title,
                          bool together) {
  std::fprintf(out, "\n%s: this / other with its 95 %% interval\n", title.c_str());
  std::fprintf(out, "%-10s %-8s %9s %9s %7s %17s %4s  %s\n", "scenario", "method", "this ms", "other ms",
               "ratio", "[95 %]", "runs", "verdict");
  int slower = 0, faster = 0, inconclusive = 0, judged = 0, slowerTogether = 0;
  for (const ComparisonRow &row : rows) {
    // A low end that is not finite stands for having no interval at all, so the high end is not
    // tested.
    const std::string interval = std::isfinite(row.ratio.low) ? "[" + Cell(row.ratio.low, "%.3f") + ", " +
                                                                    Cell(row.ratio.high, "%.3f") + "]"
                                                              : "[-]";
    const std::string verdict =
        row.judged ? JudgementText(row.judgement) : "(the machine's state, not judged)";
    std::fprintf(out, "%-10s %-8s %9s %9s %7s %17s %4d  %s\n", row.scenario.c_str(), row.method.c_str(),
                 Cell(row.thisMs, "%.3f").c_str(), Cell(row.otherMs, "%.3f").c_str(),
                 Cell(row.ratio.value, "%.3f").c_str(), interval.c_str(), row.ratio.samples, verdict.c_str());
    // Rows that are not judged are printed but stay out of the counts, so the summary's total can
    // be smaller than the number of rows.
    if (!row.judged)
      continue;
    ++judged;
    // Each comparison adds 1 or 0. Verdicts outside these three are counted only in judged: 24
    // judged with 2 slower, 1 faster and 3 inconclusive leave 18 others.
    slower += row.judgement.verdict == Verdict::Slower;
    slowerTogether += row.slowerTogether;
    faster += row.judgement.verdict == Verdict::Faster;
    inconclusive += row.judgement.verdict == Verdict::Inconclusive;
  }
  std::fprintf(
      out,
      "%d of %d cases slower, %d faster, %d inconclusive. Slower or faster: the interval excludes 1 and "
      "the change\nexceeds %g %%; same: the interval holds 1 and is within +-%g %%; runs: the independent "
      "samples behind it.\n",
      slower, judged, faster, inconclusive, kNoiseFloor * 100, kSameHalfWidth * 100);
  // The joint count comes from the rows' own slowerTogether flags, not from the verdicts, so it
  // can differ from the number slower above.
  if (together && slower > 0)
    std::fprintf(
        out,
        "Taken together (each interval widened for the %d cases judged, so that unchanged code shows "
        "a\nslower case in at most 1 run of 20): %d of them slower; --fail-on-slower fails on "
        "these alone.\n",
        judged, slowerTogether);
}
