/*
 * Reads input files up to a size limit, checks output paths before use, and replaces output files
 * in one step. CheckOutputs runs WhyNotWritable on each path and then compares identities, so
 * clashes between options show up before anything is written. WriteOutput later follows the same
 * path through Target and TemporaryBeside, so the early check tries the directory the real write
 * will use. Failures come back as one-line reasons, mostly the system's own text for errno.
 */
#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

namespace {

namespace fs = std::filesystem;

// What stands at the path instead of a regular file, or null for a regular file.
const char *NotRegular(mode_t mode) {
  if (S_ISREG(mode))
    return nullptr;
  if (S_ISDIR(mode))
    return "a directory, not a regular file";
  if (S_ISFIFO(mode))
    return "a FIFO, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode))
    return "a device, not a regular file";
  if (S_ISSOCK(mode))
    return "a socket, not a regular file";
  return "not a regular file";
}

std::string Limit(std::int64_t bytes) {
  // 64 << 20 gives "64 MiB"; a limit that is not a whole number of MiB, such as 1500000, is given
  // in bytes.
  if (bytes % (1 << 20) == 0)
    return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

// The file a write to `path` replaces: the path itself, or what its symbolic links lead to.
std::string Target(const std::string &path) {
  char resolved[PATH_MAX];
  struct stat link;
  // A rename onto a symbolic link would replace the link and leave the file it points to
  // untouched, so the link is followed first. When it cannot be resolved, the path is used as
  // given.
  if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && realpath(path.c_str(), resolved) != nullptr)
    return resolved;
  return path;
}

std::string Directory(const std::string &path) {
  const fs::path parent = fs::path(path).parent_path();
  // A bare name such as "run.json" has an empty parent, which means the current directory.
  return parent.empty() ? "." : parent.string();
}

// A new, empty file beside `target`, open for writing; -1 with errno set when none can be made.
int TemporaryBeside(const std::string &target, std::string &name) {
  // "out/run.json" gives "out/.run.json.XXXXXX". It lies in the target's own directory because
  // rename cannot cross file systems. mkostemp overwrites the X's in place, so the caller finds
  // the real name in `name`.
  name = (fs::path(Directory(target)) / ("." + fs::path(target).filename().string() + ".XXXXXX")).string();
  return mkostemp(name.data(), O_CLOEXEC);
}

bool WriteAll(int fd, const std::string &text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // write may take only part of the text, so each turn goes on from what is done. A return of 0
    // counts as failure, since repeating it might never end.
    const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR)
      continue;
    if (wrote <= 0)
      return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// The same file for two spellings: the device and inode of what exists, the canonical path of
// what does not yet.
std::string Identity(const std::string &path) {
  struct stat status;
  // The words "inode" and "path" keep the two kinds of identity from ever being equal. Two hard
  // links to one file share an inode and so count as the same file.
  if (stat(path.c_str(), &status) == 0)
    return "inode " + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
  std::error_code failed;
  const fs::path canonical = fs::weakly_canonical(fs::absolute(path, failed), failed);
  return "path " + (failed ? path : canonical.string());
}

} // namespace

bool ReadRegularFile(const std::string &path, std::int64_t limit, std::string &text, std::string &error) {
  // Without O_NONBLOCK a FIFO with no writer would block the open for good.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat status;
  // Type and size are asked of the open descriptor, not of the path, so they describe the very
  // file that is read even if the path is replaced meanwhile.
  if (fstat(fd, &status) != 0) {
    error = std::strerror(errno);
    close(fd);
    return false;
  }
  if (const char *what = NotRegular(status.st_mode)) {
    error = std::string("it is ") + what;
    close(fd);
    return false;
  }
  if (status.st_size > limit) {
    error = "it is larger than " + Limit(limit) + ", more than any result file holds";
    close(fd);
    return false;
  }
  // The flag was needed only for the open; the reads below are ordinary blocking ones.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // The size said is not trusted: a file that grows, or a /proc file of size 0, is read up to the
  // limit and no further.
  std::string contents;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0) {
      error = std::strerror(errno);
      close(fd);
      return false;
    }
    if (got == 0)
      break;
    contents.append(buffer, static_cast<std::size_t>(got));
    // Checked after each read, so the contents pass the limit by at most one buffer (64 KiB)
    // before the reading stops.
    if (static_cast<std::int64_t>(contents.size()) > limit) {
      error = "it is larger than " + Limit(limit) + ", more than any result file holds";
      close(fd);
      return false;
    }
  }
  close(fd);
  // The caller's text is set only here, so it is unchanged after any failure.
  text = std::move(contents);
  return true;
}

TemporaryDirectory::TemporaryDirectory(const std::string &prefix) {
  const char *base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp writes the final name into the pattern; on failure
  // path_ stays empty and the destructor removes nothing.
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + prefix + "-XXXXXX";
  if (mkdtemp(pattern.data()) != nullptr)
    path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  // With an error_code, remove_all reports a file system error there instead of throwing it out of
  // the destructor.
  std::error_code ignored;
  if (!path_.empty())
    fs::remove_all(path_, ignored);
}

bool IsStandardOutput(const std::string &path) { return path == "-"; }

std::string WhyNotWritable(const std::string &path) {
  if (IsStandardOutput(path))
    return "";
  struct stat link;
  // lstat looks at the link itself and stat at what it leads to, so a link that passes the first
  // and gets ENOENT from the second is dangling. A path that does not exist at all is no obstacle,
  // as the file can still be made.
  if (lstat(path.c_str(), &link) == 0) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
      return S_ISLNK(link.st_mode) && errno == ENOENT ? "it is a dangling symbolic link"
                                                      : std::strerror(errno);
    if (const char *what = NotRegular(status.st_mode))
      return std::string("it is ") + what;
    if (access(path.c_str(), W_OK) != 0)
      return std::strerror(errno);
  } else if (errno != ENOENT) {
    return std::strerror(errno);
  }
  const std::string target = Target(path);
  const std::string directory = Directory(target);
  struct stat status;
  if (stat(directory.c_str(), &status) != 0)
    return "its directory " + directory + ": " + std::strerror(errno);
  if (!S_ISDIR(status.st_mode))
    return "its directory " + directory + " is not a directory";
  std::string temporary;
  // Write permission on an existing file is not enough: WriteOutput makes a new file and renames
  // it, which needs rights in the directory. Making a file and removing it again tests just that.
  const int fd = TemporaryBeside(target, temporary);
  if (fd < 0)
    return "no file can be made in " + directory + ": " + std::strerror(errno);
  close(fd);
  unlink(temporary.c_str());
  return "";
}

std::string CheckOutputs(const std::vector<OutputPath> &outputs) {
  const OutputPath *standardOutput = nullptr;
  // Holds pointers into `outputs`, which stays unchanged during the call. An output with an empty
  // path takes no part in the checks.
  std::vector<std::pair<std::string, const OutputPath *>> seen;
  for (const OutputPath &output : outputs) {
    if (output.path.empty())
      continue;
    if (IsStandardOutput(output.path)) {
      if (standardOutput != nullptr)
        return std::string(standardOutput->option) + " and " + output.option +
               " both name standard output (-): only one output can go there";
      standardOutput = &output;
      continue;
    }
    const std::string why = WhyNotWritable(output.path);
    if (!why.empty())
      return std::string("cannot write ") + output.option + " file '" + output.path + "': " + why;
    const std::string identity = Identity(output.path);
    for (const auto &[other, earlier] : seen)
      if (other == identity)
        return std::string(earlier->option) + " and " + output.option + " name the same file '" +
               output.path + "': one would overwrite the other";
    seen.emplace_back(identity, &output);
  }
  return "";
}

bool WriteOutput(const std::string &path, const std::string &text, std::string &error) {
  if (IsStandardOutput(path)) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
      error = std::string("standard output: ") + std::strerror(errno);
      return false;
    }
    return true;
  }
  const std::string target = Target(path);
  struct stat existing;
  mode_t mode;
  if (stat(target.c_str(), &existing) == 0) {
    // 07777 drops the file type and keeps the permission, setuid, setgid and sticky bits.
    mode = existing.st_mode & 07777;
  } else {
    // umask can only be read by setting it, so it is put back at once. A mask of 022 gives 0666 &
    // ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  std::string temporary;
  const int fd = TemporaryBeside(target, temporary);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  // mkostemp makes the file with mode 0600, hence the fchmod. The fsync comes before the rename so
  // that the target's name does not pass to data still waiting to reach the disk.
  bool written = fchmod(fd, mode) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
  // Keeps the reason of a step that failed above, because close may change errno.
  const int writeError = errno;
  // close stands first so that it runs even when the writing failed; the other way round, && would
  // skip it and leak the descriptor.
  written = close(fd) == 0 && written;
  // Until the rename succeeds the target is untouched, and readers see either the old file or the
  // whole new one. On failure the temporary file is removed.
  if (!written || rename(temporary.c_str(), target.c_str()) != 0) {
    error = std::strerror(written ? errno : writeError);
    unlink(temporary.c_str());
    return false;
  }
  return true;
}
