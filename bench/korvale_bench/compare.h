// Comparing this run with another: an earlier result file (--compare) or a second program or
// environment run alternately with this one (--versus). Portable, no display needed.
#pragma once

#include "report.h"

#include <cstdio>
#include <string>
#include <vector>

// What differs between two contexts that makes their figures incomparable: the window size, the
// renderer and the thread count, one phrase each ("window 640x480 against 800x600"). Empty when
// they may be compared.
std::vector<std::string> ContextDifferences(const RunContext &thisRun, const RunContext &other);

// False with a one-line reason when the contexts differ and force is off. With force, the
// differences are left in `differences` for the table's note.
bool CheckComparable(const RunContext &thisRun, const RunContext &other, bool force,
                     std::vector<std::string> &differences, std::string &error);

// --compare: per case present in both, each method's per-block ratio to the in-run driver
// reference (its baseline, "vbo" where it has none) in this run against the same in the other,
// by UnpairedRatio over each side's runs, beside the absolute medians. The reference "vbo" itself is the
// yardstick and has no row. Rows in the order of this run's results.
std::vector<ComparisonRow> CompareWithFile(const std::vector<CaseResult> &thisRun,
                                           const std::vector<CaseResult> &other);

// --versus: the processes of both sides paired by index (this side's process i ran next to the
// other side's process i); per case, PairedLogRatio over the processes' case medians. Fewer than
// two processes a side give a ratio without an interval, and so "same".
std::vector<ComparisonRow> CompareVersus(const std::vector<std::vector<CaseResult>> &thisSide,
                                         const std::vector<std::vector<CaseResult>> &otherSide);

// The comparison table: ratio with its interval, the verdict, the absolute medians. `against`
// names the other side ("old.json", "../old/korvale-bench"); `differences` (from CheckComparable
// with force, or what --versus-env changed) are noted under it.
void WriteComparisonTable(std::FILE *out, const std::vector<ComparisonRow> &rows, const std::string &against,
                          const std::vector<std::string> &differences);

// kExitSlower when failOnSlower and any row is "slower", otherwise 0.
int ComparisonExitStatus(const std::vector<ComparisonRow> &rows, bool failOnSlower);
