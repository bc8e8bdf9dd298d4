#include "report.h"

#include "report_text.h"

#include <string>

using report_text::Exact;

std::string CsvText(const std::vector<CaseResult> &results) {
  // Every number with the digits that read back as the same double; an empty cell for what was not
  // measured. No name holds a comma or a quote, so no cell needs quoting.
  std::string text =
      "scenario,method,runs,frames,blocks,mean_ms,median_ms,p5_ms,p95_ms,p99_ms,min_ms,max_ms,"
      "stddev_ms,time_ms,time_low_ms,time_high_ms,clean_share,on_tick_share,median_spread_pct,"
      "compose_ms,finish_ms,swap_ms,triangles_per_frame,triangles_per_second,baseline,"
      "ratio_to_baseline,low,high,baseline_contention,ratio_to_floor,span_refresh_us,span_refreshes\n";
  for (const CaseResult &r : results) {
    text += r.scenario + "," + r.method + "," + std::to_string(r.runBlocks.size()) + "," +
            std::to_string(r.frame.count) + "," + std::to_string(r.blockMs.size());
    for (double field : {r.frame.mean, r.frame.median, r.frame.p5, r.frame.p95, r.frame.p99, r.frame.min,
                         r.frame.max, r.frame.stddev, r.time.value, r.time.low, r.time.high, r.cleanShare,
                         r.onTickShare, r.medianSpreadPct, r.composeMs, r.finishMs, r.swapMs,
                         double(r.trianglesPerFrame), r.trianglesPerSecond})
      text += "," + Exact(field);
    text += "," + r.baseline;
    for (double field : {r.toBaseline.value, r.toBaseline.low, r.toBaseline.high})
      text += "," + Exact(field);
    text += std::string(",") + (r.baselineContention ? "true" : "false");
    for (double field : {r.ratioToFloor, r.spanRefreshUs})
      text += "," + Exact(field);
    text += "," + std::to_string(r.spanRefreshes) + "\n";
  }
  return text;
}
