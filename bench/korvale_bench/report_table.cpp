#include "report.h"

#include "report_text.h"

#include <cstdio>

using report_text::Cell;
using report_text::IntervalText;

void WriteTable(std::FILE *out, const RunInfo &info, const std::vector<CaseResult> &results) {
  const RunContext &c = info.context;
  std::fprintf(out, "%s, %s; %s driver, %dx%d, colour %d/%d/%d/%d, depth %d; LP_NUM_THREADS %s, %zu CPUs\n",
               c.renderer.c_str(), c.glVersion.c_str(), c.driver.c_str(), c.width, c.height, info.redBits,
               info.greenBits, info.blueBits, info.alphaBits, info.depthBits,
               c.threads.empty() ? "unset" : c.threads.c_str(), c.cpusAllowed.size());
  std::fprintf(out,
               "%d runs of %d warm-up and %d timed rounds, %d frames per block; load %s at the start, %s at "
               "the end; swap interval 0 %s\n\n",
               info.runs, info.warmupRounds, info.rounds, info.blockFrames, Cell(c.loadStart, "%.2f").c_str(),
               Cell(c.loadEnd, "%.2f").c_str(), info.swapIntervalGranted ? "granted" : "not granted");
  std::fprintf(out, "%-10s %-8s %6s %7s %7s %7s %7s %6s %6s %7s %7s %6s %6s %6s  %-8s %-21s %6s %7s\n",
               "scenario", "method", "frames", "mean", "median", "p95", "min", "sd", "spr%", "tri", "Mtri/s",
               "comp", "fin", "swap", "baseline", "/baseline [95 %]", "/floor", "span us");
  for (const CaseResult &r : results) {
    std::fprintf(out,
                 "%-10s %-8s %6d %7.2f %7.2f %7.2f %7.2f %6.2f %6.1f %7ld %7s %6.2f %6.2f %6.2f  %-8s %-21s "
                 "%6s %7s\n",
                 r.scenario.c_str(), r.method.c_str(), r.frame.count, r.frame.mean, r.frame.median,
                 r.frame.p95, r.frame.min, r.frame.stddev, r.medianSpreadPct, r.trianglesPerFrame,
                 Cell(r.trianglesPerSecond / 1e6, "%.1f").c_str(), r.composeMs, r.finishMs, r.swapMs,
                 r.baseline.empty() ? "-" : r.baseline.c_str(), IntervalText(r.toBaseline).c_str(),
                 Cell(r.ratioToFloor, "%.2f").c_str(), Cell(r.spanRefreshUs, "%.2f").c_str());
  }
  std::fprintf(out,
               "\nms per frame; spr%%: spread of the runs' medians; comp/fin/swap: median ms composing, in "
               "glFinish, swapping;\n/baseline: the median of this method's blocks over the baseline's of "
               "the same rounds, with its 95 %% interval\n(the baseline draws the same triangles: vbo for "
               "modes 2-4 and arrays, vbo-full for mode 1);\n/floor: median over the floor's median in the "
               "same scenario; span us: one span refresh.\n");
}
