#include "report.h"

#include "report_text.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

using report_text::kNone;
using report_text::Number;
using report_text::RelativeHalfWidth;

RunContext::RunContext() : loadStart(kNone), loadEnd(kNone) {}

CaseResult::CaseResult() : spanRefreshUs(kNone), toBaseline{kNone, kNone, kNone}, ratioToFloor(kNone) {}

std::string BaselineOf(const std::string &method) {
  if (method == "1")
    return "vbo-full";
  if (method == "2" || method == "3" || method == "4" || method == "arrays")
    return "vbo";
  return "";
}

void FillRatios(std::vector<CaseResult> &results) {
  for (CaseResult &result : results) {
    result.baseline = BaselineOf(result.method);
    const CaseResult *baseline =
        result.baseline.empty() ? nullptr : FindCase(results, result.scenario, result.baseline);
    result.toBaseline = baseline != nullptr ? PairedRatio(result.blockMs, baseline->blockMs, result.runBlocks)
                                            : RatioInterval{kNone, kNone, kNone};
    const CaseResult *floor = FindCase(results, result.scenario, "0");
    result.ratioToFloor =
        floor != nullptr && floor->frame.median > 0.0 ? result.frame.median / floor->frame.median : kNone;
  }
}

std::vector<std::string> CollectWarnings(const RunInfo &info, const std::vector<CaseResult> &results) {
  std::vector<std::string> warnings;
  for (const CaseResult &r : results) {
    const double half = RelativeHalfWidth(r.toBaseline);
    if (std::isfinite(half) && half > 0.05)
      warnings.push_back(r.scenario + " method " + r.method + ": the interval against " + r.baseline + ", " +
                         Number(r.toBaseline.low, "%.3f") + " to " + Number(r.toBaseline.high, "%.3f") +
                         ", is wider than +-5 %");
  }
  const std::size_t cpus = info.context.cpusAllowed.size();
  const std::pair<const char *, double> loads[] = {{"start", info.context.loadStart},
                                                   {"end", info.context.loadEnd}};
  for (const auto &[when, load] : loads)
    if (cpus > 0 && std::isfinite(load) && load > static_cast<double>(cpus))
      warnings.push_back(std::string("the load average at the ") + when + ", " + Number(load, "%.2f") +
                         ", is above the " + std::to_string(cpus) +
                         " CPUs this process may use: the methods shared them with other work");
  if (!info.swapIntervalGranted)
    warnings.push_back("swap interval 0 was not granted: a frame may include waiting for the display");
  return warnings;
}

const CaseResult *FindCase(const std::vector<CaseResult> &results, const std::string &scenario,
                           const std::string &method) {
  for (const CaseResult &result : results)
    if (result.scenario == scenario && result.method == method)
      return &result;
  return nullptr;
}

bool ReadTextFile(const std::string &path, std::string &text) {
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return false;
  std::ostringstream contents;
  contents << file.rdbuf();
  if (file.bad())
    return false;
  text = contents.str();
  return true;
}
