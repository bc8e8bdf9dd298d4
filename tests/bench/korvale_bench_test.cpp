// korvale-bench itself, off screen for a few frames per case: the files it writes read back
// through its own strict reader and hold every case, each method drew the triangles it should
// have, and bad input is refused before any frame. No figure is judged: speeds are reported, not
// asserted.
#include "options.h"
#include "report.h"
#include "temporary_directory.h"
#include "visibility/row_spans.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <string>

namespace {

// The JSON test requires a result for each pairing of these names with kMethods, and the CSV test
// counts 8 * 8 rows, so a name added to either list changes that product too.
const char *const kScenarios[] = {"start", "look+x", "look-x",     "look+z",
                                  "down",  "top",    "start-full", "flight"};
// The methods fall into two groups that the JSON test tells apart by name: 1, vbo-full and 0 work
// without row spans, the other five draw through them and so must agree on their triangle counts.
const char *const kMethods[] = {"1", "2", "3", "4", "arrays", "vbo", "vbo-full", "0"};
// With the 256 rows that StartPoseTriangles walks, this comes to 512 triangles a row.
constexpr long kWholeMesh = 131072;
constexpr int kRuns = 2;
constexpr int kFramesPerRun = 3; // With --block 1: three timed rounds per run.

// A file that cannot be opened yields an empty string instead of an error, so a missing output
// shows up as a failed parse or search in the caller.
std::string Slurp(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs korvale-bench from the source tree (where data/ is) with the arguments, after `before` (a
// command it runs under, or shell settings); its exit status.
int RunBench(const std::string &arguments, const std::filesystem::path &output,
             const std::string &before = "") {
  const std::string command = "cd '" KORVALE_SOURCE_DIR "' && " + before + "'" KORVALE_BENCH "' " +
                              arguments + " > '" + output.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Triangles the culled modes draw at the start pose, through the span code the terrain calls.
long StartPoseTriangles() {
  // The arrays start uninitialised and are written through the spans, so ComputeRowSpans has to
  // run before TrimRowSpans and before the sum reads them.
  int first[256], end[256], visible[256];
  const RowSpanArrays spans{first, end, visible};
  const Vector3 eye{0.0f, 0.8f, 0.0f}; // The height plays no part in a level view.
  const Vector3 ahead{0.0f, 0.0f, -1.0f};
  ComputeRowSpans(spans, eye, ahead, false, false);
  TrimRowSpans(spans, 40.0f, eye, ahead, false, false);
  long triangles = 0;
  // A strip of n vertices makes n - 2 triangles: a row from 10 to 30 has 20 vertices and adds 18.
  // Empty rows must be skipped, since first equal to end would take 2 off the total.
  for (int row = 0; row < 256; ++row)
    if (visible[row] != 0 && first[row] < end[row])
      triangles += end[row] - first[row] - 2;
  return triangles;
}

class KorvaleBenchTest : public testing::Test {
protected:
  static void SetUpTestSuite() {
    directory_ = MakeTemporaryDirectory("korvale-bench-test");
    if (directory_.empty())
      return; // status_ stays that of no run.
    const std::string files = " --json='" + (directory_ / "a.json").string() + "' --csv='" +
                              (directory_ / "a.csv").string() + "' --svg='" +
                              (directory_ / "a.svg").string() + "' --markdown='" +
                              (directory_ / "a.md").string() + "'";
    status_ =
        RunBench("--precision 0 --frames " + std::to_string(kFramesPerRun) + " --block 1 --warmup 1 --runs " +
                     std::to_string(kRuns) + " --size 320x240" + files,
                 directory_ / "a.out");
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  // Static because the framework builds a new fixture object for each test, while the directory
  // and status belong to the suite.
  static std::filesystem::path directory_;
  static int status_;
};

std::filesystem::path KorvaleBenchTest::directory_;
// Reads as a failure until the shared run has finished.
int KorvaleBenchTest::status_ = -1;

TEST_F(KorvaleBenchTest, JsonHoldsTheContextAndEveryCaseBlockByBlock) {
  ASSERT_EQ(status_, 0) << Slurp(directory_ / "a.out");
  ResultsFile file;
  std::string error;
  ASSERT_TRUE(ReadResultsJson(Slurp(directory_ / "a.json"), file, error)) << error;

  const RunContext &c = file.info.context;
  EXPECT_EQ(c.width, 320);
  EXPECT_EQ(c.height, 240);
  EXPECT_EQ(c.utc.size(), std::string("2026-12-25T17:02:03Z").size()) << c.utc;
  EXPECT_EQ(c.utc.back(), 'Z');
  EXPECT_FALSE(c.host.empty());
  EXPECT_FALSE(c.kernel.empty());
  EXPECT_FALSE(c.renderer.empty());
  EXPECT_FALSE(c.glVersion.empty());
  EXPECT_FALSE(c.cpusAllowed.empty());
  EXPECT_GE(c.loadStart, 0.0);
  EXPECT_GE(c.loadEnd, 0.0);
  EXPECT_EQ(c.driver, "offscreen");
  const char *threads = std::getenv("LP_NUM_THREADS");
  EXPECT_EQ(c.threads, threads != nullptr ? threads : "");
  EXPECT_GE(file.info.depthBits, 16);
  EXPECT_EQ(file.info.runs, kRuns);
  EXPECT_EQ(file.info.blockFrames, 1);
  EXPECT_TRUE(file.comparison.empty());

  std::set<std::pair<std::string, std::string>> cases;
  std::map<std::string, std::size_t> blocksOfScenario;
  std::map<std::string, std::set<long>> culledTriangles; // Per scenario, over the culled methods.
  const long culled = StartPoseTriangles();
  ASSERT_GT(culled, 0);
  ASSERT_LT(culled, kWholeMesh / 4);
  for (const CaseResult &r : file.results) {
    SCOPED_TRACE(r.scenario + " " + r.method);
    cases.insert({r.scenario, r.method});
    // Every method of a scenario has as many blocks as the others, one per timed round.
    ASSERT_FALSE(r.blockMs.empty());
    if (blocksOfScenario.count(r.scenario) == 0)
      blocksOfScenario[r.scenario] = r.blockMs.size();
    EXPECT_EQ(r.blockMs.size(), blocksOfScenario[r.scenario]);
    EXPECT_EQ(r.frameMs.size(), std::size_t(r.frame.count));
    EXPECT_EQ(r.frameMs.size(), r.blockMs.size() * file.info.blockFrames);
    EXPECT_GE(r.frame.count, kRuns * kFramesPerRun);
    EXPECT_EQ(r.runMedians.size(), std::size_t(kRuns));
    EXPECT_EQ(r.runBlocks.size(), std::size_t(kRuns));
    EXPECT_EQ(std::accumulate(r.runBlocks.begin(), r.runBlocks.end(), std::size_t(0)), r.blockMs.size());
    EXPECT_GT(r.frame.min, 0.0);
    EXPECT_LE(r.frame.min, r.frame.median);
    EXPECT_LE(r.frame.median, r.frame.p95);
    EXPECT_LE(r.frame.p95, r.frame.p99);

    const bool spans = r.method != "1" && r.method != "vbo-full" && r.method != "0";
    EXPECT_EQ(std::isfinite(r.spanRefreshUs), spans);
    // The moving scenario refreshes its spans in every frame of a culled method, in every run.
    if (r.scenario == "flight" && spans) {
      EXPECT_EQ(r.spanRefreshes, r.frame.count);
    }

    // Each method against the reference that draws the same triangles, with an interval.
    EXPECT_EQ(r.baseline, BaselineOf(r.method));
    EXPECT_EQ(std::isfinite(r.toBaseline.value), !r.baseline.empty());
    if (!r.baseline.empty()) {
      EXPECT_FALSE(r.toBaseline.low > r.toBaseline.value);
      EXPECT_FALSE(r.toBaseline.high < r.toBaseline.value);
      // One sample a run, but a run none of whose rounds had their CPUs gives none.
      EXPECT_LE(r.toBaseline.samples, kRuns);
    }
    // Each block says whether it had its CPUs.
    EXPECT_EQ(r.blockWait.size(), r.blockMs.size());
    EXPECT_EQ(r.blockClean.size(), r.blockMs.size());
    EXPECT_TRUE(std::isfinite(r.time.value));
    EXPECT_TRUE(std::isfinite(r.ratioToFloor));

    if (r.method == "1" || r.method == "vbo-full")
      EXPECT_EQ(r.trianglesPerFrame, kWholeMesh);
    else if (r.method == "0")
      EXPECT_EQ(r.trianglesPerFrame, 0);
    else if (r.scenario == "start" || r.scenario == "top")
      EXPECT_EQ(r.trianglesPerFrame, culled); // The top view draws the start pose's spans.
    else if (r.scenario == "start-full")
      EXPECT_EQ(r.trianglesPerFrame, kWholeMesh);
    else
      EXPECT_GT(r.trianglesPerFrame, 0);
    if (spans)
      culledTriangles[r.scenario].insert(r.trianglesPerFrame);
  }
  for (const char *scenario : kScenarios) {
    // The culled methods flew the same poses, so they drew the same triangles.
    EXPECT_EQ(culledTriangles[scenario].size(), 1u) << scenario;
    for (const char *method : kMethods)
      EXPECT_EQ(cases.count({scenario, method}), 1u) << scenario << " " << method;
  }
}

TEST_F(KorvaleBenchTest, CsvChartAndTableAreWritten) {
  ASSERT_EQ(status_, 0) << Slurp(directory_ / "a.out");
  std::istringstream csv(Slurp(directory_ / "a.csv"));
  std::string header, line;
  ASSERT_TRUE(std::getline(csv, header));
  EXPECT_EQ(header.rfind("scenario,method,runs,frames,blocks,", 0), 0u);
  int rows = 0;
  while (std::getline(csv, line)) {
    ++rows;
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), std::count(header.begin(), header.end(), ','))
        << line;
  }
  EXPECT_EQ(rows, 8 * 8);

  const std::string svg = Slurp(directory_ / "a.svg");
  EXPECT_EQ(svg.rfind("<svg", 0), 0u);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  for (const char *scenario : kScenarios)
    EXPECT_NE(svg.find(std::string(">") + scenario + "<"), std::string::npos) << scenario;

  // The Markdown: a header, its alignment row and a row per case, each with the header's cells.
  std::istringstream markdown(Slurp(directory_ / "a.md"));
  int tableLines = 0;
  std::size_t cells = 0;
  while (std::getline(markdown, line)) {
    if (line.empty() || line[0] != '|')
      continue;
    const std::size_t bars = static_cast<std::size_t>(std::count(line.begin(), line.end(), '|'));
    if (tableLines++ == 0)
      cells = bars;
    EXPECT_EQ(bars, cells) << line;
  }
  EXPECT_EQ(tableLines, 2 + 8 * 8);

  // The table on standard output has a line per case; what goes to a file has no progress line
  // (no carriage return) and no platform note on the pointer that the offscreen driver lacks.
  const std::string table = Slurp(directory_ / "a.out");
  EXPECT_NE(table.find("start-full 1 "), std::string::npos) << table;
  EXPECT_NE(table.find("vbo-full"), std::string::npos) << table;
  EXPECT_EQ(table.find('\r'), std::string::npos) << table;
  EXPECT_EQ(table.find("platform:"), std::string::npos) << table;
  EXPECT_NE(table.find("korvale-bench --precision 0 --frames"), std::string::npos)
      << table; // The command line.
}

TEST_F(KorvaleBenchTest, AnOutputGoesToStandardOutputOrReplacesItsFileWhole) {
  ASSERT_EQ(status_, 0);
  const std::string run =
      "--precision 0 --frames 2 --block 1 --warmup 0 --runs 1 --size 320x240 --scenario start "
      "--method 2 ";
  // "-": the JSON alone on standard output, the table on standard error.
  const std::filesystem::path out = directory_ / "stdout.json", err = directory_ / "stderr.txt";
  const std::string command = "cd '" KORVALE_SOURCE_DIR "' && '" KORVALE_BENCH "' " + run + "--json=- > '" +
                              out.string() + "' 2> '" + err.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << Slurp(err);
  ResultsFile file;
  std::string error;
  EXPECT_TRUE(ReadResultsJson(Slurp(out), file, error)) << error << "\n" << Slurp(out);
  EXPECT_NE(Slurp(err).find("start      2 "), std::string::npos) << Slurp(err);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(KORVALE_SOURCE_DIR) / "-"));

  // A write that fails (past the file size limit of `ulimit -f`) fails the run and leaves the
  // earlier result as it was: never a truncated file.
  const std::filesystem::path kept = directory_ / "kept.json";
  std::filesystem::copy_file(directory_ / "a.json", kept);
  const std::string before = Slurp(kept);
  ASSERT_GT(before.size(), 4u * 1024u);
  // The limit is the subshell's alone: what the bench says goes through a pipe, which has none.
  const std::filesystem::path output = directory_ / "ulimit.out", status = directory_ / "ulimit.status";
  const std::string limited = "cd '" KORVALE_SOURCE_DIR "' && (ulimit -f 4; '" KORVALE_BENCH "' " + run +
                              "--json='" + kept.string() + "'; echo $? > '" + status.string() +
                              "') 2>&1 | cat > '" + output.string() + "'";
  ASSERT_EQ(std::system(limited.c_str()), 0);
  EXPECT_EQ(Slurp(status), std::to_string(kExitFailure) + "\n") << Slurp(output);
  EXPECT_NE(Slurp(output).find("cannot write --json file"), std::string::npos) << Slurp(output);
  EXPECT_TRUE(Slurp(kept) == before) << "the earlier result was changed";
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(directory_))
    entries += entry.path().filename().string().rfind(".kept.json", 0) == 0;
  EXPECT_EQ(entries, 0u) << "a temporary file was left beside the output";
}

TEST_F(KorvaleBenchTest, SecondsCutEveryRunShortAndTheResultSaysByHowMuch) {
  ASSERT_EQ(status_, 0);
  const std::filesystem::path output = directory_ / "s.out";
  const std::filesystem::path json = directory_ / "s.json";
  // A limit the first round always exceeds: each run keeps one round of the five asked for.
  ASSERT_EQ(
      RunBench("--precision 0 --frames 5 --block 1 --warmup 0 --runs 3 --seconds 0.000001 --size 320x240 "
               "--scenario start --method 2 --json='" +
                   json.string() + "'",
               output),
      0)
      << Slurp(output);
  ResultsFile file;
  std::string error;
  ASSERT_TRUE(ReadResultsJson(Slurp(json), file, error)) << error;
  ASSERT_FALSE(file.results.empty());
  for (const CaseResult &r : file.results) {
    SCOPED_TRACE(r.method);
    EXPECT_EQ(r.runBlocks, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(r.blockMs.size(), 3u);
  }
}

TEST_F(KorvaleBenchTest, CompareJudgesEachCaseAndWritesTheComparison) {
  ASSERT_EQ(status_, 0);
  const std::filesystem::path output = directory_ / "b.out";
  const std::filesystem::path json = directory_ / "b.json";
  ASSERT_EQ(
      RunBench(
          "--precision 0 --frames 3 --block 1 --warmup 0 --runs 1 --size 320x240 --scenario start --method 2 "
          "--json='" +
              json.string() + "' --compare '" + (directory_ / "a.json").string() + "'",
          output),
      0)
      << Slurp(output);
  const std::string text = Slurp(output);
  ResultsFile file;
  std::string error;
  ASSERT_TRUE(ReadResultsJson(Slurp(json), file, error)) << error;
  // Method 2 has a row with a verdict; the floor and the reference vbo have rows that judge nothing:
  // their times are the machine's state.
  std::map<std::string, bool> judged;
  for (const ComparisonRow &row : file.comparison) {
    EXPECT_EQ(row.scenario, "start");
    judged[row.method] = row.judged;
    if (row.judged) {
      EXPECT_NE(text.find(JudgementText(row.judgement)), std::string::npos);
    }
  }
  EXPECT_EQ(judged, (std::map<std::string, bool>{{"2", true}, {"0", false}, {"vbo", false}})) << text;
  EXPECT_EQ(file.info.compareFile, (directory_ / "a.json").string());
}

TEST_F(KorvaleBenchTest, FailOnSlowerExitsWithThreeWhenACaseGotSlower) {
  ASSERT_EQ(status_, 0);
  const std::filesystem::path output = directory_ / "d.out";
  const std::filesystem::path measured = directory_ / "d.json";
  const std::string arguments =
      "--precision 0 --frames 12 --block 2 --warmup 1 --runs 3 --size 320x240 --scenario start "
      "--method 2 --max-wait=100 ";
  ASSERT_EQ(RunBench(arguments + "--json='" + measured.string() + "'", output), 0) << Slurp(output);
  // Every block is kept (--max-wait=100), so that no load on the machine running the test makes the
  // verdict inconclusive (contention). The same result as if method 2 had taken a quarter of its time.
  // Without the references and the other work on the CPUs in it, the file has nothing by which the machine
  // could be seen to have changed, so the absolute times are compared: this run is slower whatever the load.
  nlohmann::json older = nlohmann::json::parse(Slurp(measured));
  nlohmann::json kept = nlohmann::json::array();
  for (nlohmann::json &result : older["results"]) {
    if (result["method"] != "2")
      continue;
    for (nlohmann::json &block : result["block_ms"])
      block = block.get<double>() / 4;
    kept.push_back(result);
  }
  older["results"] = kept;
  older["context"]["other_load_cpus"] = nullptr;
  const std::filesystem::path faster = directory_ / "faster.json";
  std::ofstream(faster) << older.dump();
  const std::string compare = arguments + "--compare='" + faster.string() + "'";
  EXPECT_EQ(RunBench(compare + " --fail-on-slower", output), kExitSlower) << Slurp(output);
  EXPECT_NE(Slurp(output).find("slower"), std::string::npos);
  EXPECT_EQ(RunBench(compare, output), 0) << Slurp(output);
}

TEST_F(KorvaleBenchTest, VersusAnotherEnvironmentComparesCaseByCase) {
  ASSERT_EQ(status_, 0);
  const std::filesystem::path output = directory_ / "e.out";
  const std::filesystem::path json = directory_ / "e.json";
  ASSERT_EQ(
      RunBench(
          "--precision 0 --frames 2 --block 1 --warmup 0 --runs 2 --size 320x240 --scenario start --method 2 "
          "--versus-env=LP_NUM_THREADS=1 --json='" +
              json.string() + "'",
          output),
      0)
      << Slurp(output);
  ResultsFile file;
  std::string error;
  ASSERT_TRUE(ReadResultsJson(Slurp(json), file, error)) << error;
  std::set<std::string> compared;
  for (const ComparisonRow &row : file.comparison) {
    EXPECT_EQ(row.scenario, "start");
    EXPECT_TRUE(std::isfinite(row.ratio.value));
    compared.insert(row.method);
  }
  EXPECT_EQ(compared.count("2"), 1u) << Slurp(output);
  EXPECT_EQ(compared.count("0"), 1u) << Slurp(output);
}

TEST_F(KorvaleBenchTest, BadInputIsRefusedBeforeTheFirstFrame) {
  ASSERT_EQ(status_, 0);
  const std::filesystem::path output = directory_ / "c.out";
  const std::string empty = (directory_ / "empty.json").string();
  std::ofstream(empty) << "{}";
  const std::string compare = " --compare='" + (directory_ / "a.json").string() + "'";
  const std::string fifo = (directory_ / "fifo").string();
  mkfifo(fifo.c_str(), 0600);
  const std::string dangling = (directory_ / "dangling.json").string();
  std::filesystem::create_symlink(directory_ / "nowhere", dangling);
  const std::string same = (directory_ / "same").string();
  struct Case {
    std::string arguments;
    const char *said; // A part of the one line.
  };
  const Case cases[] = {
      {"--json=/nonexistent-directory/out.json", "its directory"},
      {"--compare='" + empty + "'", "not a korvale-bench result"},
      {"--size 640x480" + compare, "640x480"}, // a.json was measured at 320x240.
      {"--versus=/nonexistent-program", "not an executable"},
      {"--versus=/bin/false", "does not run"},
      // Answers --version, but draws nothing: found before the first measured process.
      {"--versus=/bin/true", "cannot draw a one-frame scenario"},
      {"--versus-env=LP_NUM_THREADS", "NAME=VALUE"},
      {"--versus-env=LP_NUM_THREADS=2 --runs 1", "--runs of at least 2"},
      // No open that waits for a writer, no read that never ends.
      {"--json='" + fifo + "'", "a FIFO"},
      {"--compare='" + fifo + "'", "a FIFO"},
      {"--compare=/dev/zero", "a device"},
      {"--compare='" + directory_.string() + "'", "a directory"},
      {"--csv='" + dangling + "'", "dangling symbolic link"},
      {"--json='" + same + "' --svg='" + same + "'", "name the same file"},
      {"--json=- --markdown=-", "both name standard output"},
      {"--fail-on-slower", "needs --compare or --versus"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.arguments);
    // A bench that blocked would hang the test: `timeout` ends it, and the status says so.
    EXPECT_EQ(RunBench("--frames 1 --block 1 " + c.arguments, output, "timeout 60 "), kExitBadInput);
    const std::string said = Slurp(output);
    // One line on standard error, and no table: nothing was drawn.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(said.find("median"), std::string::npos) << said;
  }
  EXPECT_FALSE(std::filesystem::exists(same));
}

TEST(KorvaleBenchCommandLine, HelpVersionListAndMistakes) {
  const TemporaryDirectory directory("korvale-bench-cli");
  ASSERT_FALSE(directory.Path().empty());
  const std::filesystem::path output = directory.Path() / "output";
  EXPECT_EQ(RunBench("--help", output), 0);
  EXPECT_NE(Slurp(output).find("--scenario=NAME"), std::string::npos);
  EXPECT_EQ(RunBench("-hV", output), 0);
  EXPECT_NE(Slurp(output).find("--scenario=NAME"), std::string::npos);
  EXPECT_EQ(RunBench("--version", output), 0);
  EXPECT_EQ(Slurp(output).rfind("korvale-bench ", 0), 0u);
  EXPECT_EQ(RunBench("--list", output), 0);
  const std::string list = Slurp(output);
  for (const char *name : kScenarios)
    EXPECT_NE(list.find(name), std::string::npos) << name << "\n" << list;
  for (const char *name : {"arrays", "vbo-full"})
    EXPECT_NE(list.find(name), std::string::npos) << name << "\n" << list;
  EXPECT_EQ(RunBench("--frames=none", output), kExitBadInput);
  EXPECT_NE(Slurp(output).find("--help"), std::string::npos);
  EXPECT_EQ(RunBench("--scenario=nowhere", output), kExitBadInput);
  EXPECT_EQ(RunBench("--method=5", output), kExitBadInput);
  EXPECT_NE(Slurp(output).find("unknown method '5'"), std::string::npos) << Slurp(output);
}

} // namespace
