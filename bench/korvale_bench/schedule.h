// The order in which a scenario's methods take turns: portable, no display needed.
#pragma once

#include <vector>

// One turn of one method: blockFrames consecutive frames, timed as one figure (their mean).
struct Block {
  int round;   // 0-based over the rounds of this call, the warm-up rounds first.
  int slot;    // Position within its round, 0 first.
  int method;  // Index into the caller's list of methods.
  bool warmup; // Drawn but not counted in any figure.
};

// The order of the methods in round `row` of a balanced design: over any methodCount (even) or
// 2 x methodCount (odd) consecutive rows, every method takes every place equally often and follows
// every other method equally often, so that neither a slot nor what the previous method left in
// the caches favours one method (a Williams design).
std::vector<int> RoundOrder(int methodCount, int row);

// warmupRounds leading rounds (warmup = true) then `rounds` timed rounds; in every round each
// method exactly once, in the order of row firstRow + round of the design, so that a run that
// begins where the last one ended carries the design on. Slow drift of the machine then falls on
// every method alike. Empty for no methods or no rounds at all.
std::vector<Block> MakeSchedule(int methodCount, int rounds, int warmupRounds, int firstRow = 0);
