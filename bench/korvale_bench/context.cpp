/*
 * Gathers facts about the machine, the process, the GL driver and the build into a RunContext, so
 * that a run's figures can be read together with the conditions they came from. Small readers each
 * fetch one fact from /proc, /sys, libc, SDL or GL and give an empty, zero, NaN or "unknown" value
 * when it cannot be had, so a missing fact does not stop a run. FillContextAtStart calls them and
 * returns a load snapshot, which the caller must keep and hand to FillContextAtEnd with the same
 * context. The list of allowed CPUs stored at the start ties the two calls together.
 */
#include "context.h"

#include "bench_commit.h"

#include <GL/gl.h>
#include <SDL.h>
#include <dirent.h>
#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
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
      // "model name : Foo 9" gives "Foo 9". Without a colon, or with nothing but blanks after it,
      // start is npos and the search goes on to the next line.
      const std::size_t colon = line.find(':');
      const std::size_t start = colon == std::string::npos ? colon : line.find_first_not_of(" \t", colon + 1);
      if (start != std::string::npos)
        return line.substr(start);
    }
  }
  return "unknown";
}

std::vector<int> CpusAllowed() {
  std::vector<int> cpus;
  cpu_set_t set;
  CPU_ZERO(&set);
  // Pid 0 stands for the calling thread. On failure the list is empty, and the clock and governor
  // texts built from it come out empty too.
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

// The first line of a small file, or empty.
std::string FirstLine(const std::string &path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

std::string Distribution() {
  std::ifstream release("/etc/os-release");
  std::string line;
  while (std::getline(release, line))
    if (line.rfind("PRETTY_NAME=", 0) == 0) {
      // 12 is the length of PRETTY_NAME=. One matching pair of quotes is taken off; the size test
      // keeps a lone quote from counting as both ends.
      std::string value = line.substr(12);
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
          value.back() == value.front())
        value = value.substr(1, value.size() - 2);
      return value;
    }
  return "";
}

// "2400" or "800-3100": the clock of the allowed CPUs as /proc/cpuinfo gives it.
std::string CpuMhz(const std::vector<int> &cpus) {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  // A "cpu MHz" line belongs to the last "processor" line above it, so the number is carried from
  // line to line. Until one is seen, -1 matches no allowed CPU.
  int processor = -1;
  double low = 0.0, high = 0.0;
  bool any = false;
  while (std::getline(cpuinfo, line)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos)
      continue;
    if (line.rfind("processor", 0) == 0)
      processor = std::atoi(line.c_str() + colon + 1);
    else if (line.rfind("cpu MHz", 0) == 0 && std::find(cpus.begin(), cpus.end(), processor) != cpus.end()) {
      const double mhz = std::atof(line.c_str() + colon + 1);
      low = any ? std::min(low, mhz) : mhz;
      high = any ? std::max(high, mhz) : mhz;
      any = true;
    }
  }
  if (!any)
    return "";
  // Rounded before they are compared, so clocks of 2399.7 and 2400.2 give "2400" and not a range.
  const long lowest = std::lround(low), highest = std::lround(high);
  return lowest == highest ? std::to_string(lowest) : std::to_string(lowest) + "-" + std::to_string(highest);
}

std::string Governors(const std::vector<int> &cpus) {
  // The set sorts the names and drops duplicates, so CPUs on powersave, performance and powersave
  // give "performance,powersave" whatever their order.
  std::set<std::string> names;
  for (int cpu : cpus) {
    const std::string name =
        FirstLine("/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpufreq/scaling_governor");
    if (!name.empty())
      names.insert(name);
  }
  std::string text;
  for (const std::string &name : names)
    text += (text.empty() ? "" : ",") + name;
  return text;
}

// "L1d 48K", "L1i 32K", "L2 2048K", ... of one CPU.
std::vector<std::string> Caches(int cpu) {
  std::vector<std::string> caches;
  for (int index = 0; index < 16; ++index) {
    const std::string base =
        "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cache/index" + std::to_string(index) + "/";
    const std::string level = FirstLine(base + "level"), type = FirstLine(base + "type"),
                      size = FirstLine(base + "size");
    // The first index without a level or size ends the list; the 16 above is only an upper bound.
    // A type other than Data or Instruction gets no letter.
    if (level.empty() || size.empty())
      break;
    const std::string kind = type == "Data" ? "d" : type == "Instruction" ? "i" : "";
    caches.push_back("L" + level + kind + " " + size);
  }
  return caches;
}

// llvmpipe's rasterizer threads, by their names.
int RendererThreads() {
  DIR *tasks = opendir("/proc/self/task");
  if (tasks == nullptr)
    return 0;
  int count = 0;
  // Each entry is one thread and its comm file holds the name. A thread that ends during the walk
  // reads as an empty name and is not counted.
  while (const dirent *entry = readdir(tasks))
    if (entry->d_name[0] != '.' &&
        FirstLine(std::string("/proc/self/task/") + entry->d_name + "/comm").rfind("llvmpipe-", 0) == 0)
      ++count;
  closedir(tasks);
  return count;
}

std::string SdlVersion() {
  // SDL_GetVersion asks the library loaded at run time, while the SDL_VERSION macro records the
  // headers compiled against. The two differ when the shared library was replaced after the build.
  SDL_version linked;
  SDL_GetVersion(&linked);
  SDL_version compiled;
  SDL_VERSION(&compiled);
  auto text = [](const SDL_version &v) {
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
  };
  return text(linked) + " (built with " + text(compiled) + ")";
}

std::string GlText(GLenum name) {
  // glGetString gives null on an error, and a std::string must not be built from null.
  const GLubyte *text = glGetString(name);
  return text != nullptr ? reinterpret_cast<const char *>(text) : "";
}

double LoadAverage() {
  double load[1];
  return getloadavg(load, 1) == 1 ? load[0] : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

LoadSnapshot FillContextAtStart(RunContext &context, int width, int height, const std::string &commandLine) {
  context.utc = UtcNow();
  context.commandLine = commandLine;
  context.distribution = Distribution();
  // Zeroed, and one byte is held back from gethostname, so the name is terminated even when it is
  // cut short.
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0)
    context.host = host;
  utsname system{};
  if (uname(&system) == 0)
    context.kernel = std::string(system.sysname) + " " + system.release + " " + system.version;
  context.loadStart = LoadAverage();
  context.cpuModel = CpuModel();
  // Must come before the clock, governor, caches and snapshot, which all take this list.
  context.cpusAllowed = CpusAllowed();
  context.cpuMhz = CpuMhz(context.cpusAllowed);
  context.governor = Governors(context.cpusAllowed);
  // front() needs a CPU to be there. The first allowed CPU's caches stand for all of them.
  if (!context.cpusAllowed.empty())
    context.caches = Caches(context.cpusAllowed.front());
  context.tickMs = SchedulerTickMs();
  context.renderer = GlText(GL_RENDERER);
  context.glVersion = GlText(GL_VERSION);
  context.glVendor = GlText(GL_VENDOR);
  context.rendererThreads = RendererThreads();
  context.sdlVersion = SdlVersion();
  context.commit = KORVALE_COMMIT;
  context.buildType = KORVALE_BUILD_TYPE;
  context.width = width;
  context.height = height;
  const char *driver = SDL_GetCurrentVideoDriver();
  context.driver = driver != nullptr ? driver : "";
  const char *threads = std::getenv("LP_NUM_THREADS");
  context.threads = threads != nullptr ? threads : "";
  // Taken last, so that the work of collecting the facts above falls before the stretch being
  // measured.
  return TakeLoadSnapshot(context.cpusAllowed);
}

// Uses the CPU list stored at the start instead of asking again: the busy times are running totals
// per CPU, and their difference means something only over the same CPUs.
void FillContextAtEnd(RunContext &context, const LoadSnapshot &start) {
  context.loadEnd = LoadAverage();
  context.otherLoad = OtherLoad(start, TakeLoadSnapshot(context.cpusAllowed));
}
