/*
 * Gathers the facts that let a result be traced to its machine, build and GL context, from the
 * system, the environment and the driver. A fact that can't be read gets a neutral value such as
 * "unknown", an empty string or NaN, so a failed query doesn't stop the run. The load average is
 * taken twice, at the start and at the end, to show whether the machine was busy meanwhile.
 */
#include "context.h"

#include "bench_commit.h"

#include <GL/gl.h>
#include <SDL.h>
#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <string>

#ifndef KORVALE_BUILD_TYPE
#define KORVALE_BUILD_TYPE "unknown"
#endif

namespace {

std::string CpuModel() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("model name", 0) == 0) {
      const std::size_t colon = line.find(':');
      // A line without a colon hands npos on to the test below and is skipped, as is one with only
      // blanks after the colon.
      const std::size_t start = colon == std::string::npos ? colon : line.find_first_not_of(" \t", colon + 1);
      if (start != std::string::npos)
        return line.substr(start);
    }
  }
  return "unknown";
}

// The CPUs this thread may run on, in ascending order; empty when the affinity can't be read.
std::vector<int> CpusAllowed() {
  std::vector<int> cpus;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0)
    return cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set))
      cpus.push_back(cpu);
  return cpus;
}

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// glGetString returns null on failure, and building a std::string from null is undefined, hence
// the empty text.
std::string GlText(GLenum name) {
  const GLubyte *text = glGetString(name);
  return text != nullptr ? reinterpret_cast<const char *>(text) : "";
}

} // namespace

double LoadAverage() {
  double load[1];
  return getloadavg(load, 1) == 1 ? load[0] : std::numeric_limits<double>::quiet_NaN();
}

void FillContextAtStart(RunContext &context, int width, int height) {
  context.utc = UtcNow();
  // Zero-filled, with the last byte kept from gethostname, so that even a name cut short is
  // terminated.
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0)
    context.host = host;
  utsname system{};
  if (uname(&system) == 0)
    context.kernel = std::string(system.sysname) + " " + system.release + " " + system.version;
  context.loadStart = LoadAverage();
  context.cpuModel = CpuModel();
  context.cpusAllowed = CpusAllowed();
  context.renderer = GlText(GL_RENDERER);
  context.glVersion = GlText(GL_VERSION);
  context.commit = KORVALE_COMMIT;
  context.buildType = KORVALE_BUILD_TYPE;
  context.width = width;
  context.height = height;
  const char *driver = SDL_GetCurrentVideoDriver();
  context.driver = driver != nullptr ? driver : "";
  const char *threads = std::getenv("LP_NUM_THREADS");
  context.threads = threads != nullptr ? threads : "";
}

void FillContextAtEnd(RunContext &context) { context.loadEnd = LoadAverage(); }
