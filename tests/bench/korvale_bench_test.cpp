// korvale-bench itself, off screen for a few frames per case: the files it writes parse and hold
// every field, the statistics are ordered, and each method drew the triangles it should have. No
// figure is judged: speeds are reported, not asserted.
#include "json.h"
#include "visibility/row_spans.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

const char *const kScenarios[] = {"start", "look+x", "look-x",     "look+z",
                                  "down",  "top",    "start-full", "flight"};
const char *const kMethods[] = {"1", "2", "3", "4", "arrays", "vbo", "0"};
constexpr long kWholeMesh = 131072;

std::string Slurp(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs korvale-bench from the source tree (where data/ is) with the arguments; its exit status.
int RunBench(const std::string &arguments, const std::filesystem::path &output) {
  const std::string command =
      "cd '" KORVALE_SOURCE_DIR "' && '" KORVALE_BENCH "' " + arguments + " > '" + output.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Triangles the culled modes draw at the start pose, through the span code the terrain calls.
long StartPoseTriangles() {
  int first[256], end[256], visible[256];
  const RowSpanArrays spans{first, end, visible};
  const Vector3 eye{0.0f, 0.8f, 0.0f}; // The height plays no part in a level view.
  const Vector3 ahead{0.0f, 0.0f, -1.0f};
  ComputeRowSpans(spans, eye, ahead, false, false);
  TrimRowSpans(spans, 40.0f, eye, ahead, false, false);
  long triangles = 0;
  for (int row = 0; row < 256; ++row)
    if (visible[row] != 0 && first[row] < end[row])
      triangles += end[row] - first[row] - 2;
  return triangles;
}

class KorvaleBenchTest : public testing::Test {
protected:
  static void SetUpTestSuite() {
    directory_ = std::filesystem::temp_directory_path() / ("korvale-bench-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory_);
    const std::string files = " --json='" + (directory_ / "a.json").string() + "' --csv='" +
                              (directory_ / "a.csv").string() + "' --svg='" +
                              (directory_ / "a.svg").string() + "'";
    status_ =
        RunBench("--frames 3 --warmup 1 --runs 2 --seconds 0 --size 320x240" + files, directory_ / "a.out");
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  static std::filesystem::path directory_;
  static int status_;
};

std::filesystem::path KorvaleBenchTest::directory_;
int KorvaleBenchTest::status_ = -1;

TEST_F(KorvaleBenchTest, JsonHoldsEveryFieldAndEveryCase) {
  ASSERT_EQ(status_, 0) << Slurp(directory_ / "a.out");
  JsonValue document;
  std::string error;
  ASSERT_TRUE(ParseJson(Slurp(directory_ / "a.json"), document, error)) << error;

  using Type = JsonValue::Type;
  const std::pair<const char *, Type> top[] = {
      {"renderer", Type::String},   {"version", Type::String},
      {"visual", Type::Object},     {"width", Type::Number},
      {"height", Type::Number},     {"cpus", Type::Number},
      {"cpu_model", Type::String},  {"commit", Type::String},
      {"build_type", Type::String}, {"swap_interval_granted", Type::Bool},
      {"results", Type::Array}};
  for (const auto &[name, type] : top) {
    const JsonValue *field = document.Find(name);
    ASSERT_NE(field, nullptr) << name;
    EXPECT_EQ(field->type, type) << name;
  }
  const JsonValue *threads = document.Find("threads");
  ASSERT_NE(threads, nullptr);
  EXPECT_EQ(threads->type, std::getenv("LP_NUM_THREADS") ? Type::String : Type::Null);
  EXPECT_EQ(document.Find("width")->number, 320);
  EXPECT_EQ(document.Find("height")->number, 240);
  EXPECT_GE(document.Find("cpus")->number, 1);
  for (const char *bits : {"red_bits", "green_bits", "blue_bits", "alpha_bits", "depth_bits"})
    ASSERT_NE(document.Find("visual")->Find(bits), nullptr) << bits;
  EXPECT_GE(document.Find("visual")->Find("depth_bits")->number, 16);

  std::set<std::pair<std::string, std::string>> cases;
  const long culled = StartPoseTriangles();
  ASSERT_GT(culled, 0);
  ASSERT_LT(culled, kWholeMesh / 4);
  for (const JsonValue &result : document.Find("results")->items) {
    for (const char *name :
         {"frames", "mean_ms", "median_ms", "p95_ms", "p99_ms", "min_ms", "stddev_ms", "median_spread_pct",
          "compose_ms", "finish_ms", "swap_ms", "triangles_per_frame", "triangles_per_second"}) {
      const JsonValue *field = result.Find(name);
      ASSERT_NE(field, nullptr) << name;
      EXPECT_EQ(field->type, Type::Number) << name;
    }
    const std::string scenario = result.Find("scenario")->text;
    const std::string method = result.Find("method")->text;
    SCOPED_TRACE(scenario + " " + method);
    cases.insert({scenario, method});
    EXPECT_EQ(result.Find("frames")->number, 6); // 3 frames in each of 2 runs.
    const double minimum = result.Find("min_ms")->number, median = result.Find("median_ms")->number;
    const double p95 = result.Find("p95_ms")->number, p99 = result.Find("p99_ms")->number;
    EXPECT_GT(minimum, 0.0);
    EXPECT_LE(minimum, median);
    EXPECT_LE(median, p95);
    EXPECT_LE(p95, p99);
    EXPECT_EQ(result.Find("run_medians_ms")->items.size(), 2u);

    const bool spans = method != "1" && method != "0";
    const JsonValue *span = result.Find("span_refresh_us");
    ASSERT_NE(span, nullptr);
    EXPECT_EQ(span->type, spans ? Type::Number : Type::Null);

    const long triangles = long(result.Find("triangles_per_frame")->number);
    if (method == "1")
      EXPECT_EQ(triangles, kWholeMesh);
    else if (method == "0")
      EXPECT_EQ(triangles, 0);
    else if (scenario == "start" || scenario == "top")
      EXPECT_EQ(triangles, culled); // The top view draws the start pose's spans.
    else if (scenario == "start-full")
      EXPECT_EQ(triangles, kWholeMesh);
    else
      EXPECT_GT(triangles, 0);
    if (method == "0") {
      EXPECT_EQ(result.Find("ratio_to_floor")->number, 1.0);
    } else {
      EXPECT_EQ(result.Find("ratio_to_floor")->type, Type::Number);
      EXPECT_EQ(result.Find("ratio_to_arrays")->type, Type::Number);
    }
  }
  for (const char *scenario : kScenarios)
    for (const char *method : kMethods)
      EXPECT_EQ(cases.count({scenario, method}), 1u) << scenario << " " << method;
}

TEST_F(KorvaleBenchTest, CsvAndChartAreWritten) {
  ASSERT_EQ(status_, 0) << Slurp(directory_ / "a.out");
  std::istringstream csv(Slurp(directory_ / "a.csv"));
  std::string header, line;
  ASSERT_TRUE(std::getline(csv, header));
  EXPECT_EQ(header.rfind("scenario,method,frames,mean_ms,median_ms,", 0), 0u);
  int rows = 0;
  while (std::getline(csv, line)) {
    ++rows;
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), std::count(header.begin(), header.end(), ','))
        << line;
  }
  EXPECT_EQ(rows, 8 * 7);

  const std::string svg = Slurp(directory_ / "a.svg");
  EXPECT_EQ(svg.rfind("<svg", 0), 0u);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  for (const char *scenario : kScenarios)
    EXPECT_NE(svg.find(std::string(">") + scenario + "<"), std::string::npos) << scenario;

  // The table on standard output has a line per case.
  const std::string table = Slurp(directory_ / "a.out");
  EXPECT_NE(table.find("start-full 1 "), std::string::npos) << table;
}

TEST_F(KorvaleBenchTest, CompareReadsAnEarlierResult) {
  ASSERT_EQ(status_, 0);
  const std::filesystem::path output = directory_ / "b.out";
  ASSERT_EQ(RunBench("--frames 2 --warmup 0 --runs 1 --seconds 0 --size 320x240 --scenario start --method 1 "
                     "--compare '" +
                         (directory_ / "a.json").string() + "'",
                     output),
            0)
      << Slurp(output);
  const std::string text = Slurp(output);
  // Methods 1 and the floor were measured; both appear with a ratio and a verdict.
  EXPECT_NE(text.find("new/old"), std::string::npos) << text;
  for (const char *method : {"1", "0"}) {
    const std::size_t at = text.find(std::string("\nstart      ") + method + " ", text.find("new/old"));
    ASSERT_NE(at, std::string::npos) << method << "\n" << text;
    const std::string row = text.substr(at, text.find('\n', at + 1) - at);
    EXPECT_TRUE(row.find("slower") != std::string::npos || row.find("faster") != std::string::npos ||
                row.find("within noise") != std::string::npos)
        << row;
  }
}

TEST(KorvaleBenchCommandLine, HelpVersionAndMistakes) {
  const std::filesystem::path output =
      std::filesystem::temp_directory_path() / ("korvale-bench-cli-" + std::to_string(getpid()));
  EXPECT_EQ(RunBench("--help", output), 0);
  EXPECT_NE(Slurp(output).find("--scenario=NAME"), std::string::npos);
  EXPECT_EQ(RunBench("--version", output), 0);
  EXPECT_EQ(Slurp(output).rfind("korvale-bench ", 0), 0u);
  EXPECT_EQ(RunBench("--frames=none", output), 2);
  EXPECT_NE(Slurp(output).find("--help"), std::string::npos);
  EXPECT_EQ(RunBench("--scenario=nowhere", output), 2);
  std::filesystem::remove(output);
}

} // namespace
