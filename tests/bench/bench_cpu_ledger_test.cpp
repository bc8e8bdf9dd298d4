// What korvale-bench reads of /proc to tell whether a block had its CPUs: the run-queue wait of a
// schedstat line, the busy time of some CPUs in /proc/stat, and the other work on them. Fixed texts,
// and the live files read for their shape only: nothing is timed.
#include "cpu_ledger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

TEST(BenchCpuLedger, ReadsTheWaitOfASchedstatLine) {
  struct Case {
    std::string line;
    double waitMs; // NaN: not such a line.
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {"911995870 914916485 232\n", 914.916485},
      {"0 69794 1", 0.069794},
      {"5 0 0\n", 0.0},
      {"", nan},
      {"911995870", nan},
      {"911995870 x 1", nan},
      {"-1 5 1", nan},
      {"12 34x 1", nan},
      {"99999999999999999999999 5 1", nan}, // Beyond 64 bits.
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    const double wait = SchedstatWaitMs(c.line);
    if (std::isnan(c.waitMs))
      EXPECT_TRUE(std::isnan(wait)) << wait;
    else
      EXPECT_NEAR(wait, c.waitMs, 1e-9);
  }
}

TEST(BenchCpuLedger, BusyTimeOfTheCpusAndTheOtherWorkOnThem) {
  // user nice system idle iowait irq softirq steal guest guest_nice, in ticks of 1/100 s.
  const std::string stat = "\ncpu  100 0 50 9000 5 1 1 3 0 0\n"
                           "cpu0 10 1 5 900 1 0 0 0 0 0\n"
                           "cpu1 20 0 10 900 7 2 3 4 0 0\n"
                           "cpu11 1000 0 0 0 0 0 0 0 0 0\n"
                           "intr 12345\n";
  EXPECT_DOUBLE_EQ(BusySeconds(stat, {0}, 100.0), 0.16); // Idle and iowait are not busy.
  EXPECT_DOUBLE_EQ(BusySeconds(stat, {1}, 100.0), 0.39); // Steal is: another guest had the CPU.
  EXPECT_DOUBLE_EQ(BusySeconds(stat, {0, 1}, 100.0), 0.55);
  EXPECT_DOUBLE_EQ(BusySeconds(stat, {11}, 100.0), 10.0); // cpu11, not cpu1 again.
  EXPECT_DOUBLE_EQ(BusySeconds(stat, {}, 100.0), 0.0);
  EXPECT_TRUE(std::isnan(BusySeconds(stat, {2}, 100.0)));
  EXPECT_TRUE(std::isnan(BusySeconds("\ncpu0 1 2\n", {0}, 100.0))); // A line cut short.

  // Two CPUs busy 3 s each over 2 s of wall time, 4 s of it this process's: one CPU of other work.
  const LoadSnapshot start{10.0, 100.0, 50.0}, end{12.0, 106.0, 54.0};
  EXPECT_DOUBLE_EQ(OtherLoad(start, end), 1.0);
  EXPECT_DOUBLE_EQ(OtherLoad(start, {12.0, 103.0, 54.0}), 0.0); // Never below nothing.
  EXPECT_TRUE(std::isnan(OtherLoad(start, start)));
  EXPECT_TRUE(std::isnan(OtherLoad({10.0, std::nan(""), 50.0}, end)));

  // The live files: what a block would read.
  const CpuLedger before = ReadCpuLedger();
  volatile double sink = 0.0;
  for (int i = 0; i < 2000000; ++i)
    sink = sink + i;
  const BlockCpu cost = Between(before, ReadCpuLedger());
  EXPECT_GT(cost.cpuMs, 0.0);
  EXPECT_GE(cost.involuntary, 0);
  EXPECT_TRUE(std::isnan(cost.waitMs) || cost.waitMs >= 0.0) << cost.waitMs;
  const double tick = SchedulerTickMs();
  EXPECT_TRUE(std::isnan(tick) || (tick > 0.0 && tick <= 10.0)) << tick;
}

} // namespace
