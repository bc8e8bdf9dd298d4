// Where and when a run took its figures: the machine, the process's CPUs and the other work on
// them, the GL context, SDL and the build. Filled in at the start of a run (after the window
// exists) and at its end.
#pragma once

#include "cpu_ledger.h"
#include "report.h"

// Everything but what the end knows; needs the GL context current. Returns where the CPUs stood,
// for FillContextAtEnd.
LoadSnapshot FillContextAtStart(RunContext &context, int width, int height, const std::string &commandLine);
// The load average and the other work on the process's CPUs since `start`.
void FillContextAtEnd(RunContext &context, const LoadSnapshot &start);
