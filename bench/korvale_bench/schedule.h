// The order in which a scenario's methods take turns: portable, no display needed.
#pragma once

#include <vector>

// One turn of one method: blockFrames consecutive frames, timed as one figure (their mean).
struct Block {
  int round;   // 0-based over all rounds, the warm-up rounds first.
  int slot;    // Position within its round, 0 first.
  int method;  // Index into the caller's list of methods.
  bool warmup; // Drawn but not counted in any figure.
};

// warmupRounds leading rounds (warmup = true) then `rounds` timed rounds; in every round each
// method exactly once, the order rotated by one each round (round r starts at method
// r % methodCount), so that no method always goes first. Slow drift of the machine then falls on
// every method alike. Empty for no methods or no rounds at all.
std::vector<Block> MakeSchedule(int methodCount, int rounds, int warmupRounds);
