// The viewer as the end-to-end tests of turning run it: the program itself (sdl_main.cpp and the
// libraries the viewer links) with the camera's cursor seen through a recorder. Each pass that read
// the cursor appends the offset it turned by, in pixels, as one line "dx dy" to the file that
// KORVALE_TURN_LOG names. Without the variable it installs nothing and is the viewer.
#include "camera/camera.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

int logFile = -1;
bool read = false;
POINT lastRead = {0, 0};

BOOL RecordedGet(POINT *point) {
  const BOOL got = GetCursorPos(point);
  read = got != FALSE;
  if (read)
    lastRead = *point;
  return got;
}

BOOL RecordedSet(int x, int y) {
  if (read) {
    char line[64];
    const int length = std::snprintf(line, sizeof line, "%ld %ld\n", static_cast<long>(lastRead.x - x),
                                     static_cast<long>(lastRead.y - y));
    if (length > 0 && write(logFile, line, static_cast<size_t>(length)) != length)
      std::perror("turn log");
    read = false;
  }
  return SetCursorPos(x, y);
}

__attribute__((constructor)) void Install() {
  const char *path = std::getenv("KORVALE_TURN_LOG");
  if (path == nullptr || *path == '\0')
    return;
  logFile = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (logFile < 0) {
    std::perror(path);
    return;
  }
  cameraCursor = {RecordedGet, RecordedSet};
}

} // namespace
