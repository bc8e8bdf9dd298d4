// The files korvale-bench reads and writes, handled as a careful command-line tool does: an input
// is read only when it is a regular file, and only up to a limit; an output is checked before the
// first frame and written through a temporary file in its own directory that replaces it only when
// complete, so that a failed write never leaves a good file truncated. "-" is standard output.
// POSIX; no display needed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A private directory under TMPDIR (/tmp without one), named `prefix`-XXXXXX, removed with
// everything in it when this goes, on every path. Path() is empty when none could be made.
class TemporaryDirectory {
public:
  explicit TemporaryDirectory(const std::string &prefix);
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory &) = delete;
  TemporaryDirectory &operator=(const TemporaryDirectory &) = delete;
  const std::string &Path() const { return path_; }

private:
  std::string path_;
};

// Far above any result file (a long run of every scenario holds a few megabytes), far below what
// would exhaust memory.
constexpr std::int64_t kResultFileLimit = 64 << 20;

// The whole file when it is a regular file of at most `limit` bytes; false with a one-line reason
// ("a FIFO, not a regular file", "larger than 64 MiB", the system's reason) otherwise. Never blocks
// on a FIFO or reads a device.
bool ReadRegularFile(const std::string &path, std::int64_t limit, std::string &text, std::string &error);

// "-": the output goes to standard output.
bool IsStandardOutput(const std::string &path);

// Why nothing can be written to the path, or empty: a directory, a FIFO, a device or a socket in
// its place, a dangling symbolic link, a file that may not be written, a directory that is missing
// or where no file can be made. Creates nothing that stays: the directory is tried with a
// temporary file.
std::string WhyNotWritable(const std::string &path);

// One output named on the command line: the option, for messages, and its path.
struct OutputPath {
  const char *option;
  std::string path;
};

// Why the outputs cannot all be written, or empty: each is checked as WhyNotWritable does, no two
// may name the same file (through links or other spellings), and only one may be standard output.
std::string CheckOutputs(const std::vector<OutputPath> &outputs);

// Writes the text whole: for "-", to standard output; otherwise to a new file beside the target
// (through a symbolic link, beside the file it points to), renamed over it once every byte is
// written and flushed. The target keeps its permissions (a new one gets 0666 less the umask). False
// with a one-line reason; the target is then as it was.
bool WriteOutput(const std::string &path, const std::string &text, std::string &error);
