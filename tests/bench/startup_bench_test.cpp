// korvale-bench --startup: the interval on fixed samples, the refusal of bad input before anything
// starts, and one real round of the viewer and the floor under a private Xvfb (its figures are not
// judged, only that every run reported every step).
#include "startup.h"
#include "temporary_directory.h"

#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Checks the startup bench at three levels: the statistics alone, requests it must turn down, and
// whole runs that start programs. RunCaptured is the common way in: it gives a copy of the request
// two temporary streams, calls RunStartupBench and returns the status with both texts. The
// fixtures change the working directory, which the whole process shares, because the requests and
// the data use relative paths; TearDown goes back before it deletes the temporary directory. The
// statuses told apart are 0 for a finished run, 1 for a program that failed and 2 for refused
// input.
TEST(StartupInterval, OnFixedSamples) {
  const struct {
    const char *name;
    std::vector<double> samples;
    double median;
    // True when the whole interval lies on one side of 0, so that the sign of the difference is
    // settled.
    bool excludesZero;
    double maxWidth; // high - low at most.
  } kCases[] = {
      {"identical rounds: no width", {7, 7, 7, 7, 7, 7}, 7, true, 0},
      {"one round: no width", {3}, 3, true, 0},
      {"a shift of 10 with noise of 0.3",
       {10.2, 9.8, 10.1, 9.9, 10.0, 10.3, 9.7, 10.05, 9.95, 10.0},
       10.0,
       true,
       0.6},
      {"wide noise around 0", {-50, 45, -30, 60, -45, 35, 20, -25, 5, -10}, -2.5, false, 200},
      {"one wild round moves the median little", {40, 41, 39, 40, 42, 38, 40, 41, 39, 400}, 40, true, 3},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    // With an even count the median is the mean of the two middle samples: the wide noise sorts to
    // ..., -10, 5, ..., which gives -2.5.
    const StartupInterval interval = MedianInterval(c.samples);
    EXPECT_DOUBLE_EQ(interval.median, c.median);
    EXPECT_LE(interval.low, interval.median);
    EXPECT_GE(interval.high, interval.median);
    // The bound is what makes the wild round a test: 400 among values near 40 may widen the
    // interval to 3 at most, where a mean would move to 76.
    EXPECT_LE(interval.high - interval.low, c.maxWidth);
    EXPECT_EQ(interval.low > 0 || interval.high < 0, c.excludesZero);
    // The seed is fixed: the same rounds give the same interval.
    const StartupInterval again = MedianInterval(c.samples);
    // Compared exactly, without a tolerance, since a repeated resampling must pick the same
    // samples.
    EXPECT_EQ(again.low, interval.low);
    EXPECT_EQ(again.high, interval.high);
  }
  // No samples give NaN rather than 0, which would read as a measured result. NaN is unequal even
  // to itself, hence isnan.
  EXPECT_TRUE(std::isnan(MedianInterval({}).median));
}

// Output of one call, read back from temporary files.
struct Captured {
  // None of the statuses the tests expect, so a result that was never filled in cannot pass.
  int status = -1;
  std::string out, err;
};

// Takes over the stream: it is closed here, which also deletes a tmpfile, so each stream can be
// read only once. The rewind is needed because writing left the position at the end, and C
// requires a reposition between writing and reading.
std::string ReadAll(std::FILE *file) {
  std::string text;
  std::rewind(file);
  char buffer[4096];
  // Only the bytes read are appended: the last block is usually short and the buffer has no
  // terminating zero.
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    text.append(buffer, got);
  std::fclose(file);
  return text;
}

// The request is taken by value, so the stream pointers set here, which ReadAll leaves closed,
// never reach the caller's request.
Captured RunCaptured(StartupBenchRequest request) {
  std::FILE *out = std::tmpfile();
  std::FILE *err = std::tmpfile();
  request.out = out;
  request.err = err;
  Captured captured;
  captured.status = RunStartupBench(request);
  captured.out = ReadAll(out);
  captured.err = ReadAll(err);
  return captured;
}

void WriteText(const fs::path &path, const std::string &text, fs::perms permissions) {
  // The stream is a temporary that is flushed and closed at the end of this statement. A script
  // still open for writing could fail to execute with "text file busy".
  std::ofstream(path) << text;
  fs::permissions(path, permissions);
}

// A working directory with data/ and two stand-ins for the programs that leave a trace when they
// run, so that a refusal can be seen to have started nothing.
class StartupRefusalTest : public ::testing::Test {
protected:
  void SetUp() override {
    root = MakeTemporaryDirectory("korvale-startup-test");
    ASSERT_FALSE(root.empty());
    // Saved before the change below, as TearDown has no other way to know where the process was.
    previous = fs::current_path();
    fs::current_path(root);
    fs::create_directory("data");
    for (const char *name :
         {"height_map.raw", "font.bmp", "piesok.bmp", "trava.bmp", "hneda.bmp", "hneda2.bmp"})
      WriteText(fs::path("data") / name, "", fs::perms::owner_read | fs::perms::owner_write);
    // The marker's path is absolute, so the trace lands in root whatever directory the script is
    // started in.
    for (const char *name : {"viewer", "floor"})
      WriteText(name, "#!/bin/sh\ntouch " + (fs::path(root) / "started").string() + "\n",
                fs::perms::owner_all);
    WriteText("plain", "", fs::perms::owner_read | fs::perms::owner_write);
    // A request that is complete except for its two null streams. Each case spoils one thing in a
    // copy of it, so the message can be traced to that one thing.
    request = {1,       "",     (fs::path(root) / "viewer").string(), (fs::path(root) / "floor").string(),
               nullptr, nullptr};
  }
  void TearDown() override {
    fs::current_path(previous);
    fs::remove_all(root);
  }

  fs::path root, previous;
  StartupBenchRequest request;
};

TEST_F(StartupRefusalTest, BadInputIsRefusedBeforeAnythingStarts) {
  const struct {
    const char *name;
    // Changes the request or, for the missing data file, the disk.
    std::function<void(StartupBenchRequest &)> spoil;
    const char *message; // A part of the one-line message.
  } kCases[] = {
      {"no rounds", [](StartupBenchRequest &r) { r.runs = 0; }, "1 to 1000 rounds, not 0"},
      {"negative rounds", [](StartupBenchRequest &r) { r.runs = -3; }, "not -3"},
      {"too many rounds", [](StartupBenchRequest &r) { r.runs = kMaxStartupRounds + 1; }, "not 1001"},
      {"json in a missing directory", [](StartupBenchRequest &r) { r.jsonPath = "missing/startup.json"; },
       "cannot write missing/startup.json"},
      {"json under a file", [](StartupBenchRequest &r) { r.jsonPath = "plain/startup.json"; },
       "cannot write plain/startup.json"},
      {"json is a directory", [](StartupBenchRequest &r) { r.jsonPath = "data"; }, "not a regular file"},
      {"no viewer", [](StartupBenchRequest &r) { r.viewerPath = "nothing-here"; },
       "--startup needs korvale's build tree: no program at nothing-here"},
      {"floor not executable", [](StartupBenchRequest &r) { r.floorPath = "plain"; },
       "needs korvale's build tree: no program at plain"},
      {"no data", [](StartupBenchRequest &) { fs::remove("data/hneda2.bmp"); }, "no data/hneda2.bmp"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    StartupBenchRequest spoiled = request;
    c.spoil(spoiled);
    const Captured result = RunCaptured(spoiled);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    // A search backwards from position 0 can match only there, so this tests the prefix.
    EXPECT_EQ(result.err.rfind("korvale-bench: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_FALSE(fs::exists(root / "started"));
    // A missing directory must be reported, not created.
    EXPECT_FALSE(fs::exists("missing/startup.json"));
    // The copy protects the request but not the disk: without this, the file removed by the last
    // case would stay missing for whatever follows it.
    WriteText(fs::path("data") / "hneda2.bmp", "", fs::perms::owner_read | fs::perms::owner_write);
  }
  // Without somewhere to write, nothing at all.
  StartupBenchRequest silent = request;
  // The request still has its null streams here, because RunCaptured is bypassed.
  EXPECT_EQ(RunStartupBench(silent), 2);
  EXPECT_FALSE(fs::exists(root / "started"));
}

// The real programs, one round, from the repository root (the data of the viewer).
class StartupRunTest : public ::testing::Test {
protected:
  void SetUp() override {
    previous = fs::current_path();
    fs::current_path(KORVALE_SOURCE_DIR);
    scratch = MakeTemporaryDirectory("korvale-startup-run");
    ASSERT_FALSE(scratch.empty());
  }
  void TearDown() override {
    fs::current_path(previous);
    fs::remove_all(scratch);
  }
  fs::path previous, scratch;
};

TEST_F(StartupRunTest, OneRoundReportsEveryStepOfBothProgramsForBothCaches) {
  StartupBenchRequest request = DefaultStartupBenchRequest();
  request.runs = 1;
  request.jsonPath = (scratch / "startup.json").string();
  const Captured result = RunCaptured(request);
  // Stops here on failure, since the report read below exists only after a run that succeeded.
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("our part: viewer - floor, same round"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("first frame (ComposeFrame)"), std::string::npos) << result.out;

  // Malformed JSON, like a missing key in the at() calls below, throws, and the test framework
  // reports that as a failure.
  const nlohmann::json report = nlohmann::json::parse(std::ifstream(request.jsonPath));
  EXPECT_EQ(report.at("rounds"), 1);
  EXPECT_EQ(report.at("screen"), "1024x768x24");
  EXPECT_FALSE(report.at("renderer").get<std::string>().empty());
  EXPECT_TRUE(report.at("warnings").is_array());
  const std::vector<std::string> viewerMarks = {"loaded",
                                                "entered",
                                                "settings read",
                                                "window created",
                                                "context created",
                                                "context current",
                                                "window shown",
                                                "projection set",
                                                "textures loaded",
                                                "font created",
                                                "height field read",
                                                "mesh built",
                                                "display list compiled",
                                                "scene ready",
                                                "first frame composed",
                                                "first frame presented"};
  for (const char *cache : {"warm", "cold"}) {
    SCOPED_TRACE(cache);
    const nlohmann::json &side = report.at(cache);
    std::vector<std::string> marks;
    for (const nlohmann::json &step : side.at("viewer_steps"))
      marks.push_back(step.at("mark"));
    // Compares order as well as names, so a mark that is missing, extra or out of place fails.
    EXPECT_EQ(marks, viewerMarks);
    // Must stop the test on a mismatch: indexing a constant JSON array past its end is undefined.
    ASSERT_EQ(side.at("per_round").size(), 1u);
    const nlohmann::json &round = side.at("per_round")[0];
    const double viewer = round.at("viewer_ms"), floor = round.at("floor_ms");
    EXPECT_GT(viewer, 0);
    EXPECT_GT(floor, 0);
    EXPECT_DOUBLE_EQ(round.at("own_ms").get<double>(), viewer - floor);
    // With a single round the median is that round's own difference: 50 ms for the viewer and 20
    // ms for the floor would give 30 in both places.
    EXPECT_DOUBLE_EQ(side.at("own_ms").at("median").get<double>(), viewer - floor);
    // The steps add up to the whole: each is the interval from the mark before.
    double sum = 0;
    for (double step : round.at("viewer_steps_ms").get<std::vector<double>>()) {
      // A negative step would mean that a mark was timed before the one it follows.
      EXPECT_GE(step, 0);
      sum += step;
    }
    // A tolerance in milliseconds, because adding the steps one by one rounds differently from
    // taking the whole at once.
    EXPECT_NEAR(sum, viewer, 1e-6);
  }
}

TEST_F(StartupRunTest, ARunThatEndsBeforeItsFirstFrameFails) {
  const fs::path quitter = scratch / "quitter";
  // Stands in for a viewer that cannot open its display: it can be started, so the request is
  // accepted, but it exits before it reports a mark.
  WriteText(quitter, "#!/bin/sh\necho no display for me >&2\nexit 3\n", fs::perms::owner_all);
  StartupBenchRequest request = DefaultStartupBenchRequest();
  request.runs = 2;
  request.viewerPath = quitter.string();
  request.jsonPath = (scratch / "startup.json").string();
  const Captured result = RunCaptured(request);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("ended with status 3"), std::string::npos) << result.err;
  // The program's own error text has to reach the user along with its status, as the status alone
  // does not tell the cause.
  EXPECT_NE(result.err.find("no display for me"), std::string::npos) << result.err;
  // A failed run leaves no report that could be taken for a result.
  EXPECT_FALSE(fs::exists(request.jsonPath));
}

} // namespace
