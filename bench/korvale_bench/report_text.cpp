/*
 * Turns numbers, intervals and strings into text for the bench's writers, with a value that is not
 * finite standing for a missing figure. Number does the formatting and leaves such a value empty;
 * Cell and IntervalText build on it but show a dash.
 */
#include "report_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace report_text {

// One pass over the source, so the ampersands it adds are not escaped again. Apostrophes pass
// unchanged: an attribute value needs double quotes around it.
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
  // A longer result is cut to 63 characters; the format must take exactly one double.
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Exact(double value) {
  if (!std::isfinite(value))
    return "";
  // The shortest of the forms that read back as the same double.
  char text[64];
  // 0.1 stops at 15 digits, while 0.1 + 0.2 needs 17 to differ from 0.3; 17 are enough for any
  // IEEE double.
  for (int digits = 15; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value)
      break;
  }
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

std::string IntervalText(const Interval &interval, const char *format) {
  if (!std::isfinite(interval.value))
    return "-";
  if (!std::isfinite(interval.low))
    return Number(interval.value, format) + " [-]";
  return Number(interval.value, format) + " [" + Number(interval.low, format) + "," +
         Number(interval.high, format) + "]";
}

} // namespace report_text
