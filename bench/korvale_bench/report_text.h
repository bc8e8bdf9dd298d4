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
// Every digit a double holds, so that a reader gets the same number back; empty for NaN.
std::string Exact(double value);
// As Number, but "-" for what is not a number.
std::string Cell(double value, const char *format);
std::string XmlEscape(const std::string &text);
// The scenarios in the order the results first name them.
std::vector<std::string> ScenariosInOrder(const std::vector<CaseResult> &results);
// "1.020 [1.010,1.030]", "1.200 [-]" without an interval, "-" without a value; `format` for each.
std::string IntervalText(const Interval &interval, const char *format = "%.3f");

} // namespace report_text
