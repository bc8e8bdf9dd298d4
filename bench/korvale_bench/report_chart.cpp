#include "report.h"

#include "report_text.h"

#include <algorithm>
#include <cmath>
#include <string>

using report_text::IntervalText;
using report_text::Number;
using report_text::ScenariosInOrder;
using report_text::XmlEscape;

std::string SvgText(const RunInfo &info, const std::vector<CaseResult> &results) {
  // One bar per method that has a baseline: its ratio, the whisker its 95 % interval, a line at 1.
  const char *const barMethods[] = {"1", "2", "3", "4", "arrays"};
  const char *const colours[] = {"#4e79a7", "#f28e2b", "#59a14f", "#b07aa1", "#9c755f"};
  constexpr int kBars = 5;
  const std::vector<std::string> scenarios = ScenariosInOrder(results);
  const int barWidth = 16;
  const int groupWidth = kBars * barWidth + 24;
  const int left = 56, top = 40, plotHeight = 260, bottom = 70;
  const int width = std::max(left + std::max(1, int(scenarios.size())) * groupWidth + 16, left + 5 * 110);
  const int height = top + plotHeight + bottom;

  double highest = 1.0;
  for (const CaseResult &r : results)
    for (double value : {r.toBaseline.ratio, r.toBaseline.high})
      if (std::isfinite(value))
        highest = std::max(highest, value);
  // A round top for the axis: 1, 2 or 5 times a power of ten.
  double step = std::pow(10.0, std::floor(std::log10(highest / 5.0)));
  for (double factor : {1.0, 2.0, 5.0, 10.0})
    if (highest / (step * factor) <= 6.0) {
      step *= factor;
      break;
    }
  const double axisTop = step * std::ceil(highest / step + 1e-9);
  auto y = [&](double ratio) {
    return Number(top + plotHeight - plotHeight * std::clamp(ratio, 0.0, axisTop) / axisTop, "%.1f");
  };

  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                    "\" height=\"" + std::to_string(height) +
                    "\" font-family=\"sans-serif\" font-size=\"11\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  svg += "<text x=\"" + std::to_string(left) + "\" y=\"16\" font-size=\"13\">Frame time over the baseline, " +
         std::to_string(info.context.width) + "x" + std::to_string(info.context.height) + ", " +
         XmlEscape(info.context.renderer) + "</text>\n";
  svg += "<text x=\"" + std::to_string(left) +
         "\" y=\"30\" fill=\"#555\">whiskers: 95 % interval; baseline vbo, for mode 1 vbo-full (the same "
         "triangles); dashed: 1</text>\n";
  for (double tick = 0.0; tick <= axisTop + 1e-9; tick += step) {
    svg += "<line x1=\"" + std::to_string(left) + "\" x2=\"" + std::to_string(width - 16) + "\" y1=\"" +
           y(tick) + "\" y2=\"" + y(tick) + "\" stroke=\"#ddd\"/>";
    svg += "<text x=\"" + std::to_string(left - 6) + "\" y=\"" + Number(std::stod(y(tick)) + 4, "%.1f") +
           "\" text-anchor=\"end\">" + Number(tick, "%g") + "</text>\n";
  }
  svg += "<line x1=\"" + std::to_string(left) + "\" x2=\"" + std::to_string(width - 16) + "\" y1=\"" +
         y(1.0) + "\" y2=\"" + y(1.0) + "\" stroke=\"#d62728\" stroke-dasharray=\"4 2\"/>\n";
  for (std::size_t s = 0; s < scenarios.size(); ++s) {
    const int x0 = left + int(s) * groupWidth + 12;
    for (int m = 0; m < kBars; ++m) {
      const CaseResult *r = FindCase(results, scenarios[s], barMethods[m]);
      if (r == nullptr || !std::isfinite(r->toBaseline.ratio))
        continue;
      const int x = x0 + m * barWidth;
      const std::string centre = Number(x + (barWidth - 2) / 2.0, "%.1f");
      svg += "<rect x=\"" + std::to_string(x) + "\" y=\"" + y(r->toBaseline.ratio) + "\" width=\"" +
             std::to_string(barWidth - 2) + "\" height=\"" +
             Number(std::stod(y(0.0)) - std::stod(y(r->toBaseline.ratio)), "%.1f") + "\" fill=\"" +
             colours[m] + "\"><title>" + XmlEscape(r->scenario) + " method " + r->method + ": " +
             IntervalText(r->toBaseline) + " x " + r->baseline + "</title></rect>";
      if (std::isfinite(r->toBaseline.low))
        svg += "<line x1=\"" + centre + "\" x2=\"" + centre + "\" y1=\"" + y(r->toBaseline.low) + "\" y2=\"" +
               y(r->toBaseline.high) + "\" stroke=\"black\" stroke-width=\"1.5\"/>";
      svg += "\n";
    }
    svg += "<text x=\"" + std::to_string(x0 + kBars * barWidth / 2) + "\" y=\"" +
           std::to_string(top + plotHeight + 16) + "\" text-anchor=\"middle\">" + XmlEscape(scenarios[s]) +
           "</text>\n";
  }
  svg += "<line x1=\"" + std::to_string(left) + "\" x2=\"" + std::to_string(left) + "\" y1=\"" +
         std::to_string(top) + "\" y2=\"" + std::to_string(top + plotHeight) + "\" stroke=\"black\"/>\n";
  for (int m = 0; m < kBars; ++m) {
    const int x = left + m * 110;
    const int legendY = top + plotHeight + 40;
    svg += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(legendY - 9) +
           "\" width=\"10\" height=\"10\" fill=\"" + colours[m] + "\"/><text x=\"" + std::to_string(x + 14) +
           "\" y=\"" + std::to_string(legendY) + "\">" +
           (m < 4 ? std::string("mode ") + barMethods[m] : std::string(barMethods[m])) + " / " +
           BaselineOf(barMethods[m]) + "</text>\n";
  }
  svg += "</svg>\n";
  return svg;
}
