// korvale-bench's command line and the checks it makes before the first frame.
#include "options.h"
#include "report.h"
#include "temporary_directory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Feeds whole command lines to ParseOptions and ready-made option sets to CheckBeforeRun, then
// compares the outcome, the filled fields and the reason given. The parser tests go through Parse
// and touch no files. The BenchChecks fixture gives a test its own scratch directory, fills it
// with result files and shell scripts, and takes LP_NUM_THREADS out of the environment, because
// the check of a compare file depends on it. The cases sit in tables, and a refusal is matched by
// a fragment of its message, so the words around the fragment may change. A table case starts from
// fresh options, so nothing carries over to the next.
ParseOutcome Parse(std::vector<const char *> arguments, BenchOptions &options, std::string &error) {
  // The parser expects argv as main gets it, with the program's name at index 0; without this
  // entry the first option would be taken for the name. No null pointer follows the last argument,
  // so the parser has to go by the count.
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
                   "vbo-full",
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
                   "--heap=off",
                   "-b",
                   "6",
                   "--force",
                   "--fail-on-slower",
                   "--versus=../old/korvale-bench",
                   "--versus-env=LP_NUM_THREADS=2",
                   "--versus-env",
                   "GALLIUM_DRIVER=softpipe",
                   "--startup=5",
                   "--precision=0.5",
                   "--max-seconds",
                   "120",
                   "--reference=2",
                   "--markdown=-",
                   "--max-wait=40",
                   "-v"},
                  options, error),
            ParseOutcome::Run)
      << error;
  EXPECT_EQ(options.width, 1024);
  EXPECT_EQ(options.height, 768);
  EXPECT_EQ(options.frames, 7);
  EXPECT_EQ(options.runs, 3);
  // Zero is a valid number of warm-up rounds, while --frames=0 and --block=0 are among the
  // mistakes below.
  EXPECT_EQ(options.warmup, 0);
  EXPECT_EQ(options.blockFrames, 6);
  // Given as --sec: an unambiguous beginning of a long option is enough. --s is refused below,
  // since --size, --seconds, --scenario, --svg and --startup share it.
  EXPECT_DOUBLE_EQ(options.seconds, 1.5);
  // A repeated option appends in the order given, and -m and --method fill the same list. Methods
  // stay text: "2" is a name here, not a number.
  EXPECT_EQ(options.methods, (std::vector<std::string>{"2", "vbo-full"}));
  EXPECT_EQ(options.scenarios, (std::vector<std::string>{"top", "flight"}));
  EXPECT_TRUE(options.window);
  EXPECT_EQ(options.jsonPath, "out.json");
  EXPECT_EQ(options.csvPath, "out.csv");
  EXPECT_EQ(options.svgPath, "out.svg");
  EXPECT_EQ(options.comparePath, "old.json");
  EXPECT_FALSE(options.heapPolicy);
  EXPECT_TRUE(options.force);
  EXPECT_TRUE(options.failOnSlower);
  EXPECT_EQ(options.versusProgram, "../old/korvale-bench");
  // The value keeps everything after the option's own "=".
  EXPECT_EQ(options.versusEnv, (std::vector<std::string>{"LP_NUM_THREADS=2", "GALLIUM_DRIVER=softpipe"}));
  EXPECT_EQ(options.startupRuns, 5);
  EXPECT_DOUBLE_EQ(options.precisionPct, 0.5);
  EXPECT_DOUBLE_EQ(options.maxSeconds, 120.0);
  EXPECT_EQ(options.reference, "2");
  EXPECT_EQ(options.markdownPath, "-");
  EXPECT_DOUBLE_EQ(options.maxWaitPct, 40.0);
  EXPECT_TRUE(options.verbose);
  EXPECT_TRUE(Versus(options));
  // A given --runs wins over the default number of pairs, although this is a versus run.
  EXPECT_EQ(RunsOf(options), 3);

  BenchOptions defaults;
  EXPECT_EQ(Parse({}, defaults, error), ParseOutcome::Run);
  EXPECT_EQ(defaults.width, 800);
  EXPECT_EQ(defaults.blockFrames, 4);
  EXPECT_TRUE(defaults.methods.empty());
  EXPECT_TRUE(defaults.heapPolicy);
  // Versus is false only while neither a program nor an environment entry is set; the assignment
  // further down turns it on with the environment alone.
  EXPECT_FALSE(defaults.force || defaults.failOnSlower || Versus(defaults));
  EXPECT_EQ(defaults.startupRuns, 0);
  EXPECT_EQ(defaults.frames, 32);
  EXPECT_DOUBLE_EQ(defaults.precisionPct, 1.5);
  EXPECT_FALSE(defaults.verbose);
  // Until --runs is given: four runs of each scenario, or six pairs for --versus.
  EXPECT_EQ(RunsOf(defaults), kDefaultRuns);
  defaults.versusEnv = {"LP_NUM_THREADS=2"};
  // RunsOf chooses the default when it is called, not while parsing: the same object gave
  // kDefaultRuns before versusEnv was set.
  EXPECT_EQ(RunsOf(defaults), kDefaultVersusPairs);
  // Pins the figure itself, since the line above would pass with whatever value the constant had.
  EXPECT_EQ(kDefaultVersusPairs, 6);
}

// Help beats version and version beats list, in either order: -hV and -Vh both give Help. Only
// help ends the reading, so -hx is Help, while -xh and -lx reach the unknown x and fail.
TEST(BenchOptions, ClusteredShortOptionsAndWhatWins) {
  struct Case {
    std::vector<const char *> arguments;
    ParseOutcome outcome;
    // Zero is what the field holds when no -r was read.
    int runs; // Where the case sets it.
  };
  const Case cases[] = {
      {{"-hV"}, ParseOutcome::Help, 0},
      {{"-Vh"}, ParseOutcome::Help, 0},
      {{"-V"}, ParseOutcome::Version, 0},
      {{"-lV"}, ParseOutcome::Version, 0},
      {{"-l"}, ParseOutcome::List, 0},
      {{"--list", "-r", "4"}, ParseOutcome::List, 4},
      {{"-lr5"}, ParseOutcome::List, 5}, // A value ends the cluster.
      {{"-Vlr", "6"}, ParseOutcome::Version, 6},
      {{"--frames=3", "--help", "--bogus"}, ParseOutcome::Help, 0}, // Help stops the reading.
      {{"-hx"}, ParseOutcome::Help, 0},
      {{"-xh"}, ParseOutcome::Error, 0},
      {{"-lx"}, ParseOutcome::Error, 0},
      {{"-vl"}, ParseOutcome::List, 0},
  };
  for (const Case &c : cases) {
    BenchOptions options;
    std::string error;
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    EXPECT_EQ(Parse(c.arguments, options, error), c.outcome) << error;
    // Shows that reading goes on after -l and -V. In -lr5 the r takes the rest of its word, 5; in
    // -Vlr 6 nothing is left in the word, so it takes the next argument.
    EXPECT_EQ(options.runs, c.runs);
  }
}

TEST(BenchOptions, MistakesAreRefusedWithAOneLineReason) {
  // Each entry is a whole command line. Zero is refused for --startup although the field holds 0
  // when the option is absent, so it cannot be spelled out. Words that belong to no option are
  // refused, after "--" too, and a valid option before them does not help.
  const std::vector<std::vector<const char *>> mistakes = {
      {"--frames"},
      {"--frames=0"},
      {"--frames=ten"},
      {"--size=800"},
      {"--size=0x600"},
      {"--runs=-1"},
      {"--seconds=-2"},
      {"--method="},
      {"--heap=maybe"},
      {"--bogus"},
      {"--s=1"},
      {"--window=yes"},
      {"-x"},
      {"leftover"},
      {"--", "leftover"},
      {"--scenario="},
      {"-n"},
      {"-r2", "extra"},
      {"--block=0"},
      {"--startup=0"},
      {"--json="},
      {"--versus="},
      {"--frames=7x"},
      {"-"},
      {"--list=yes"},
      {"--precision=-1"},
      {"--precision=60"},
      {"--precision=x"},
      {"--max-seconds=0"},
      {"--max-seconds=-5"},
      {"--reference="},
      {"--markdown="},
      {"--verbose=yes"},
      {"--max-wait=101"},
  };
  for (const auto &arguments : mistakes) {
    BenchOptions options;
    std::string error;
    SCOPED_TRACE(testing::PrintToString(arguments));
    EXPECT_EQ(Parse(arguments, options, error), ParseOutcome::Error);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  // The reason names what was wrong.
  BenchOptions options;
  std::string error;
  // The outcome is dropped, as the table above has already shown these three to fail; only the
  // wording matters here.
  Parse({"--frames=ten"}, options, error);
  EXPECT_NE(error.find("'ten'"), std::string::npos) << error;
  EXPECT_NE(error.find("--frames"), std::string::npos) << error;
  Parse({"-n"}, options, error);
  EXPECT_NE(error.find("-n"), std::string::npos) << error;
  Parse({"--window=yes"}, options, error);
  EXPECT_NE(error.find("--window"), std::string::npos) << error;
}

TEST(BenchOptions, HelpNamesEveryOption) {
  // In the list below "--versus=" carries its equals sign because plain "--versus" would also be
  // found inside "--versus-env". The last entry is no option but a verdict the help has to
  // explain.
  const std::string help = HelpText("korvale-bench");
  for (const char *option :
       {"--size",     "--frames",    "--block",    "--seconds", "--warmup",     "--runs",
        "--method",   "--scenario",  "--list",     "--window",  "--json",       "--csv",
        "--svg",      "--compare",   "--force",    "--versus=", "--versus-env", "--fail-on-slower",
        "--startup",  "--heap",      "--help",     "--version", "--precision",  "--max-seconds",
        "--max-wait", "--reference", "--markdown", "--verbose", "inconclusive"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  // Installed, the bench finds its data wherever it is started: the help says so, and not that it
  // must be started beside data/.
  EXPECT_EQ(help.find("Run from the directory that holds data/"), std::string::npos);
  // Matched as one piece of text, so a line break put into this sentence of the help would fail
  // the test.
  EXPECT_NE(help.find("Installed, it draws on the installed data from any directory"), std::string::npos);
}

// A scratch directory with a result file of the given window size and thread count.
class BenchChecks : public testing::Test {
protected:
  void SetUp() override {
    directory_ = MakeTemporaryDirectory("korvale-bench-checks");
    // A fatal failure in SetUp keeps the test body from running, so no test writes to paths built
    // on an empty directory.
    ASSERT_FALSE(directory_.empty());
    const char *threads = std::getenv("LP_NUM_THREADS");
    // Copied before unsetenv, which may invalidate the pointer getenv returned. A separate flag
    // tells a variable set to nothing from one not set.
    savedThreads_ = threads != nullptr ? threads : "";
    hadThreads_ = threads != nullptr;
    // With a value left over from the caller's shell, valid.json, which records no thread count,
    // would be refused as coming from another context.
    unsetenv("LP_NUM_THREADS");
  }
  void TearDown() override {
    if (hadThreads_)
      setenv("LP_NUM_THREADS", savedThreads_.c_str(), 1);
    std::error_code ignored;
    // The overload with an error code does not throw when something cannot be removed.
    std::filesystem::remove_all(directory_, ignored);
  }

  std::string Path(const std::string &name) const { return (directory_ / name).string(); }

  std::string Write(const std::string &name, const std::string &text) const {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed on.
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
  }

  // Writes a small result file that the strict reader accepts: one block, with one wait, one clean
  // mark and a run of one block to match. Only the size and the thread count vary, so a refusal
  // comes from these. Empty threads mean that the variable was not set.
  std::string Result(const std::string &name, int width, int height, const std::string &threads = "") const {
    ResultsFile file;
    file.info.context.width = width;
    file.info.context.height = height;
    file.info.context.threads = threads;
    CaseResult result;
    result.scenario = "start";
    result.method = "2";
    result.frame = Summarize({1.0, 2.0});
    result.blockMs = {1.5};
    result.blockWait = {0.0};
    result.blockClean = {true};
    result.runBlocks = {1};
    file.results.push_back(result);
    return Write(name, JsonText(file));
  }

  std::string Script(const std::string &name, const std::string &body, bool executable = true) const {
    const std::string path = Write(name, "#!/bin/sh\n" + body + "\n");
    // A file made by ofstream has no execute bit, so a script must get it here; without it the
    // file serves the case of a program that may not run.
    chmod(path.c_str(), executable ? 0755 : 0644);
    return path;
  }

  std::filesystem::path directory_;
  std::string savedThreads_;
  bool hadThreads_ = false;
};

TEST_F(BenchChecks, EveryBadInputIsRefusedBeforeTheRun) {
  const std::string valid = Result("valid.json", 800, 600);
  const std::string small = Result("small.json", 640, 480);
  const std::string threaded = Result("threads.json", 800, 600, "2");
  // Exits with 0 whatever its arguments, and so passes the --version probe without printing
  // anything.
  const std::string runs = Script("runs", "exit 0");
  Write("plain", "just text\n");
  struct Case {
    const char *what;
    BenchOptions options;
    const char *reason; // Part of the one-line message.
  };
  // Starts from the defaults and applies one change. It runs while the tables are built, so the
  // FIFO, the links and the scripts made inside the changes exist before the first CheckBeforeRun.
  auto with = [](auto change) {
    BenchOptions options;
    change(options);
    return options;
  };
  const Case cases[] = {
      {"json in a missing directory", with([&](BenchOptions &o) { o.jsonPath = Path("missing/out.json"); }),
       "--json"},
      {"csv under a plain file", with([&](BenchOptions &o) { o.csvPath = Path("plain/out.csv"); }), "--csv"},
      {"svg onto a directory", with([&](BenchOptions &o) { o.svgPath = directory_.string(); }), "directory"},
      {"a compare file that is not there", with([&](BenchOptions &o) { o.comparePath = Path("none.json"); }),
       "cannot read"},
      {"a compare file holding {}", with([&](BenchOptions &o) { o.comparePath = Write("empty.json", "{}"); }),
       "not a korvale-bench result"},
      {"a compare file of another program", with([&](BenchOptions &o) {
         o.comparePath = Write("other.json", R"({"results": [{"median_ms": 1}]})");
       }),
       "not a korvale-bench result"},
      {"a compare file that is not JSON", with([&](BenchOptions &o) { o.comparePath = Path("plain"); }),
       "not valid JSON"},
      {"another window size without --force", with([&](BenchOptions &o) {
         o.comparePath = small;
         o.width = 800;
       }),
       "640x480"},
      {"another thread count without --force", with([&](BenchOptions &o) { o.comparePath = threaded; }),
       "LP_NUM_THREADS"},
      {"--compare beside --versus", with([&](BenchOptions &o) {
         o.comparePath = valid;
         o.versusProgram = runs;
       }),
       "--versus"},
      {"a versus program that is not there", with([&](BenchOptions &o) { o.versusProgram = Path("nobody"); }),
       "not an executable"},
      {"a versus program that may not run",
       with([&](BenchOptions &o) { o.versusProgram = Script("nox", "exit 0", false); }), "not an executable"},
      {"a versus program that is a directory",
       with([&](BenchOptions &o) { o.versusProgram = directory_.string(); }), "not an executable"},
      {"a versus program that fails --version",
       with([&](BenchOptions &o) { o.versusProgram = Script("fails", "exit 1"); }), "status 1"},
      {"a versus program that cannot start", with([&](BenchOptions &o) {
         // The literal is split because a hex escape takes all hex digits that follow, and the E
         // of ELF is one.
         o.versusProgram = Write("garbage", "\x7f"
                                            "ELF nonsense");
         // Executable, so the file gets past the permission check and fails only when it is
         // started.
         chmod(Path("garbage").c_str(), 0755);
       }),
       "does not run"},
      {"a versus-env without =", with([&](BenchOptions &o) {
         // The first entry is right and the second wrong, so checking only the first would let
         // this pass.
         o.versusEnv = {"A=1", "LP_NUM_THREADS"};
       }),
       "NAME=VALUE"},
      {"a versus-env without a name", with([&](BenchOptions &o) { o.versusEnv = {"=2"}; }), "NAME=VALUE"},
      // One pair of processes: a ratio without an interval, every case "same" whatever it measured.
      {"--versus with one run", with([&](BenchOptions &o) {
         o.versusProgram = runs;
         o.runs = 1;
       }),
       "--runs of at least 2"},
      {"--versus-env with one run", with([&](BenchOptions &o) {
         o.versusEnv = {"LP_NUM_THREADS=2"};
         o.runs = 1;
       }),
       "--runs of at least 2"},
      // Inputs that are no result file, caught before anything is read for long.
      {"a compare file that is a FIFO", with([&](BenchOptions &o) {
         // Opening a FIFO for reading blocks until a writer comes, and none does here; a check
         // that simply opened the file would hang the test.
         mkfifo(Path("fifo").c_str(), 0600);
         o.comparePath = Path("fifo");
       }),
       "a FIFO, not a regular file"},
      {"a compare file that is a directory",
       with([&](BenchOptions &o) { o.comparePath = directory_.string(); }),
       "a directory, not a regular file"},
      {"a compare file that never ends", with([&](BenchOptions &o) { o.comparePath = "/dev/zero"; }),
       "a device, not a regular file"},
      {"two outputs into one file", with([&](BenchOptions &o) {
         // Neither file exists yet, so the clash has to be found from the paths alone.
         o.jsonPath = Path("same");
         o.csvPath = Path("same");
       }),
       "--json and --csv name the same file"},
      {"two outputs to standard output", with([&](BenchOptions &o) {
         // A single "-" is fine, as the good cases below show with --json; two would mix their
         // texts.
         o.markdownPath = "-";
         o.svgPath = "-";
       }),
       "both name standard output"},
      {"an output through a dangling link", with([&](BenchOptions &o) {
         std::filesystem::create_symlink(Path("nowhere"), Path("dangling"));
         o.jsonPath = Path("dangling");
       }),
       "dangling symbolic link"},
      {"--fail-on-slower alone", with([&](BenchOptions &o) { o.failOnSlower = true; }),
       "needs --compare or --versus"},
      {"--reference with --versus", with([&](BenchOptions &o) {
         o.reference = "2";
         o.versusEnv = {"LP_NUM_THREADS=2"};
       }),
       "--reference judges methods within one run"},
      {"--startup with --compare", with([&](BenchOptions &o) {
         o.startupRuns = 2;
         o.comparePath = valid;
       }),
       "--startup measures start-up alone"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(CheckBeforeRun(c.options, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }

  // What is right passes: the same size, --force over another one, a versus side that answers.
  const BenchOptions good[] = {
      with([&](BenchOptions &o) { o.comparePath = valid; }),
      with([&](BenchOptions &o) {
        o.comparePath = small;
        o.force = true;
      }),
      with([&](BenchOptions &o) {
        o.comparePath = threaded;
        o.force = true;
      }),
      with([&](BenchOptions &o) {
        o.versusProgram = runs;
        // The value may be empty, unlike the name: "EMPTY=" passes where "=2" was refused.
        o.versusEnv = {"LP_NUM_THREADS=2", "EMPTY="};
      }),
      with([&](BenchOptions &o) { o.width = 640, o.height = 480, o.comparePath = small; }),
      with([&](BenchOptions &o) {
        o.jsonPath = "-";
        o.failOnSlower = true;
        o.comparePath = valid;
      }),
  };
  for (const BenchOptions &options : good) {
    std::string error;
    EXPECT_TRUE(CheckBeforeRun(options, error)) << error;
  }
  // The variable is looked up at the time of the check. With 2 set, the file recorded with 2
  // threads passes without --force, and the one recorded with none is now refused.
  setenv("LP_NUM_THREADS", "2", 1);
  std::string error;
  EXPECT_TRUE(CheckBeforeRun(with([&](BenchOptions &o) { o.comparePath = threaded; }), error)) << error;
  EXPECT_FALSE(CheckBeforeRun(with([&](BenchOptions &o) { o.comparePath = valid; }), error));
}

TEST_F(BenchChecks, OutputsAreCheckedWithoutHarmingThem) {
  const std::string existing = Write("old.json", "yesterday's results\n");
  BenchOptions options;
  // One output exists and two do not, so both ways of checking a path are covered.
  options.jsonPath = existing;
  options.csvPath = Path("new.csv");
  options.svgPath = Path("new.svg");
  std::string error;
  ASSERT_TRUE(CheckBeforeRun(options, error)) << error;
  // Read back from disk: a check that opened the file with truncation would have emptied it.
  std::ifstream file(existing);
  std::ostringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str(), "yesterday's results\n");
  EXPECT_FALSE(std::filesystem::exists(options.csvPath));
  EXPECT_FALSE(std::filesystem::exists(options.svgPath));
}

} // namespace
