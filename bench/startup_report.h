// The file a start-up run reports its marks to, shared by the viewer's observer and the floor.
// The bench creates the file, empty, in a directory of its own, and names it in the environment
// variable below; a program started without it, or with a name that is not such a file, reports
// nothing. One line per mark: "mark", its name and CLOCK_MONOTONIC in nanoseconds, tab-separated;
// the bench reads its own clock just before it starts the process, on the same clock.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace startup_report {

constexpr const char *kVariable = "KORVALE_STARTUP_REPORT";

inline std::int64_t MonotonicNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The report file the bench named, opened for appending, or -1. Never creates a file and never
// follows a link, so that the variable cannot make the program write anywhere the bench did not.
inline int OpenReport() {
  const char *path = std::getenv(kVariable);
  if (path == nullptr || *path == '\0')
    return -1;
  int fd = open(path, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return -1;
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid()) {
    close(fd);
    return -1;
  }
  return fd;
}

// One line, written whole; a short write leaves the report incomplete, which the bench notices.
inline void WriteLine(int fd, const std::string &line) {
  if (fd >= 0) {
    std::string text = line + "\n";
    ssize_t written = write(fd, text.data(), text.size());
    (void)written;
  }
}

inline std::string MarkLine(const char *name, std::int64_t nanoseconds) {
  return std::string("mark\t") + name + "\t" + std::to_string(nanoseconds);
}

} // namespace startup_report
