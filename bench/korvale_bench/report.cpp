#include "report.h"

#include "json.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

std::string XmlEscape(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '&')
      out += "&amp;";
    else
      out += c;
  }
  return out;
}

std::string Number(double value, const char *format = "%.6g") {
  if (!std::isfinite(value))
    return "null";
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string CsvNumber(double value) { return std::isfinite(value) ? Number(value) : ""; }

const CaseResult *Find(const std::vector<CaseResult> &results, const std::string &scenario,
                       const std::string &method) {
  for (const CaseResult &result : results)
    if (result.scenario == scenario && result.method == method)
      return &result;
  return nullptr;
}

std::vector<std::string> ScenariosInOrder(const std::vector<CaseResult> &results) {
  std::vector<std::string> names;
  for (const CaseResult &result : results)
    if (std::find(names.begin(), names.end(), result.scenario) == names.end())
      names.push_back(result.scenario);
  return names;
}

double Ratio(double numerator, const CaseResult *denominator) {
  if (denominator == nullptr || !(denominator->frame.median > 0.0))
    return kNone;
  return numerator / denominator->frame.median;
}

std::string Text(const std::string &value) { return value.empty() ? "null" : JsonQuote(value); }

std::string Cell(double value, const char *format) {
  return std::isfinite(value) ? Number(value, format) : std::string("-");
}

} // namespace

CaseResult::CaseResult()
    : spanRefreshUs(kNone), ratioToArrays(kNone), ratioToVbo(kNone), ratioToFloor(kNone) {}

void FillRatios(std::vector<CaseResult> &results) {
  for (CaseResult &result : results) {
    result.ratioToArrays = Ratio(result.frame.median, Find(results, result.scenario, "arrays"));
    result.ratioToVbo = Ratio(result.frame.median, Find(results, result.scenario, "vbo"));
    result.ratioToFloor = Ratio(result.frame.median, Find(results, result.scenario, "0"));
  }
}

void WriteTable(std::FILE *out, const RunInfo &info, const std::vector<CaseResult> &results) {
  std::fprintf(out, "%s, %s; %s driver, %dx%d, colour %d/%d/%d/%d, depth %d; LP_NUM_THREADS %s, %d CPUs\n",
               info.renderer.c_str(), info.version.c_str(), info.driver.c_str(), info.width, info.height,
               info.redBits, info.greenBits, info.blueBits, info.alphaBits, info.depthBits,
               info.threads.empty() ? "unset" : info.threads.c_str(), info.cpus);
  std::fprintf(
      out, "%d runs, %d warm-up frames, at most %d frames or %g s per case and run; swap interval 0 %s\n\n",
      info.runs, info.warmup, info.frames, info.seconds,
      info.swapIntervalGranted ? "granted" : "not granted");
  std::fprintf(out, "%-10s %-6s %6s %7s %7s %7s %7s %7s %6s %6s %7s %7s %6s %6s %6s %6s %6s %6s %7s\n",
               "scenario", "method", "frames", "mean", "median", "p95", "p99", "min", "sd", "spr%", "tri",
               "Mtri/s", "comp", "fin", "swap", "/arr", "/vbo", "/floor", "span us");
  for (const CaseResult &r : results) {
    std::fprintf(out,
                 "%-10s %-6s %6d %7.2f %7.2f %7.2f %7.2f %7.2f %6.2f %6.1f %7ld %7s %6.2f %6.2f %6.2f %6s "
                 "%6s %6s %7s\n",
                 r.scenario.c_str(), r.method.c_str(), r.frame.count, r.frame.mean, r.frame.median,
                 r.frame.p95, r.frame.p99, r.frame.min, r.frame.stddev, r.medianSpreadPct,
                 r.trianglesPerFrame, Cell(r.trianglesPerSecond / 1e6, "%.1f").c_str(), r.composeMs,
                 r.finishMs, r.swapMs, Cell(r.ratioToArrays, "%.2f").c_str(),
                 Cell(r.ratioToVbo, "%.2f").c_str(), Cell(r.ratioToFloor, "%.2f").c_str(),
                 Cell(r.spanRefreshUs, "%.2f").c_str());
  }
  std::fprintf(out,
               "\nms per frame; spr%%: spread of the runs' medians; comp/fin/swap: median ms composing, in "
               "glFinish, swapping;\n/arr, /vbo, /floor: median over the reference's or the floor's median "
               "in the same scenario; span us: one span refresh.\n");
}

std::string CsvText(const std::vector<CaseResult> &results) {
  std::string text = "scenario,method,frames,mean_ms,median_ms,p5_ms,p95_ms,p99_ms,min_ms,max_ms,stddev_ms,"
                     "median_spread_pct,median_uncertainty,compose_ms,finish_ms,swap_ms,triangles_per_frame,"
                     "triangles_per_second,ratio_to_arrays,ratio_to_vbo,ratio_to_floor,span_refresh_us,"
                     "span_refreshes\n";
  for (const CaseResult &r : results) {
    const double fields[] = {r.frame.mean,
                             r.frame.median,
                             r.frame.p5,
                             r.frame.p95,
                             r.frame.p99,
                             r.frame.min,
                             r.frame.max,
                             r.frame.stddev,
                             r.medianSpreadPct,
                             r.uncertainty,
                             r.composeMs,
                             r.finishMs,
                             r.swapMs,
                             double(r.trianglesPerFrame),
                             r.trianglesPerSecond,
                             r.ratioToArrays,
                             r.ratioToVbo,
                             r.ratioToFloor,
                             r.spanRefreshUs};
    text += r.scenario + "," + r.method + "," + std::to_string(r.frame.count);
    for (double field : fields)
      text += "," + CsvNumber(field);
    text += "," + std::to_string(r.spanRefreshes) + "\n";
  }
  return text;
}

std::string JsonText(const RunInfo &info, const std::vector<CaseResult> &results) {
  std::string text = "{\n";
  text += "  \"renderer\": " + JsonQuote(info.renderer) + ",\n";
  text += "  \"version\": " + JsonQuote(info.version) + ",\n";
  text += "  \"bench_version\": " + JsonQuote(info.benchVersion) + ",\n";
  text += "  \"driver\": " + JsonQuote(info.driver) + ",\n";
  text += "  \"visual\": {\"red_bits\": " + std::to_string(info.redBits) +
          ", \"green_bits\": " + std::to_string(info.greenBits) +
          ", \"blue_bits\": " + std::to_string(info.blueBits) +
          ", \"alpha_bits\": " + std::to_string(info.alphaBits) +
          ", \"depth_bits\": " + std::to_string(info.depthBits) +
          ", \"double_buffered\": " + (info.doubleBuffered ? "true" : "false") + "},\n";
  text += "  \"width\": " + std::to_string(info.width) + ",\n";
  text += "  \"height\": " + std::to_string(info.height) + ",\n";
  text += "  \"threads\": " + Text(info.threads) + ",\n";
  text += "  \"cpus\": " + std::to_string(info.cpus) + ",\n";
  text += "  \"cpu_model\": " + JsonQuote(info.cpuModel) + ",\n";
  text += "  \"commit\": " + JsonQuote(info.commit) + ",\n";
  text += "  \"build_type\": " + JsonQuote(info.buildType) + ",\n";
  text +=
      std::string("  \"swap_interval_granted\": ") + (info.swapIntervalGranted ? "true" : "false") + ",\n";
  text += std::string("  \"heap_policy\": ") + (info.heapPolicy ? "true" : "false") + ",\n";
  text += "  \"runs\": " + std::to_string(info.runs) + ",\n";
  text += "  \"warmup\": " + std::to_string(info.warmup) + ",\n";
  text += "  \"results\": [";
  for (std::size_t index = 0; index < results.size(); ++index) {
    const CaseResult &r = results[index];
    std::string medians;
    for (double median : r.runMedians)
      medians += (medians.empty() ? "" : ", ") + Number(median);
    text += index == 0 ? "\n" : ",\n";
    text +=
        "    {\"scenario\": " + JsonQuote(r.scenario) + ", \"method\": " + JsonQuote(r.method) +
        ", \"frames\": " + std::to_string(r.frame.count) + ", \"mean_ms\": " + Number(r.frame.mean) +
        ", \"median_ms\": " + Number(r.frame.median) + ", \"p5_ms\": " + Number(r.frame.p5) +
        ", \"p95_ms\": " + Number(r.frame.p95) + ", \"p99_ms\": " + Number(r.frame.p99) +
        ", \"min_ms\": " + Number(r.frame.min) + ", \"max_ms\": " + Number(r.frame.max) +
        ", \"stddev_ms\": " + Number(r.frame.stddev) + ", \"run_medians_ms\": [" + medians + "]" +
        ", \"median_spread_pct\": " + Number(r.medianSpreadPct) +
        ", \"median_uncertainty\": " + Number(r.uncertainty) + ", \"compose_ms\": " + Number(r.composeMs) +
        ", \"finish_ms\": " + Number(r.finishMs) + ", \"swap_ms\": " + Number(r.swapMs) +
        ", \"triangles_per_frame\": " + std::to_string(r.trianglesPerFrame) +
        ", \"triangles_per_second\": " + Number(r.trianglesPerSecond) +
        ", \"ratio_to_arrays\": " + Number(r.ratioToArrays) + ", \"ratio_to_vbo\": " + Number(r.ratioToVbo) +
        ", \"ratio_to_floor\": " + Number(r.ratioToFloor) +
        ", \"span_refresh_us\": " + Number(r.spanRefreshUs) +
        ", \"span_refreshes\": " + std::to_string(r.spanRefreshes) + "}";
  }
  text += "\n  ]\n}\n";
  return text;
}

std::string SvgText(const RunInfo &info, const std::vector<CaseResult> &results) {
  // Bars of the drawing methods and references; the floor is a line across its scenario's group.
  const char *const barMethods[] = {"1", "2", "3", "4", "arrays", "vbo"};
  const char *const colours[] = {"#4e79a7", "#f28e2b", "#59a14f", "#b07aa1", "#9c755f", "#7f7f7f"};
  const std::vector<std::string> scenarios = ScenariosInOrder(results);
  const int barWidth = 14;
  const int groupWidth = 6 * barWidth + 24;
  const int left = 56, top = 40, plotHeight = 260, bottom = 70;
  const int width = left + std::max(1, int(scenarios.size())) * groupWidth + 16;
  const int height = top + plotHeight + bottom;

  double highest = 0.0;
  for (const CaseResult &r : results)
    highest = std::max(highest, r.frame.p95);
  // A round top for the axis: 1, 2 or 5 times a power of ten.
  double step = std::pow(10.0, std::floor(std::log10(std::max(highest, 1e-3) / 5.0)));
  for (double factor : {1.0, 2.0, 5.0, 10.0})
    if (highest / (step * factor) <= 6.0) {
      step *= factor;
      break;
    }
  const double axisTop = step * std::ceil(highest / step + 1e-9);
  auto y = [&](double ms) { return top + plotHeight - plotHeight * std::min(ms, axisTop) / axisTop; };

  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                    "\" height=\"" + std::to_string(height) +
                    "\" font-family=\"sans-serif\" font-size=\"11\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  svg += "<text x=\"" + std::to_string(left) + "\" y=\"16\" font-size=\"13\">Median frame time (ms), " +
         std::to_string(info.width) + "x" + std::to_string(info.height) + ", " + XmlEscape(info.renderer) +
         "</text>\n";
  svg += "<text x=\"" + std::to_string(left) +
         "\" y=\"30\" fill=\"#555\">whiskers p5-p95, tick p99; dashed red: the floor (method 0)</text>\n";
  for (double tick = 0.0; tick <= axisTop + 1e-9; tick += step) {
    svg += "<line x1=\"" + std::to_string(left) + "\" x2=\"" + std::to_string(width - 16) + "\" y1=\"" +
           Number(y(tick), "%.1f") + "\" y2=\"" + Number(y(tick), "%.1f") + "\" stroke=\"#ddd\"/>";
    svg += "<text x=\"" + std::to_string(left - 6) + "\" y=\"" + Number(y(tick) + 4, "%.1f") +
           "\" text-anchor=\"end\">" + Number(tick, "%g") + "</text>\n";
  }
  for (std::size_t s = 0; s < scenarios.size(); ++s) {
    const int x0 = left + int(s) * groupWidth + 12;
    for (int m = 0; m < 6; ++m) {
      const CaseResult *r = Find(results, scenarios[s], barMethods[m]);
      if (r == nullptr)
        continue;
      const int x = x0 + m * barWidth;
      const double centre = x + (barWidth - 2) / 2.0;
      svg += "<rect x=\"" + std::to_string(x) + "\" y=\"" + Number(y(r->frame.median), "%.1f") +
             "\" width=\"" + std::to_string(barWidth - 2) + "\" height=\"" +
             Number(y(0) - y(r->frame.median), "%.1f") + "\" fill=\"" + colours[m] + "\"/>";
      svg += "<line x1=\"" + Number(centre, "%.1f") + "\" x2=\"" + Number(centre, "%.1f") + "\" y1=\"" +
             Number(y(r->frame.p5), "%.1f") + "\" y2=\"" + Number(y(r->frame.p95), "%.1f") +
             "\" stroke=\"black\"/>";
      if (r->frame.p99 <= axisTop) // Off the chart: left out rather than drawn at its top.
        svg += "<line x1=\"" + Number(centre - 3, "%.1f") + "\" x2=\"" + Number(centre + 3, "%.1f") +
               "\" y1=\"" + Number(y(r->frame.p99), "%.1f") + "\" y2=\"" + Number(y(r->frame.p99), "%.1f") +
               "\" stroke=\"black\"/>\n";
    }
    if (const CaseResult *floor = Find(results, scenarios[s], "0")) {
      svg += "<line x1=\"" + std::to_string(x0 - 4) + "\" x2=\"" + std::to_string(x0 + 6 * barWidth + 2) +
             "\" y1=\"" + Number(y(floor->frame.median), "%.1f") + "\" y2=\"" +
             Number(y(floor->frame.median), "%.1f") +
             "\" stroke=\"#d62728\" stroke-width=\"2\" stroke-dasharray=\"4 2\"/>\n";
    }
    svg += "<text x=\"" + std::to_string(x0 + 3 * barWidth) + "\" y=\"" +
           std::to_string(top + plotHeight + 16) + "\" text-anchor=\"middle\">" + XmlEscape(scenarios[s]) +
           "</text>\n";
  }
  svg += "<line x1=\"" + std::to_string(left) + "\" x2=\"" + std::to_string(left) + "\" y1=\"" +
         std::to_string(top) + "\" y2=\"" + std::to_string(top + plotHeight) + "\" stroke=\"black\"/>\n";
  for (int m = 0; m < 6; ++m) {
    const int x = left + m * 90;
    const int legendY = top + plotHeight + 40;
    svg += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(legendY - 9) +
           "\" width=\"10\" height=\"10\" fill=\"" + colours[m] + "\"/><text x=\"" + std::to_string(x + 14) +
           "\" y=\"" + std::to_string(legendY) + "\">" +
           (m < 4 ? std::string("mode ") + barMethods[m] : std::string(barMethods[m]) + " (ref.)") +
           "</text>\n";
  }
  svg += "</svg>\n";
  return svg;
}

bool ReadResultsJson(const std::string &text, std::vector<CaseResult> &results, std::string &error) {
  JsonValue document;
  if (!ParseJson(text, document, error))
    return false;
  const JsonValue *list = document.Find("results");
  if (list == nullptr || list->type != JsonValue::Type::Array) {
    error = "no \"results\" array";
    return false;
  }
  results.clear();
  for (const JsonValue &item : list->items) {
    const JsonValue *scenario = item.Find("scenario");
    const JsonValue *method = item.Find("method");
    const JsonValue *median = item.Find("median_ms");
    if (scenario == nullptr || method == nullptr || median == nullptr ||
        scenario->type != JsonValue::Type::String || method->type != JsonValue::Type::String ||
        median->type != JsonValue::Type::Number) {
      error = "a result without scenario, method or median_ms";
      return false;
    }
    CaseResult result;
    result.scenario = scenario->text;
    result.method = method->text;
    result.frame.median = median->number;
    if (const JsonValue *uncertainty = item.Find("median_uncertainty"))
      if (uncertainty->type == JsonValue::Type::Number)
        result.uncertainty = uncertainty->number;
    results.push_back(result);
  }
  return true;
}

std::vector<CompareRow> CompareResults(const std::vector<CaseResult> &older,
                                       const std::vector<CaseResult> &newer) {
  std::vector<CompareRow> rows;
  for (const CaseResult &current : newer) {
    const CaseResult *before = Find(older, current.scenario, current.method);
    if (before == nullptr)
      continue;
    CompareRow row;
    row.scenario = current.scenario;
    row.method = current.method;
    row.oldMedian = before->frame.median;
    row.newMedian = current.frame.median;
    row.comparison =
        Compare(before->frame.median, before->uncertainty, current.frame.median, current.uncertainty);
    rows.push_back(row);
  }
  return rows;
}

void WriteCompareTable(std::FILE *out, const std::vector<CompareRow> &rows) {
  std::fprintf(out, "\n%-10s %-6s %9s %9s %15s  %s\n", "scenario", "method", "old ms", "new ms", "new/old",
               "change");
  for (const CompareRow &row : rows) {
    const char *verdict = row.comparison.verdict > 0   ? "slower"
                          : row.comparison.verdict < 0 ? "faster"
                                                       : "within noise";
    std::fprintf(out, "%-10s %-6s %9.3f %9.3f %7.3f +- %5.3f  %s\n", row.scenario.c_str(), row.method.c_str(),
                 row.oldMedian, row.newMedian, row.comparison.ratio, row.comparison.uncertainty, verdict);
  }
  std::fprintf(out,
               "new/old +- its standard uncertainty; a change counts when it exceeds twice that and %g%%.\n",
               kNoiseFloor * 100);
}
