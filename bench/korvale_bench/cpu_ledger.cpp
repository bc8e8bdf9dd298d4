/*
 * Reads how much CPU time the process got, how long its threads waited for a CPU, and how busy a
 * set of CPUs was. The counters are running totals, so readings are taken in pairs: Between
 * subtracts two ledgers, and OtherLoad turns two snapshots into the share of work that was not
 * this process's. Where /proc cannot be read the value is NaN, which carries through the
 * subtraction, so unknown is not mistaken for zero.
 */
#include "cpu_ledger.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

double Milliseconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// One small /proc file, whole; empty when it cannot be read.
std::string ReadSmall(int directory, const char *name) {
  const int fd = openat(directory, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return "";
  // Three 20-digit numbers with their separators take 63 bytes, so a schedstat line fits.
  char buffer[128];
  ssize_t got;
  do
    got = read(fd, buffer, sizeof buffer - 1);
  while (got < 0 && errno == EINTR);
  close(fd);
  return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
}

// The run-queue wait of every thread of the process, summed; NaN where /proc does not say.
double ThreadsWaitMs() {
  DIR *tasks = opendir("/proc/self/task");
  if (tasks == nullptr)
    return kNone;
  double total = 0.0;
  // Tells a true total of zero from the case where no thread's file could be read, which gives
  // NaN.
  bool any = false;
  while (const dirent *entry = readdir(tasks)) {
    if (entry->d_name[0] == '.')
      continue;
    const int task = openat(dirfd(tasks), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (task < 0)
      continue; // The thread ended meanwhile.
    const double wait = SchedstatWaitMs(ReadSmall(task, "schedstat"));
    close(task);
    if (std::isfinite(wait)) {
      total += wait;
      any = true;
    }
  }
  closedir(tasks);
  return any ? total : kNone;
}

} // namespace

// "1500 2500000 7" gives 2.5. The first number is parsed only to find where it ends.
double SchedstatWaitMs(const std::string &line) {
  const char *text = line.c_str();
  char *end = nullptr;
  // strtoull reports overflow through errno alone and does not clear it on success, so a value
  // left by an earlier call would look like a failure here.
  errno = 0;
  // Digits only: strtoull would take a sign and negate it.
  if (!std::isdigit(static_cast<unsigned char>(*text)))
    return kNone;
  std::strtoull(text, &end, 10);
  if (errno != 0 || *end != ' ')
    return kNone;
  const char *wait = end + 1;
  if (!std::isdigit(static_cast<unsigned char>(*wait)))
    return kNone;
  const unsigned long long nanoseconds = std::strtoull(wait, &end, 10);
  if (errno != 0 || (*end != ' ' && *end != '\n' && *end != '\0'))
    return kNone;
  return static_cast<double>(nanoseconds) * 1e-6;
}

CpuLedger ReadCpuLedger() {
  CpuLedger ledger;
  // The walk through /proc comes before the clocks are read, so the difference of two ledgers
  // holds the cost of one walk, not of two.
  ledger.waitMs = ThreadsWaitMs();
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) == 0)
    ledger.involuntary = usage.ru_nivcsw;
  ledger.processCpuMs = Milliseconds(CLOCK_PROCESS_CPUTIME_ID);
  ledger.wallMs = Milliseconds(CLOCK_MONOTONIC);
  return ledger;
}

double SchedulerTickMs() {
  timespec resolution{};
  if (clock_getres(CLOCK_MONOTONIC_COARSE, &resolution) != 0)
    return kNone;
  return static_cast<double>(resolution.tv_sec) * 1e3 + static_cast<double>(resolution.tv_nsec) * 1e-6;
}

BlockCpu Between(const CpuLedger &before, const CpuLedger &after) {
  // An unknown wait on either side makes only waitMs NaN; the CPU time and the switches stay
  // usable.
  return {after.waitMs - before.waitMs, after.processCpuMs - before.processCpuMs,
          after.involuntary - before.involuntary};
}

double BusySeconds(const std::string &procStat, const std::vector<int> &cpus, double ticksPerSecond) {
  double busy = 0.0;
  for (int cpu : cpus) {
    // The newline before and the space after make the match exact: "cpu1" is not found in the line
    // of cpu10. The text must therefore have a newline before its first line too.
    const std::string name = "\ncpu" + std::to_string(cpu) + " ";
    const std::size_t at = procStat.find(name);
    if (at == std::string::npos)
      return kNone;
    // user nice system idle iowait irq softirq steal ...
    unsigned long long field[8] = {};
    const char *text = procStat.c_str() + at + name.size();
    for (unsigned long long &value : field) {
      char *end = nullptr;
      value = std::strtoull(text, &end, 10);
      if (end == text)
        return kNone;
      text = end;
    }
    // Fields 3 and 4, idle and iowait, are left out. A line of 100 0 50 900 10 0 5 0 adds 155
    // ticks, which is 1.55 s at 100 ticks a second.
    busy += static_cast<double>(field[0] + field[1] + field[2] + field[5] + field[6] + field[7]);
  }
  return busy / ticksPerSecond;
}

LoadSnapshot TakeLoadSnapshot(const std::vector<int> &cpus) {
  LoadSnapshot snapshot;
  const int fd = open("/proc/stat", O_RDONLY | O_CLOEXEC);
  // Supplies the newline that BusySeconds looks for ahead of a CPU's name.
  std::string text = "\n";
  if (fd >= 0) {
    char buffer[1 << 14];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
      text.append(buffer, static_cast<std::size_t>(got));
    close(fd);
  }
  const long ticks = sysconf(_SC_CLK_TCK);
  snapshot.busySeconds = fd >= 0 && ticks > 0 ? BusySeconds(text, cpus, static_cast<double>(ticks)) : kNone;
  snapshot.ownSeconds = Milliseconds(CLOCK_PROCESS_CPUTIME_ID) / 1e3;
  snapshot.wallSeconds = Milliseconds(CLOCK_MONOTONIC) / 1e3;
  return snapshot;
}

double OtherLoad(const LoadSnapshot &start, const LoadSnapshot &end) {
  const double wall = end.wallSeconds - start.wallSeconds;
  if (!(wall > 0.0) || !std::isfinite(start.busySeconds) || !std::isfinite(end.busySeconds))
    return kNone;
  // Over 10 s of wall time, CPUs busy for 25 s of which this process used 20 s give 5 / 10 = 0.5.
  // The kernel's busy time moves in ticks and the process clock is finer, so the difference can
  // fall a little below zero; it is then given as 0.
  const double other = (end.busySeconds - start.busySeconds) - (end.ownSeconds - start.ownSeconds);
  return std::max(0.0, other / wall);
}
