// The portable half of korvale-bench: statistics, the comparison of two results, option parsing
// and the files it writes.
#include "json.h"
#include "options.h"
#include "report.h"
#include "stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

TEST(BenchStats, SummariesOfSmallSamples) {
  struct Case {
    std::vector<double> samples;
    double median, p5, p95, min, max, mean, stddev;
  };
  const Case cases[] = {
      {{}, 0, 0, 0, 0, 0, 0, 0},
      {{7}, 7, 7, 7, 7, 7, 7, 0},
      {{3, 1}, 2, 1.1, 2.9, 1, 3, 2, std::sqrt(2.0)},
      // Unsorted, with an outlier: the median and low percentiles ignore it, the mean does not.
      {{5, 1, 4, 2, 3, 100}, 3.5, 1.25, 76.25, 1, 100, 115.0 / 6, 39.6253286},
      {{2, 2, 2, 2}, 2, 2, 2, 2, 2, 2, 0},
  };
  for (const Case &c : cases) {
    const Summary s = Summarize(c.samples);
    SCOPED_TRACE(testing::PrintToString(c.samples));
    EXPECT_EQ(s.count, int(c.samples.size()));
    EXPECT_NEAR(s.median, c.median, 1e-9);
    EXPECT_NEAR(s.p5, c.p5, 1e-9);
    EXPECT_NEAR(s.p95, c.p95, 1e-9);
    EXPECT_DOUBLE_EQ(s.min, c.min);
    EXPECT_DOUBLE_EQ(s.max, c.max);
    EXPECT_NEAR(s.mean, c.mean, 1e-9);
    EXPECT_NEAR(s.stddev, c.stddev, 1e-6);
    EXPECT_LE(s.min, s.p5);
    EXPECT_LE(s.p5, s.median);
    EXPECT_LE(s.median, s.p95);
    EXPECT_LE(s.p95, s.p99);
    EXPECT_LE(s.p99, s.max);
  }
}

TEST(BenchStats, SpreadAndUncertaintyOfTheMedian) {
  EXPECT_DOUBLE_EQ(MedianSpreadPercent({10.0}), 0.0);
  EXPECT_NEAR(MedianSpreadPercent({9.0, 10.0, 11.0}), 20.0, 1e-9);
  EXPECT_NEAR(MedianSpreadPercent({10.0, 10.5}), 100.0 * 0.5 / 10.25, 1e-9);

  // Identical frames and runs: no uncertainty at all.
  EXPECT_DOUBLE_EQ(MedianUncertainty({5, 5, 5}, std::vector<double>(30, 5.0)), 0.0);
  // Runs that disagree dominate frames that agree within each run.
  std::vector<double> frames;
  for (double run : {9.0, 10.0, 11.0})
    frames.insert(frames.end(), 20, run);
  EXPECT_NEAR(MedianUncertainty({9.0, 10.0, 11.0}, frames), 1.0 / std::sqrt(3.0) / 10.0, 1e-9);
  // One run: the frames' own scatter, shrinking with their number.
  const std::vector<double> noisy = {9, 11, 9, 11, 9, 11, 9, 11};
  const double few = MedianUncertainty({10.0}, noisy);
  std::vector<double> many;
  for (int i = 0; i < 16; ++i)
    many.insert(many.end(), noisy.begin(), noisy.end());
  EXPECT_GT(few, 0.0);
  EXPECT_NEAR(MedianUncertainty({10.0}, many) / few, 0.25, 1e-9);
}

TEST(BenchStats, ComparisonMarksOnlyChangesBeyondTheNoise) {
  struct Case {
    double oldMedian, oldUncertainty, newMedian, newUncertainty;
    double ratio;
    int verdict;
  };
  const Case cases[] = {
      {10, 0.01, 10, 0.01, 1.0, 0},    // No change.
      {10, 0.01, 12, 0.01, 1.2, 1},    // 20 % slower, 1.4 % noise.
      {10, 0.01, 8, 0.01, 0.8, -1},    // 20 % faster.
      {10, 0.05, 11, 0.05, 1.1, 0},    // 10 % inside twice the combined 7 % noise.
      {10, 0.0, 10.05, 0.0, 1.005, 0}, // Exact figures, but below the 1 % floor.
      {10, 0.0, 10.2, 0.0, 1.02, 1},   // Exact figures, above it.
      {0, 0.01, 10, 0.01, 1.0, 0},     // No old figure: nothing to say.
  };
  for (const Case &c : cases) {
    const Comparison comparison = Compare(c.oldMedian, c.oldUncertainty, c.newMedian, c.newUncertainty);
    SCOPED_TRACE(std::to_string(c.oldMedian) + " -> " + std::to_string(c.newMedian));
    EXPECT_NEAR(comparison.ratio, c.ratio, 1e-12);
    EXPECT_NEAR(comparison.uncertainty, c.ratio * std::hypot(c.oldUncertainty, c.newUncertainty),
                c.oldMedian > 0 ? 1e-12 : 1.0);
    EXPECT_EQ(comparison.verdict, c.verdict);
  }
}

ParseOutcome Parse(std::vector<const char *> arguments, BenchOptions &options, std::string &error) {
  arguments.insert(arguments.begin(), "korvale-bench");
  return ParseOptions(int(arguments.size()), arguments.data(), options, error);
}

TEST(BenchOptions, GnuFormsAndRepeatedOptions) {
  BenchOptions options;
  std::string error;
  ASSERT_EQ(Parse({"--size=1024x768",
                   "--frames",
                   "7",
                   "-r3",
                   "-w",
                   "0",
                   "--sec=1.5",
                   "--method",
                   "2",
                   "-m",
                   "vbo",
                   "--scenario=top",
                   "--scenario",
                   "flight",
                   "--window",
                   "--json=out.json",
                   "--csv",
                   "out.csv",
                   "--svg=out.svg",
                   "--compare",
                   "old.json",
                   "--heap=off"},
                  options, error),
            ParseOutcome::Run)
      << error;
  EXPECT_EQ(options.width, 1024);
  EXPECT_EQ(options.height, 768);
  EXPECT_EQ(options.frames, 7);
  EXPECT_EQ(options.runs, 3);
  EXPECT_EQ(options.warmup, 0);
  EXPECT_DOUBLE_EQ(options.seconds, 1.5);
  EXPECT_EQ(options.methods, (std::vector<std::string>{"2", "vbo"}));
  EXPECT_EQ(options.scenarios, (std::vector<std::string>{"top", "flight"}));
  EXPECT_TRUE(options.window);
  EXPECT_EQ(options.jsonPath, "out.json");
  EXPECT_EQ(options.csvPath, "out.csv");
  EXPECT_EQ(options.svgPath, "out.svg");
  EXPECT_EQ(options.comparePath, "old.json");
  EXPECT_FALSE(options.heapPolicy);

  BenchOptions defaults;
  EXPECT_EQ(Parse({}, defaults, error), ParseOutcome::Run);
  EXPECT_EQ(defaults.width, 800);
  EXPECT_TRUE(defaults.methods.empty());
  EXPECT_TRUE(defaults.heapPolicy);
  EXPECT_EQ(Parse({"--frames=3", "--help", "--bogus"}, defaults, error), ParseOutcome::Help);
  EXPECT_EQ(Parse({"-V"}, defaults, error), ParseOutcome::Version);
}

TEST(BenchOptions, MistakesAreRefusedWithAReason) {
  const std::vector<std::vector<const char *>> mistakes = {
      {"--frames"},     {"--frames=0"}, {"--frames=ten"},   {"--size=800"},
      {"--size=0x600"}, {"--runs=-1"},  {"--seconds=-2"},   {"--method=5"},
      {"--heap=maybe"}, {"--bogus"},    {"--s=1"},          {"--window=yes"},
      {"-x"},           {"leftover"},   {"--", "leftover"}, {"--scenario="},
  };
  for (const auto &arguments : mistakes) {
    BenchOptions options;
    std::string error;
    EXPECT_EQ(Parse(arguments, options, error), ParseOutcome::Error) << arguments[0];
    EXPECT_FALSE(error.empty()) << arguments[0];
  }
}

CaseResult Result(const char *scenario, const char *method, double median, long triangles) {
  CaseResult result;
  result.scenario = scenario;
  result.method = method;
  result.frame = Summarize({median * 0.9, median, median * 1.2});
  result.runMedians = {median};
  result.uncertainty = 0.02;
  result.trianglesPerFrame = triangles;
  return result;
}

TEST(BenchReport, RatiosAndFilesRoundTrip) {
  std::vector<CaseResult> results = {
      Result("start", "1", 12.0, 131072), Result("start", "arrays", 8.0, 12252),
      Result("start", "vbo", 6.0, 12252), Result("start", "0", 3.0, 0), Result("top", "1", 40.0, 131072)};
  results[1].spanRefreshUs = 2.5;
  FillRatios(results);
  EXPECT_DOUBLE_EQ(results[0].ratioToArrays, 1.5);
  EXPECT_DOUBLE_EQ(results[0].ratioToVbo, 2.0);
  EXPECT_DOUBLE_EQ(results[0].ratioToFloor, 4.0);
  // No references or floor measured in that scenario: no ratio.
  EXPECT_TRUE(std::isnan(results[4].ratioToArrays));
  EXPECT_TRUE(std::isnan(results[4].ratioToFloor));

  RunInfo info;
  info.renderer = "llvmpipe \"quoted\"";
  const std::string json = JsonText(info, results);
  JsonValue document;
  std::string error;
  ASSERT_TRUE(ParseJson(json, document, error)) << error << "\n" << json;
  EXPECT_EQ(document.Find("renderer")->text, info.renderer);
  EXPECT_EQ(document.Find("threads")->type, JsonValue::Type::Null);
  const JsonValue &first = document.Find("results")->items[0];
  EXPECT_EQ(first.Find("span_refresh_us")->type, JsonValue::Type::Null);
  EXPECT_DOUBLE_EQ(document.Find("results")->items[1].Find("span_refresh_us")->number, 2.5);

  std::vector<CaseResult> read;
  ASSERT_TRUE(ReadResultsJson(json, read, error)) << error;
  ASSERT_EQ(read.size(), results.size());
  EXPECT_EQ(read[3].method, "0");
  EXPECT_DOUBLE_EQ(read[3].frame.median, 3.0);
  EXPECT_DOUBLE_EQ(read[3].uncertainty, 0.02);

  // Compared with itself slowed by a fifth, every case is slower; the top view has no old figure.
  std::vector<CaseResult> slower = results;
  for (CaseResult &r : slower)
    r.frame.median *= 1.2;
  const std::vector<CompareRow> rows = CompareResults(read, slower);
  ASSERT_EQ(rows.size(), results.size());
  for (const CompareRow &row : rows) {
    EXPECT_NEAR(row.comparison.ratio, 1.2, 1e-12);
    EXPECT_EQ(row.comparison.verdict, 1);
  }
  EXPECT_EQ(CompareResults({results[0]}, slower).size(), 1u);

  // CSV: a header and one line per case, all of the same width, empty cells for what was not measured.
  const std::string csv = CsvText(results);
  std::vector<std::string> lines;
  for (std::size_t at = 0, next; at < csv.size(); at = next + 1) {
    next = csv.find('\n', at);
    lines.push_back(csv.substr(at, next - at));
  }
  ASSERT_EQ(lines.size(), results.size() + 1);
  for (const std::string &line : lines)
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), std::count(lines[0].begin(), lines[0].end(), ','));
  EXPECT_NE(lines[1].find(",,"), std::string::npos);
}

TEST(BenchReport, ChartHasABarPerMethodAndALinePerFloor) {
  std::vector<CaseResult> results = {Result("start", "1", 12.0, 1), Result("start", "2", 8.0, 1),
                                     Result("start", "0", 3.0, 0), Result("top", "1", 40.0, 1),
                                     Result("top", "vbo", 20.0, 1)};
  const std::string svg = SvgText(RunInfo(), results);
  EXPECT_EQ(svg.rfind("<svg", 0), 0u);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  auto count = [&svg](const std::string &what) {
    std::size_t n = 0;
    for (std::size_t at = svg.find(what); at != std::string::npos; at = svg.find(what, at + 1))
      ++n;
    return n;
  };
  // Four bars, six legend swatches and the background.
  EXPECT_EQ(count("<rect"), 4u + 6u + 1u);
  EXPECT_EQ(count("stroke-dasharray"), 1u); // Only the start scenario measured its floor.
  EXPECT_EQ(count(">start<"), 1u);
  EXPECT_EQ(count(">top<"), 1u);
}

TEST(BenchJson, RejectsBrokenDocuments) {
  for (const char *broken : {"", "{", "{\"a\" 1}", "[1,]", "{\"a\": tru}", "\"open", "{} x", "[1 2]"}) {
    JsonValue value;
    std::string error;
    EXPECT_FALSE(ParseJson(broken, value, error)) << broken;
    EXPECT_FALSE(error.empty());
  }
  JsonValue value;
  std::string error;
  ASSERT_TRUE(ParseJson(R"({"a": [1, -2.5e3, true, null, "x\"\\\n\u00e9"], "b": {}})", value, error))
      << error;
  EXPECT_DOUBLE_EQ(value.Find("a")->items[1].number, -2500.0);
  EXPECT_EQ(value.Find("a")->items[4].text, "x\"\\\n\xc3\xa9");
  EXPECT_EQ(value.Find("b")->type, JsonValue::Type::Object);
  EXPECT_EQ(value.Find("c"), nullptr);
}

} // namespace
