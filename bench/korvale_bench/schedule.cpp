#include "schedule.h"

std::vector<int> RoundOrder(int methodCount, int row) {
  std::vector<int> order;
  if (methodCount <= 0)
    return order;
  // The first row runs 0, 1, n-1, 2, n-2, ...; every other row adds its number to each place. For
  // an odd count the second half of the period is the first half reversed.
  const int period = methodCount % 2 == 0 ? methodCount : 2 * methodCount;
  const int r = ((row % period) + period) % period;
  for (int place = 0; place < methodCount; ++place) {
    const int step = (place + 1) / 2;
    const int base = place % 2 == 1 ? step : (methodCount - step) % methodCount;
    order.push_back((base + r) % methodCount);
  }
  if (r >= methodCount) {
    for (int i = 0, j = methodCount - 1; i < j; ++i, --j)
      std::swap(order[i], order[j]);
  }
  return order;
}

std::vector<Block> MakeSchedule(int methodCount, int rounds, int warmupRounds, int firstRow) {
  std::vector<Block> blocks;
  if (methodCount <= 0 || rounds < 0 || warmupRounds < 0)
    return blocks;
  const int total = warmupRounds + rounds;
  blocks.reserve(static_cast<std::size_t>(total) * static_cast<std::size_t>(methodCount));
  for (int round = 0; round < total; ++round) {
    const std::vector<int> order = RoundOrder(methodCount, firstRow + round);
    for (int slot = 0; slot < methodCount; ++slot)
      blocks.push_back({round, slot, order[static_cast<std::size_t>(slot)], round < warmupRounds});
  }
  return blocks;
}
