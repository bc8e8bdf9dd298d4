// What a finished (or stopped) run shows and leaves behind: the table, the notes and the files
// asked for. Portable, no display needed.
#pragma once

#include "options.h"
#include "report.h"

#include <string>

// Prints the table on standard output (on standard error when an output file is "-", which then
// has standard output to itself) and the notes on standard error (their summary, or every note with
// --verbose), then writes every output file asked for, each whole or not at all. `against` names
// the comparison's other side. False when a file could not be written (said on standard error).
bool Publish(const BenchOptions &options, const ResultsFile &file, const std::string &against);
