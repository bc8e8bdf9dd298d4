// The number and interval texts that the bench's writers share. Portable, no display needed.
#pragma once

#include "report.h"

#include <limits>
#include <string>
#include <vector>

namespace report_text {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// A number in printf's format, or an empty text for NaN and infinities.
std::string Number(double value, const char *format = "%.6g");
// As Number, but "-" for what is not a number.
std::string Cell(double value, const char *format);
std::string XmlEscape(const std::string &text);
// The scenarios in the order the results first name them.
std::vector<std::string> ScenariosInOrder(const std::vector<CaseResult> &results);
// The interval's half widths relative to its ratio, the wider side.
double RelativeHalfWidth(const RatioInterval &interval);
// "1.020 [1.010,1.030]", "1.200 [-]" without an interval, "-" without a ratio.
std::string IntervalText(const RatioInterval &interval);

} // namespace report_text
