#include "report_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace report_text {

std::string XmlEscape(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '&')
      out += "&amp;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

std::string Number(double value, const char *format) {
  if (!std::isfinite(value))
    return "";
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Cell(double value, const char *format) {
  return std::isfinite(value) ? Number(value, format) : std::string("-");
}

std::vector<std::string> ScenariosInOrder(const std::vector<CaseResult> &results) {
  std::vector<std::string> names;
  for (const CaseResult &result : results)
    if (std::find(names.begin(), names.end(), result.scenario) == names.end())
      names.push_back(result.scenario);
  return names;
}

double RelativeHalfWidth(const RatioInterval &interval) {
  if (!std::isfinite(interval.ratio) || !std::isfinite(interval.low) || !std::isfinite(interval.high) ||
      interval.ratio <= 0.0)
    return kNone;
  return std::max(interval.high / interval.ratio - 1.0, 1.0 - interval.low / interval.ratio);
}

std::string IntervalText(const RatioInterval &interval) {
  if (!std::isfinite(interval.ratio))
    return "-";
  if (!std::isfinite(interval.low))
    return Number(interval.ratio, "%.3f") + " [-]";
  return Number(interval.ratio, "%.3f") + " [" + Number(interval.low, "%.3f") + "," +
         Number(interval.high, "%.3f") + "]";
}

} // namespace report_text
