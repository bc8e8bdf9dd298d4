/*
 * Builds a Markdown report: a line describing the run, a table of the cases, and up to two
 * comparison tables that appear only when they have rows. Table cells go through Row, which
 * escapes them, so callers hand over plain text; text outside the tables is escaped where it is
 * joined in.
 */
#include "report.h"

#include "report_text.h"

#include <string>

using report_text::Cell;
using report_text::IntervalText;

namespace {

// A cell's text with the table's own marks escaped.
std::string Escaped(const std::string &text) {
  // The backslash is escaped as well, or one in the text would take away the effect of the next
  // mark: a|b_c becomes a\|b\_c.
  std::string out;
  for (char c : text) {
    if (c == '|' || c == '\\' || c == '*' || c == '_' || c == '`')
      out += '\\';
    out += c;
  }
  return out;
}

// Cells must be as many as the header's names, since nothing here checks it.
std::string Row(const std::vector<std::string> &cells) {
  std::string line = "|";
  for (const std::string &cell : cells)
    line += " " + Escaped(cell) + " |";
  return line + "\n";
}

// The header row and the alignment row: text columns left, numbers right.
std::string Header(const std::vector<std::string> &names, std::size_t textColumns) {
  // The bar at the end opens the alignment row: three names with two text columns give
  // |---|---|---:|.
  std::string text = Row(names) + "|";
  for (std::size_t i = 0; i < names.size(); ++i)
    text += i < textColumns ? "---|" : "---:|";
  return text + "\n";
}

std::string Rows(const std::vector<ComparisonRow> &rows) {
  std::string text =
      Header({"scenario", "method", "this ms", "other ms", "ratio [95 %]", "runs", "verdict"}, 2);
  for (const ComparisonRow &row : rows)
    text += Row({row.scenario, row.method, Cell(row.thisMs, "%.3f"), Cell(row.otherMs, "%.3f"),
                 IntervalText(row.ratio), std::to_string(row.ratio.samples),
                 row.judged ? JudgementText(row.judgement) : "not judged"});
  return text;
}

} // namespace

std::string MarkdownText(const ResultsFile &file) {
  const RunContext &c = file.info.context;
  std::string text =
      Escaped("korvale-bench " + file.info.benchVersion + ", commit " + c.commit + ", " + c.renderer + ", " +
              std::to_string(c.width) + "x" + std::to_string(c.height) + ", " + c.utc +
              (file.info.stoppedBy.empty() ? "" : ", partial: stopped by " + file.info.stoppedBy)) +
      "\n\n";
  text += Header({"scenario", "method", "ms per frame [95 %]", "median ms", "runs", "clean %", "triangles",
                  "baseline", "/baseline [95 %]"},
                 2);
  for (const CaseResult &r : file.results)
    text += Row({r.scenario, r.method, IntervalText(r.time, "%.3f"), Cell(r.frame.median, "%.3f"),
                 std::to_string(r.runBlocks.size()), Cell(r.cleanShare * 100.0, "%.0f"),
                 std::to_string(r.trianglesPerFrame), r.baseline.empty() ? "-" : r.baseline,
                 IntervalText(r.toBaseline) + (r.baselineContention ? " (contention)" : "")});
  // The leading line break leaves an empty line after the table; without it the sentence would be
  // taken as another row.
  if (!file.reference.empty())
    text += "\nEach method against " + Escaped(file.info.reference) + ", this / reference:\n\n" +
            Rows(file.reference);
  if (!file.comparison.empty())
    text += "\nThis run against the other side, this / other:\n\n" + Rows(file.comparison);
  return text;
}
