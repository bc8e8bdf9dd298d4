// What the process got of its CPUs over a stretch of time, read before and after each block of
// frames: whether the block had its CPUs or waited for them behind other work. Linux only (the
// run-queue wait comes from /proc); no display needed.
#pragma once

#include <string>
#include <vector>

struct CpuLedger {
  double wallMs = 0.0;       // CLOCK_MONOTONIC.
  double processCpuMs = 0.0; // CPU time of all the process's threads.
  long involuntary = 0;      // Involuntary context switches of all its threads.
  // Time its threads spent runnable but waiting for a CPU, summed over the threads (/proc's
  // schedstat); NaN where it cannot be read.
  double waitMs = 0.0;
};

CpuLedger ReadCpuLedger();

// The scheduler's tick, as the step of the coarse clock shows it (4 ms at 250 Hz); NaN unknown.
double SchedulerTickMs();

// The second field of a schedstat line ("run ns, wait ns, slices"), in milliseconds; NaN when the
// text is not such a line.
double SchedstatWaitMs(const std::string &line);

// What one block cost the process, from the ledgers read before and after it.
struct BlockCpu {
  double waitMs; // Run-queue wait of its threads; NaN unknown.
  double cpuMs;  // CPU time of its threads.
  long involuntary;
};

BlockCpu Between(const CpuLedger &before, const CpuLedger &after);

// The busy time of the given CPUs in the text of /proc/stat, in seconds: user, nice, system, irq,
// softirq and steal (what a hypervisor gave to others), at `ticksPerSecond`; NaN when a CPU's line
// is missing.
double BusySeconds(const std::string &procStat, const std::vector<int> &cpus, double ticksPerSecond);

// Where the CPUs and this process stood at one moment, for OtherLoad.
struct LoadSnapshot {
  double wallSeconds = 0.0;
  double busySeconds = 0.0; // Of the CPUs this process may use; NaN unknown.
  double ownSeconds = 0.0;  // This process's CPU time.
};

LoadSnapshot TakeLoadSnapshot(const std::vector<int> &cpus);

// Other work on those CPUs between the two snapshots, in CPUs' worth (0.5: half a CPU busy with
// something else all along); NaN unknown.
double OtherLoad(const LoadSnapshot &start, const LoadSnapshot &end);
