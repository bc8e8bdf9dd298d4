// korvale-bench's files: an input is read only when it is a regular file of a sane size (never
// blocking on a FIFO), an output is checked before the run and replaced only by a complete file,
// two outputs never name the same file, and "-" is standard output. Each case is a small fixture
// in a scratch directory.
#include "files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class BenchFiles : public testing::Test {
protected:
  void SetUp() override {
    directory_ = fs::temp_directory_path() / ("korvale-bench-files-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(directory_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(directory_ / "locked", fs::perms::owner_all, ignored);
    fs::remove_all(directory_, ignored);
  }

  std::string Path(const std::string &name) const { return (directory_ / name).string(); }

  std::string Write(const std::string &name, const std::string &text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
  }

  std::string Read(const std::string &name) const {
    std::ifstream file(Path(name), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  // Every name in the directory, so that a test sees that nothing was left beside the target.
  std::size_t Entries() const {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator(directory_))
      ++count;
    return count;
  }

  std::string Fifo(const std::string &name) const {
    mkfifo(Path(name).c_str(), 0600);
    return Path(name);
  }

  std::string Socket(const std::string &name) const {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", Path(name).c_str());
    bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    close(fd);
    return Path(name);
  }

  fs::path directory_;
};

TEST_F(BenchFiles, InputsAreReadOnlyFromRegularFilesUpToTheLimit) {
  const std::string good = Write("good.json", "{\"format\": 1}\n");
  const std::string big = Path("big.json");
  { // A sparse file just over the limit: nothing of it is read.
    const int fd = open(big.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(ftruncate(fd, kResultFileLimit + 1), 0);
    close(fd);
  }
  fs::create_symlink(Path("nothing"), Path("dangling"));
  fs::create_symlink(good, Path("link.json"));
  fs::create_directory(Path("folder"));
  struct Case {
    std::string path;
    std::int64_t limit;
    const char *reason; // Empty: read.
  };
  const Case cases[] = {
      {good, kResultFileLimit, ""},
      {Path("link.json"), kResultFileLimit, ""},
      {good, 8, "larger than 8 bytes"},
      {big, kResultFileLimit, "larger than 64 MiB"},
      {Fifo("fifo"), kResultFileLimit, "a FIFO, not a regular file"}, // Without a writer: no wait.
      {Path("folder"), kResultFileLimit, "a directory, not a regular file"},
      {"/dev/zero", kResultFileLimit, "a device, not a regular file"},
      {Socket("socket"), kResultFileLimit, "No such device or address"},
      {Path("dangling"), kResultFileLimit, "No such file or directory"},
      {Path("missing"), kResultFileLimit, "No such file or directory"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    std::string text = "untouched", error;
    const bool read = ReadRegularFile(c.path, c.limit, text, error);
    EXPECT_EQ(read, *c.reason == '\0') << error;
    if (read) {
      EXPECT_EQ(text, "{\"format\": 1}\n");
    } else {
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
      EXPECT_EQ(text, "untouched");
    }
  }
}

TEST_F(BenchFiles, OutputsAreCheckedBeforeTheRunWithoutHarmingAnything) {
  Write("old.json", "yesterday's results\n");
  fs::create_symlink(Path("nothing"), Path("dangling"));
  fs::create_symlink(Path("old.json"), Path("link.json"));
  fs::create_directory(Path("folder"));
  Write("plain", "text\n");
  struct Case {
    std::string path;
    const char *reason; // Empty: writable.
  };
  const Case cases[] = {
      {Path("old.json"), ""},
      {Path("new.json"), ""},
      {Path("link.json"), ""},
      {"-", ""},
      {Path("folder"), "it is a directory, not a regular file"},
      {Fifo("fifo"), "it is a FIFO, not a regular file"},
      {"/dev/null", "it is a device, not a regular file"},
      {Socket("socket"), "it is a socket, not a regular file"},
      {Path("dangling"), "it is a dangling symbolic link"},
      {Path("missing/out.json"), "its directory"},
      {Path("plain/out.json"), "Not a directory"},
  };
  const std::size_t before = Entries();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    const std::string why = WhyNotWritable(c.path);
    EXPECT_EQ(why.empty(), *c.reason == '\0') << why;
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
  EXPECT_EQ(Read("old.json"), "yesterday's results\n");
  EXPECT_FALSE(fs::exists(Path("new.json")));
  EXPECT_EQ(Entries(), before); // No temporary file stays behind.

  // What a user without root cannot write is refused too (root may write anywhere).
  if (geteuid() != 0) {
    fs::create_directory(Path("locked"));
    fs::permissions(Path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_NE(WhyNotWritable(Path("locked/out.json")).find("no file can be made"), std::string::npos);
    Write("readonly.json", "keep\n");
    fs::permissions(Path("readonly.json"), fs::perms::owner_read);
    EXPECT_NE(WhyNotWritable(Path("readonly.json")).find("Permission denied"), std::string::npos);
  }
}

TEST_F(BenchFiles, NoTwoOutputsNameTheSameFile) {
  Write("a.json", "{}");
  fs::create_symlink(Path("a.json"), Path("link.json"));
  const std::string relative = (fs::path(directory_.filename()) / "b.csv").string();
  struct Case {
    std::vector<OutputPath> outputs;
    const char *reason; // Empty: accepted.
  };
  const Case cases[] = {
      {{{"--json", Path("a.json")}, {"--csv", Path("b.csv")}, {"--svg", "-"}}, ""},
      {{{"--json", Path("a.json")}, {"--csv", Path("a.json")}}, "--json and --csv name the same file"},
      {{{"--json", Path("a.json")}, {"--svg", Path("link.json")}}, "--json and --svg name the same file"},
      {{{"--csv", Path("b.csv")}, {"--markdown", Path("./b.csv")}},
       "--csv and --markdown name the same file"},
      {{{"--json", "-"}, {"--csv", "-"}}, "--json and --csv both name standard output"},
      {{{"--json", ""}, {"--csv", ""}}, ""},
      {{{"--json", Path("folder/x")}}, "cannot write --json file"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    const std::string why = CheckOutputs(c.outputs);
    EXPECT_EQ(why.empty(), *c.reason == '\0') << why;
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_EQ(why.find('\n'), std::string::npos);
  }
  // The same file spelled relative to the working directory.
  const fs::path previous = fs::current_path();
  fs::current_path(directory_.parent_path());
  EXPECT_NE(CheckOutputs({{"--csv", Path("b.csv")}, {"--json", relative}}).find("name the same file"),
            std::string::npos);
  fs::current_path(previous);
}

TEST_F(BenchFiles, AnOutputIsReplacedWholeOrNotAtAll) {
  // Through a link the file it points to is replaced and the link stays; the file keeps its mode.
  Write("target.json", "old\n");
  fs::permissions(Path("target.json"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(Path("target.json"), Path("link.json"));
  std::string error;
  ASSERT_TRUE(WriteOutput(Path("link.json"), "new results\n", error)) << error;
  EXPECT_TRUE(fs::is_symlink(Path("link.json")));
  EXPECT_EQ(Read("target.json"), "new results\n");
  EXPECT_EQ(fs::status(Path("target.json")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // A new file gets 0666 less the umask.
  const mode_t mask = umask(022);
  ASSERT_TRUE(WriteOutput(Path("fresh.csv"), "a,b\n", error)) << error;
  umask(mask);
  EXPECT_EQ(fs::status(Path("fresh.csv")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

  // A write that fails half way (past the file size limit, as `ulimit -f` sets it) leaves the old
  // file whole and nothing beside it. In a child, so that the limit stays there.
  Write("good.json", std::string(3000, 'g'));
  const std::size_t before = Entries();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN); // As korvale-bench does: the write fails instead of killing.
    const rlimit small = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &small);
    std::string reason;
    const bool written = WriteOutput(Path("good.json"), std::string(10000, 'n'), reason);
    _exit(!written && reason.find("too large") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write did not fail as it should";
  EXPECT_EQ(Read("good.json"), std::string(3000, 'g'));
  EXPECT_EQ(Entries(), before);

  // Into a directory that is gone by the end of the run: a reason, and nothing made.
  EXPECT_FALSE(WriteOutput(Path("gone/out.json"), "x", error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

} // namespace
