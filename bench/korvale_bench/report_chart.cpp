/*
 * Draws a result file as one standalone SVG image, built up as a string. SvgText takes the order
 * of scenarios and methods from the results, and a method's index in that order fixes its place
 * within every group of bars. Cases or comparison rows become bars with tooltips, which a Chart
 * turns into markup while a running vertical position moves down the page. The title goes first,
 * then the panels from top to bottom, and Finish last, because the image's height is wherever the
 * last panel ended.
 */
#include "report.h"

#include "report_text.h"

#include <algorithm>
#include <cmath>
#include <string>

using report_text::IntervalText;
using report_text::Number;
using report_text::ScenariosInOrder;
using report_text::XmlEscape;

namespace {

// The methods in the order the results name them, each with its colour.
const char *MethodColour(std::size_t index) {
  static const char *const colours[] = {"#4e79a7", "#f28e2b", "#59a14f", "#b07aa1", "#9c755f",
                                        "#76b7b2", "#edc948", "#bab0ac", "#ff9da7", "#e15759"};
  // Past the tenth method the colours start over: index 10 gets the colour of index 0.
  return colours[index % (sizeof colours / sizeof *colours)];
}

// A row that isn't judged is grey whatever verdict it carries, so that test comes first. The
// colours are repeated in SvgText's verdict legend and have to change together with it.
const char *VerdictColour(const ComparisonRow &row) {
  if (!row.judged)
    return "#c7c7c7";
  switch (row.judgement.verdict) {
  case Verdict::Slower:
    return "#d62728";
  case Verdict::Faster:
    return "#2ca02c";
  case Verdict::Same:
    return "#7f7f7f";
  // Leaves the switch for the shared colour below, which also catches a value outside the
  // enumeration.
  case Verdict::Inconclusive:
    break;
  }
  return "#ffbb78";
}

// "0" is tested first because it is one character long too and would otherwise read "mode 0". So
// "3" gives "mode 3", while "vbo" stays as it is.
std::string MethodLabel(const std::string &method) {
  return method == "0" ? "floor" : method.size() == 1 ? "mode " + method : method;
}

// Pixels a text takes at the chart's 11 px sans-serif, generously: a legend laid out by it never
// runs into the next entry.
double TextWidth(const std::string &text) { return 7.0 * static_cast<double>(text.size()); }

// A round step for an axis that spans `span`: 1, 2 or 5 times a power of ten, 4 to 8 steps.
double AxisStep(double span) {
  // The span must be above zero for the logarithm; Panel widens an empty range before calling. For
  // a span of 1.3, 1.3 / 5 = 0.26 gives a power of 0.1; 13 steps of 0.1 are too many, 6.5 steps of
  // 0.2 fit, so the step is 0.2.
  double step = std::pow(10.0, std::floor(std::log10(span / 5.0)));
  for (double factor : {1.0, 2.0, 5.0, 10.0})
    if (span / (step * factor) <= 8.0)
      return step * factor;
  return step * 10.0;
}

// One bar: its scenario's group, its place in the group (a method keeps its place in every panel),
// colour, tooltip and value.
struct Bar {
  std::string scenario;
  // Counted from 0 at the group's left edge; a slot with no bar stays empty rather than being
  // closed up.
  std::size_t slot;
  std::string colour, title;
  // Without a finite value no bar is drawn; without a finite low end the bar has no whisker.
  Interval value;
};

struct Legend {
  std::string label, colour;
};

// Markup is appended in drawing order, and SVG paints later elements over earlier ones: grid lines
// lie under the bars, and each bar lies under its own whisker.
class Chart {
public:
  Chart(int width, int left) : width_(width), left_(left) {}

  // A panel of bars grouped by scenario: its axis from `floor` (0, or a ratio axis's low end) with
  // ticks, the axis's label turned along it, the bars with their intervals, the scenarios' names
  // and the legend; `mark` draws a dashed line at that value (1 for ratios).
  void Panel(const std::string &heading, const std::string &axisLabel,
             const std::vector<std::string> &scenarios, const std::vector<Bar> &bars, std::size_t perGroup,
             const std::vector<Legend> &legend, double mark) {
    constexpr int kPlotHeight = 220;
    top_ += 8;
    svg_ += Text(left_, top_ + 12, heading, "font-size=\"13\" font-weight=\"bold\"");
    top_ += 24;
    // Times stand on 0; ratios on their mark, 1, with the axis spanning what the bars and whiskers
    // reach, so that a change of a few per cent shows.
    const bool fromMark = std::isfinite(mark);
    double low = fromMark ? mark : 0.0, high = fromMark ? mark : 0.0;
    // Whiskers count towards the range as well as values. Numbers that aren't finite are passed
    // over, since one infinite bound would leave the axis without a usable step.
    for (const Bar &bar : bars)
      for (double v : {bar.value.value, bar.value.low, bar.value.high})
        if (std::isfinite(v)) {
          high = std::max(high, v);
          low = std::min(low, v);
        }
    // The margin is 8 % of the range but at least 0.02, so the axis has some height even when
    // every ratio is exactly 1. A ratio of 1.05 with an interval of 1.03 to 1.07 reaches from 1 to
    // 1.07, and the margin makes that 0.98 to 1.09.
    if (fromMark) {
      const double margin = std::max(0.02, (high - low) * 0.08);
      high += margin;
      low = std::max(0.0, low - margin);
    }
    // Reached when no time is finite or all are zero: the axis then runs from 0 to 1 instead of
    // dividing by zero in y below.
    if (!(high > low))
      high = low + 1.0;
    const double step = AxisStep(high - low);
    // Both ends move outwards to whole steps: 0.98 to 1.09 with a step of 0.02 becomes 0.98 to
    // 1.10. The 1e-9 keeps an end already on a step from being pushed one further by rounding.
    low = step * std::floor(low / step + 1e-9);
    const double axisTop = step * std::ceil(high / step - 1e-9);
    const double base = fromMark ? mark : 0.0;
    const int plotTop = top_, plotBottom = top_ + kPlotHeight, right = width_ - 16;
    // SVG's y grows downwards, hence the subtraction from the bottom. The clamp pins an infinite
    // upper bound to the top edge of the plot.
    auto y = [&](double v) {
      return plotBottom - kPlotHeight * (std::clamp(v, low, axisTop) - low) / (axisTop - low);
    };
    // Adding the step repeatedly gathers rounding error; the small allowance keeps the topmost
    // tick from being lost to it.
    for (double tick = low; tick <= axisTop + step * 1e-6; tick += step) {
      svg_ += Line(left_, y(tick), right, y(tick), "stroke=\"#ddd\"");
      svg_ += Text(left_ - 6, y(tick) + 4, Number(tick, "%g"), "text-anchor=\"end\"");
    }
    if (std::isfinite(mark))
      svg_ += Line(left_, y(mark), right, y(mark), "stroke=\"#333\" stroke-dasharray=\"4 3\"");
    svg_ += Line(left_, plotTop, left_, plotBottom, "stroke=\"black\"");
    svg_ += Line(left_, plotBottom, right, plotBottom, "stroke=\"black\"");
    // The axis's label, turned to run up beside it.
    const double middle = (plotTop + plotBottom) / 2.0;
    // The rotation is about the text's own anchor point, so the label stays centred on the plot's
    // height.
    svg_ += "<text x=\"18\" y=\"" + Number(middle, "%.1f") + "\" transform=\"rotate(-90 18 " +
            Number(middle, "%.1f") + ")\" text-anchor=\"middle\">" + XmlEscape(axisLabel) + "</text>\n";

    // The lower limits of 1 here and below avoid a division by zero when the results are empty.
    const double groupWidth = static_cast<double>(right - left_) / std::max<std::size_t>(1, scenarios.size());
    // Bars are at most 16 px wide, and 12 px of each group are kept free as the gap to its
    // neighbours. A group of 133 px with 9 methods gets bars of 121 / 9, about 13.4 px.
    const double barWidth = std::min(16.0, (groupWidth - 12.0) / std::max<std::size_t>(1, perGroup));
    for (std::size_t s = 0; s < scenarios.size(); ++s) {
      const double x0 = left_ + groupWidth * static_cast<double>(s) +
                        (groupWidth - barWidth * static_cast<double>(perGroup)) / 2.0;
      for (const Bar &bar : bars) {
        if (bar.scenario != scenarios[s])
          continue;
        const double x = x0 + barWidth * static_cast<double>(bar.slot);
        if (!std::isfinite(bar.value.value))
          continue;
        // A ratio below the mark hangs down from it and one above stands on it, so which end is
        // the top depends on the value.
        const double top = std::min(y(bar.value.value), y(base)),
                     bottom = std::max(y(bar.value.value), y(base));
        // The bar is 2 px narrower than its place, to separate neighbours, and at least 1 px high,
        // so that a ratio of exactly 1 still shows and has a tooltip to hover over.
        svg_ += "<rect x=\"" + Number(x, "%.1f") + "\" y=\"" + Number(top, "%.1f") + "\" width=\"" +
                Number(barWidth - 2.0, "%.1f") + "\" height=\"" +
                Number(std::max(1.0, bottom - top), "%.1f") + "\" fill=\"" + bar.colour + "\"><title>" +
                XmlEscape(bar.title) + "</title></rect>";
        if (std::isfinite(bar.value.low)) {
          const double centre = x + (barWidth - 2.0) / 2.0;
          svg_ += Line(centre, y(bar.value.low), centre, y(bar.value.high),
                       "stroke=\"black\" stroke-width=\"1.5\"");
          svg_ += Line(centre - 3, y(bar.value.low), centre + 3, y(bar.value.low), "stroke=\"black\"");
          svg_ += Line(centre - 3, y(bar.value.high), centre + 3, y(bar.value.high), "stroke=\"black\"");
        }
        svg_ += "\n";
      }
      svg_ += Text(left_ + groupWidth * (static_cast<double>(s) + 0.5), plotBottom + 16, scenarios[s],
                   "text-anchor=\"middle\"");
    }
    top_ = plotBottom + 30;
    // The legend, entry after entry, a new line where the next would not fit.
    double x = left_;
    for (const Legend &entry : legend) {
      const double entryWidth = 14.0 + TextWidth(entry.label) + 16.0;
      // An entry already at the left edge stays there even when it is too wide, since a new line
      // would give it no more room.
      if (x > left_ && x + entryWidth > right) {
        x = left_;
        top_ += 18;
      }
      svg_ += "<rect x=\"" + Number(x, "%.1f") + "\" y=\"" + std::to_string(top_ - 9) +
              "\" width=\"10\" height=\"10\" fill=\"" + entry.colour + "\"/>";
      svg_ += Text(x + 14.0, top_, entry.label, "");
      x += entryWidth;
    }
    top_ += 14;
  }

  void Title(const std::string &title, const std::string &subtitle) {
    svg_ += Text(left_, 18, title, "font-size=\"14\"");
    svg_ += Text(left_, 34, subtitle, "fill=\"#555\"");
    // Set outright, not added to: a title written after a panel would send the next panel back
    // over it.
    top_ = 40;
  }

  std::string Finish() const {
    // The viewBox equals the size, so one unit is one pixel. The white rectangle comes before the
    // gathered markup to lie beneath it.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width_) + "\" height=\"" +
           std::to_string(top_ + 8) + "\" viewBox=\"0 0 " + std::to_string(width_) + " " +
           std::to_string(top_ + 8) +
           "\" font-family=\"sans-serif\" font-size=\"11\">\n<rect width=\"100%\" height=\"100%\" "
           "fill=\"white\"/>\n" +
           svg_ + "</svg>\n";
  }

private:
  static std::string Line(double x1, double y1, double x2, double y2, const std::string &style) {
    return "<line x1=\"" + Number(x1, "%.1f") + "\" y1=\"" + Number(y1, "%.1f") + "\" x2=\"" +
           Number(x2, "%.1f") + "\" y2=\"" + Number(y2, "%.1f") + "\" " + style + "/>";
  }
  // The text is escaped here, so callers pass it plain; the style goes in as it is and must
  // already be well-formed attributes.
  static std::string Text(double x, double y, const std::string &text, const std::string &style) {
    return "<text x=\"" + Number(x, "%.1f") + "\" y=\"" + Number(y, "%.1f") + "\"" +
           (style.empty() ? "" : " ") + style + ">" + XmlEscape(text) + "</text>\n";
  }

  int width_, left_;
  int top_ = 0;
  std::string svg_;
};

// The slot comes from the method's position in `methods`, which must be the list the other panel
// uses for the columns to line up. A method missing from it lands one place past the group's last.
std::vector<Bar> RowBars(const std::vector<ComparisonRow> &rows, const std::vector<std::string> &methods,
                         const std::string &what) {
  std::vector<Bar> bars;
  for (const ComparisonRow &row : rows) {
    const std::size_t slot =
        static_cast<std::size_t>(std::find(methods.begin(), methods.end(), row.method) - methods.begin());
    bars.push_back({row.scenario, slot, VerdictColour(row),
                    row.scenario + " " + MethodLabel(row.method) + " " + what + ": " +
                        IntervalText(row.ratio) + ", " +
                        (row.judged ? JudgementText(row.judgement) : "not judged"),
                    row.ratio});
  }
  return bars;
}

} // namespace

std::string SvgText(const ResultsFile &file) {
  const std::vector<std::string> scenarios = ScenariosInOrder(file.results);
  std::vector<std::string> methods;
  for (const CaseResult &r : file.results)
    if (std::find(methods.begin(), methods.end(), r.method) == methods.end())
      methods.push_back(r.method);
  const int left = 64;
  const double perMethod = 13.0;
  // The 16 px beside `left` match the right margin in Panel, and each scenario gets 13 px per
  // method plus 16, which keeps bars at least 13 px wide after the gap. For 8 scenarios and 9
  // methods that is 80 + 8 * 133 = 1144 px; smaller results get 760.
  const int width =
      std::max(760, left + 16 +
                        static_cast<int>(scenarios.size()) *
                            static_cast<int>(perMethod * static_cast<double>(methods.size()) + 16.0));
  Chart chart(width, left);
  const RunContext &c = file.info.context;
  chart.Title("korvale-bench: " + c.renderer + ", " + std::to_string(c.width) + "x" +
                  std::to_string(c.height) + ", commit " + c.commit +
                  (file.info.stoppedBy.empty() ? "" : " (partial)"),
              "bars: milliseconds per frame; whiskers: 95 % interval over the runs");

  std::vector<Bar> times;
  std::vector<Legend> methodLegend;
  for (std::size_t m = 0; m < methods.size(); ++m)
    methodLegend.push_back({MethodLabel(methods[m]), MethodColour(m)});
  for (const std::string &scenario : scenarios)
    for (std::size_t m = 0; m < methods.size(); ++m)
      if (const CaseResult *r = FindCase(file.results, scenario, methods[m]))
        times.push_back(
            {scenario, m, MethodColour(m),
             scenario + " " + MethodLabel(r->method) + ": " + IntervalText(r->time, "%.3f") + " ms",
             r->time});
  // The NaN means no mark: the bars stand on 0 and no dashed line is drawn.
  chart.Panel("Frame time per method", "milliseconds per frame", scenarios, times, methods.size(),
              methodLegend, std::nan(""));

  // The ratios stand where their methods stand in the panel above, coloured by their verdict.
  const std::vector<Legend> verdictLegend = {{"slower", "#d62728"},
                                             {"faster", "#2ca02c"},
                                             {"same", "#7f7f7f"},
                                             {"inconclusive", "#ffbb78"},
                                             {"not judged (the machine's state)", "#c7c7c7"}};
  // Only one lower panel is drawn: a comparison takes precedence over --reference rows, and the
  // baselines appear when there are neither.
  if (!file.comparison.empty()) {
    chart.Panel("This run against the other side", "this / other, 95 % interval", scenarios,
                RowBars(file.comparison, methods, "this / other"), methods.size(), verdictLegend, 1.0);
  } else if (!file.reference.empty()) {
    chart.Panel("Each method against " + MethodLabel(file.info.reference),
                "method / " + MethodLabel(file.info.reference) + ", 95 % interval", scenarios,
                RowBars(file.reference, methods, "/ " + file.info.reference), methods.size(), verdictLegend,
                1.0);
  } else {
    std::vector<Bar> ratios;
    for (const std::string &scenario : scenarios)
      for (std::size_t m = 0; m < methods.size(); ++m) {
        const CaseResult *r = FindCase(file.results, scenario, methods[m]);
        // The floor and the references have no baseline, so their places stay empty here, and the
        // legend below leaves them out by the same rule.
        if (r == nullptr || r->baseline.empty())
          continue;
        ratios.push_back({scenario, m, MethodColour(m),
                          scenario + " " + MethodLabel(r->method) + " / " + r->baseline + ": " +
                              IntervalText(r->toBaseline),
                          r->toBaseline});
      }
    std::vector<Legend> legend;
    for (std::size_t m = 0; m < methods.size(); ++m)
      if (!BaselineOf(methods[m]).empty())
        legend.push_back({MethodLabel(methods[m]) + " / " + BaselineOf(methods[m]), MethodColour(m)});
    chart.Panel("Each method against the reference that draws the same triangles",
                "method / baseline, 95 % interval", scenarios, ratios, methods.size(), legend, 1.0);
  }
  return chart.Finish();
}
