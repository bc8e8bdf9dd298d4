/*
 * Builds the turns as one flat list, round by round: with 3 methods, round 1 runs them as 1, 2, 0.
 */
#include "schedule.h"

std::vector<Block> MakeSchedule(int methodCount, int rounds, int warmupRounds) {
  std::vector<Block> blocks;
  if (methodCount <= 0 || rounds < 0 || warmupRounds < 0)
    return blocks;
  // The rotation runs on from warm-up into timed rounds without restarting.
  const int total = warmupRounds + rounds;
  blocks.reserve(static_cast<std::size_t>(total) * static_cast<std::size_t>(methodCount));
  for (int round = 0; round < total; ++round)
    for (int slot = 0; slot < methodCount; ++slot)
      blocks.push_back({round, slot, (round + slot) % methodCount, round < warmupRounds});
  return blocks;
}
