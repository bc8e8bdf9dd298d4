// Opening a data file for reading only when it is a regular file. A FIFO, a device or a directory
// in place of a data file would otherwise block the open for good (a FIFO without a writer) or
// deliver nothing useful; callers treat it exactly as a file that cannot be opened.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Why the last OpenRegularFile failed, for a one-line diagnostic: "not a regular file (a FIFO)" or
// the system's reason.
inline const char *RegularFileFailure(int error, mode_t type) {
  if (error != 0)
    return std::strerror(error);
  if (S_ISFIFO(type))
    return "not a regular file (a FIFO)";
  if (S_ISDIR(type))
    return "not a regular file (a directory)";
#ifdef _WIN32
  if (S_ISCHR(type))
    return "not a regular file (a device)";
#else
  if (S_ISCHR(type) || S_ISBLK(type))
    return "not a regular file (a device)";
  if (S_ISSOCK(type))
    return "not a regular file (a socket)";
#endif
  return "not a regular file";
}

struct RegularFileResult {
  std::FILE *file;   // Null on failure.
  std::int64_t size; // Bytes in the file when it was opened; 64 bits on every system.
  int systemError;   // The errno of a failed call; 0 when the file is no regular file.
  const char *error; // Null on success; otherwise the reason, for a diagnostic.
};

// Opens path for reading with the stdio mode ("r" or "rb"). The open does not wait (O_NONBLOCK,
// which makes a FIFO open at once), and the type is checked on the descriptor that was opened, so a
// file swapped in between cannot slip through. O_NONBLOCK is cleared again for the reads.
inline RegularFileResult OpenRegularFile(const char *path, const char *mode) {
#ifdef _WIN32
  // Windows has no FIFOs in the file system, and opening a directory fails; the type is still checked
  // on the open file, so that a device name such as CON is refused as it is on Linux.
  // The 64-bit forms: the plain ones give a file of 2 GiB or more a wrong size.
  struct _stat64 status = {};
  // A directory cannot be opened there at all; name it as on Linux rather than by the open's error.
  if (_stat64(path, &status) == 0 && !S_ISREG(status.st_mode))
    return {nullptr, 0, 0, RegularFileFailure(0, status.st_mode)};
  std::FILE *file = std::fopen(path, mode);
  if (file == nullptr) {
    int error = errno;
    return {nullptr, 0, error, RegularFileFailure(error, 0)};
  }
  if (_fstat64(_fileno(file), &status) != 0) {
    int error = errno;
    std::fclose(file);
    return {nullptr, 0, error, RegularFileFailure(error, 0)};
  }
  if (!S_ISREG(status.st_mode)) {
    std::fclose(file);
    return {nullptr, 0, 0, RegularFileFailure(0, status.st_mode)};
  }
  return {file, status.st_size, 0, nullptr};
#else
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    return {nullptr, 0, error, RegularFileFailure(error, 0)};
  }
  struct stat status = {};
  if (fstat(fd, &status) != 0) {
    int error = errno;
    close(fd);
    return {nullptr, 0, error, RegularFileFailure(error, 0)};
  }
  if (!S_ISREG(status.st_mode)) {
    close(fd);
    return {nullptr, 0, 0, RegularFileFailure(0, status.st_mode)};
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0)
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE *file = fdopen(fd, mode);
  if (file == nullptr) {
    int error = errno;
    close(fd);
    return {nullptr, 0, error, RegularFileFailure(error, 0)};
  }
  return {file, status.st_size, 0, nullptr};
#endif
}
