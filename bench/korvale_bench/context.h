// Where and when a run took its figures: the machine, the process's CPUs and load, the GL context
// and the build. Filled in at the start of a run (after the window exists) and at its end.
#pragma once

#include "report.h"

// Everything but the end's load average; needs the GL context current.
void FillContextAtStart(RunContext &context, int width, int height);
void FillContextAtEnd(RunContext &context);

// The one-minute load average; NaN where it cannot be read.
double LoadAverage();
