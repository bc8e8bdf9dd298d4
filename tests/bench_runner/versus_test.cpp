// korvale-bench --versus and --versus-env with the real program on both sides, a few frames each:
// one process per side and scenario in alternating order, the results paired case by case into the
// comparison, and the temporary results gone afterwards. No figure is judged.
#include "report.h"
#include "temporary_directory.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace {

std::string Slurp(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

class BenchVersusTest : public ::testing::Test {
protected:
  void SetUp() override {
    directory_ = MakeTemporaryDirectory("korvale-versus-test");
    ASSERT_FALSE(directory_.empty());
    std::filesystem::create_directories(directory_ / "tmp");
  }
  void TearDown() override {
    std::error_code ignored;
    if (!directory_.empty())
      std::filesystem::remove_all(directory_, ignored);
  }

  // Runs korvale-bench from the source tree with a tiny schedule and the arguments, its temporary
  // files in a directory of the test's own; its status.
  int Run(const std::string &arguments) {
    const std::string command = "cd '" KORVALE_SOURCE_DIR "' && TMPDIR='" + (directory_ / "tmp").string() +
                                "' '" KORVALE_BENCH
                                "' -S start -S look+x -m 3 --frames=2 --block=1 --warmup=0 " +
                                arguments + " > '" + (directory_ / "out.txt").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::filesystem::path directory_;
};

TEST_F(BenchVersusTest, BothSidesRunAlternatelyAndEveryCaseIsCompared) {
  const std::string json = (directory_ / "versus.json").string();
  for (const std::string &other :
       {std::string("--versus='" KORVALE_BENCH "'"),
        std::string("--versus-env=LP_NUM_THREADS=1 --versus-env=KORVALE_SIDE=b")}) {
    SCOPED_TRACE(other);
    ASSERT_EQ(Run("--runs=2 --json='" + json + "' " + other), 0) << Slurp(directory_ / "out.txt");
    const std::string out = Slurp(directory_ / "out.txt");
    // One process per side and scenario, the side that goes first alternating: A B, B A, B A, A B.
    const char *const expected[] = {
        "process 1 of 8, this side, start",   "process 2 of 8, other side, start",
        "process 3 of 8, other side, look+x", "process 4 of 8, this side, look+x",
        "process 5 of 8, other side, start",  "process 6 of 8, this side, start",
        "process 7 of 8, this side, look+x",  "process 8 of 8, other side, look+x",
    };
    std::size_t at = 0;
    for (const char *line : expected) {
      at = out.find(line, at);
      ASSERT_NE(at, std::string::npos) << "no '" << line << "' after the one before it in\n" << out;
    }

    ResultsFile file;
    std::string error;
    ASSERT_TRUE(ReadResultsJson(Slurp(json), file, error)) << error;
    // Mode 3, its baseline vbo and the floor, in both scenarios, each compared once.
    EXPECT_EQ(file.results.size(), 6u);
    std::set<std::pair<std::string, std::string>> compared;
    for (const ComparisonRow &row : file.comparison) {
      compared.insert({row.scenario, row.method});
      EXPECT_LE(row.low, row.ratio);
      EXPECT_LE(row.ratio, row.high);
    }
    EXPECT_EQ(compared.size(), 6u);
    // This side's two pairs, one run each, as one result: two blocks per case from each.
    for (const CaseResult &result : file.results)
      EXPECT_EQ(result.blockMs.size(), 4u) << result.scenario << " " << result.method;
  }
  EXPECT_TRUE(std::filesystem::is_empty(directory_ / "tmp"))
      << "a temporary result directory was left behind";
}

} // namespace
