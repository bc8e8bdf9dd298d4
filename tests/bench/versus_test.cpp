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
#include <vector>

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
  // files in a directory of the test's own; its status. Every block is kept (--max-wait=100), so
  // that every pair counts whatever else the machine runs.
  int Run(const std::string &arguments) {
    const std::string command =
        "cd '" KORVALE_SOURCE_DIR "' && TMPDIR='" + (directory_ / "tmp").string() +
        "' '" KORVALE_BENCH
        "' -S start -S look+x -m 3 --frames=2 --block=1 --warmup=0 --precision=0 --max-wait=100 " +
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
    ResultsFile file;
    std::string error;
    ASSERT_TRUE(ReadResultsJson(Slurp(json), file, error)) << error;
    // One process per side and scenario, the side that goes first alternating: A B, B A, B A, A B.
    EXPECT_EQ(file.info.versusOrder,
              (std::vector<std::string>{"this start", "other start", "other look+x", "this look+x",
                                        "other start", "this start", "this look+x", "other look+x"}));
    EXPECT_EQ(file.info.runs, 2);
    // Mode 3, its baseline vbo and the floor, in both scenarios, each compared once.
    EXPECT_EQ(file.results.size(), 6u);
    std::set<std::pair<std::string, std::string>> compared;
    for (const ComparisonRow &row : file.comparison) {
      compared.insert({row.scenario, row.method});
      EXPECT_LE(row.ratio.low, row.ratio.value);
      EXPECT_LE(row.ratio.value, row.ratio.high);
    }
    EXPECT_EQ(compared.size(), 6u);
    // The processes' own notes are folded into the run's: each once, with how many processes of
    // which side left it, and counted in the one line.
    int folded = 0;
    for (const std::string &note : file.info.warnings)
      if (note.rfind("this side, ", 0) == 0 || note.rfind("other side, ", 0) == 0) {
        ++folded;
        EXPECT_NE(note.find(" of 4 processes: "), std::string::npos) << note;
      }
    EXPECT_EQ(file.info.summary.find("the processes left " + std::to_string(folded) + " note") !=
                  std::string::npos,
              folded > 0)
        << file.info.summary;
    // This side's two pairs, one run each, as one result: two blocks per case from each.
    for (const CaseResult &result : file.results)
      EXPECT_EQ(result.blockMs.size(), 4u) << result.scenario << " " << result.method;
  }
  EXPECT_TRUE(std::filesystem::is_empty(directory_ / "tmp"))
      << "a temporary result directory was left behind";
}

} // namespace
