#include "report.h"

#include "report_text.h"

#include <string>

using report_text::Number;

std::string CsvText(const std::vector<CaseResult> &results) {
  std::string text =
      "scenario,method,frames,blocks,mean_ms,median_ms,p5_ms,p95_ms,p99_ms,min_ms,max_ms,"
      "stddev_ms,median_spread_pct,compose_ms,finish_ms,swap_ms,triangles_per_frame,"
      "triangles_per_second,baseline,ratio_to_baseline,low,high,ratio_to_floor,span_refresh_us,"
      "span_refreshes\n";
  for (const CaseResult &r : results) {
    text += r.scenario + "," + r.method + "," + std::to_string(r.frame.count) + "," +
            std::to_string(r.blockMs.size());
    for (double field : {r.frame.mean, r.frame.median, r.frame.p5, r.frame.p95, r.frame.p99, r.frame.min,
                         r.frame.max, r.frame.stddev, r.medianSpreadPct, r.composeMs, r.finishMs, r.swapMs,
                         double(r.trianglesPerFrame), r.trianglesPerSecond})
      text += "," + Number(field);
    text += "," + r.baseline;
    for (double field :
         {r.toBaseline.ratio, r.toBaseline.low, r.toBaseline.high, r.ratioToFloor, r.spanRefreshUs})
      text += "," + Number(field);
    text += "," + std::to_string(r.spanRefreshes) + "\n";
  }
  return text;
}
