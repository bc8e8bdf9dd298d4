// Comparing this run with another: an earlier result file (--compare) or a second program or
// environment run alternately with this one (--versus). Portable, no display needed.
#pragma once

#include "report.h"

#include <string>
#include <vector>

// What differs between two contexts that makes their figures incomparable: the window size, the
// renderer and the thread count, one phrase each ("window 640x480 against 800x600"). Empty when
// they may be compared.
std::vector<std::string> ContextDifferences(const RunContext &thisRun, const RunContext &other);

// False with a one-line reason when the contexts differ and force is off.
bool CheckComparable(const RunContext &thisRun, const RunContext &other, bool force, std::string &error);

// A reference's own time may move this much between two runs of one machine state before the
// machine counts as changed: two processes of one build on a quiet machine land a few per cent
// apart.
constexpr double kMachineDrift = 0.05;
// Two processes of one build on an unchanged machine differ in a method's ratio to its baseline by
// about this much (a standard deviation, on the log scale) however many runs each makes: measured
// here, 0.3 % pooled over 15 cases of five processes, up to 0.75 %. A --compare is always between
// two processes, so its interval holds that spread, which no file's own runs can show.
constexpr double kProcessSpread = 0.005;
// Other work on the bench's CPUs, in CPUs' worth, may differ this much between the two runs.
constexpr double kMachineLoadDrift = 0.5;

// The bench's own draws, which no change of the viewer touches: the references and the floor.
bool IsReferenceMethod(const std::string &method);

// One way in which the other run's machine differs from this one's as the figures show it: for
// every case (scenario empty) or for one scenario's.
struct MachineChange {
  std::string scenario;
  std::string what; // "CPUs 0,1 against 0,1,2,3", "look-x vbo 8 % faster".
  // How far a reference's own time moved (0.08 for 8 %), or infinite for a change of the context,
  // whose effect no figure measures.
  double size;
};

// Why the machine of the other run differs from this one's, or nothing: the contexts (CPUs allowed,
// LP_NUM_THREADS, the renderer's threads, the window, the renderer, other work on the bench's CPUs)
// for every case, and per scenario the floor's and the baselines' own times, when they moved beyond
// their interval and kMachineDrift. Two processes of one build on a machine whose other CPUs are
// busy land a few per cent apart, and where a reference moved further the ratios to it moved too.
std::vector<MachineChange> MachineChanges(const RunInfo &thisInfo, const std::vector<CaseResult> &thisRun,
                                          const RunInfo &otherInfo, const std::vector<CaseResult> &other);

// --compare: per case present in both. The viewer's methods are judged by their ratio to their
// in-run baseline (vbo where they have none) in this run against the same in the other, Welch's
// interval over each side's runs with kProcessSpread on each side; a case with too few clean rounds on either
// side is inconclusive (contention). Where the machine changed, for every case or in the case's scenario, a
// ratio that took turns with its reference may have moved with the machine by as much as the references did:
// the verdict is slower or faster only when the interval lies beyond that whole band (1 + the
// largest change's size, or its inverse), otherwise inconclusive (machine changed). The floor and
// the references are not judged: their rows give their own time this run over the other's, the
// machine's state. Rows in the order of this run's results.
std::vector<ComparisonRow> CompareWithFile(const std::vector<CaseResult> &thisRun,
                                           const std::vector<CaseResult> &other,
                                           const std::vector<MachineChange> &changes);

// One process's time for a case: exp of the trimmed mean of its clean blocks' log times (every
// block's when fewer than kLeastCleanShare were clean, and then `contention` is set); NaN without
// blocks.
double ProcessTime(const CaseResult &result, bool &contention);

// --versus: the processes of both sides paired by index (this side's process i ran next to the other
// side's process i); per case, PairedLogRatio over the pairs where neither process had contention
// in that case, inconclusive (contention) when fewer than kLeastCleanShare of the pairs were clean.
std::vector<ComparisonRow> CompareVersus(const std::vector<std::vector<CaseResult>> &thisSide,
                                         const std::vector<std::vector<CaseResult>> &otherSide);

// Sets each row's slowerTogether: "slower" still with its interval made simultaneous for all the
// judged rows (Simultaneous). Each row's 95 % interval misses its true ratio one time in 20, so a
// comparison of 12 unchanged cases would call one of them slower in about every third run; taken
// together, a run of unchanged code has a slower row in at most 1 of 20 runs, whatever the number
// of cases. CompareWithFile and CompareVersus call it on the rows they give.
void MarkSlowerTogether(std::vector<ComparisonRow> &rows);

// kExitSlower when failOnSlower and any row is slower taken together with the others
// (slowerTogether), otherwise 0: an inconclusive row does not fail, nor a slower one that a chance
// among so many cases would explain.
int ComparisonExitStatus(const std::vector<ComparisonRow> &rows, bool failOnSlower);

// --compare, while this run goes on: whether another run of the scenario would still narrow a judged
// row's interval towards the precision. A row narrower than the precision needs none; the other
// file's own spread sets a limit no run of this side can pass, so a row stops asking once this
// side's part is no larger than the other's; a row with contention on either side asks for none.
bool CompareNeedsMore(const std::vector<CaseResult> &thisScenario, const std::vector<CaseResult> &other,
                      double precision);
