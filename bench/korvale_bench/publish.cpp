/*
 * Shows the results first and saves them second: the table, then the notes, then each requested
 * file in one loop over option, path and text function, so a failed write comes after the results
 * were shown.
 */
#include "publish.h"

#include "files.h"

#include <cstdio>

bool Publish(const BenchOptions &options, const ResultsFile &file, const std::string &against) {
  const bool standardOutputTaken = IsStandardOutput(options.jsonPath) || IsStandardOutput(options.csvPath) ||
                                   IsStandardOutput(options.markdownPath) ||
                                   IsStandardOutput(options.svgPath);
  std::FILE *table = standardOutputTaken ? stderr : stdout;
  WriteTable(table, file, against);
  // Pushes the table out before the notes go to standard error, so the two keep their order on a
  // terminal.
  std::fflush(table);
  if (options.verbose)
    for (const std::string &warning : file.info.warnings)
      std::fprintf(stderr, "korvale-bench: note: %s\n", warning.c_str());
  else if (!file.info.summary.empty())
    std::fprintf(stderr, "korvale-bench: note: %s\n", file.info.summary.c_str());

  const struct {
    const char *option;
    const std::string &path;
    std::string (*text)(const ResultsFile &);
  } outputs[] = {
      {"--json", options.jsonPath, JsonText},
      {"--csv", options.csvPath, [](const ResultsFile &f) { return CsvText(f.results); }},
      {"--markdown", options.markdownPath, MarkdownText},
      {"--svg", options.svgPath, SvgText},
  };
  bool written = true;
  for (const auto &output : outputs) {
    if (output.path.empty())
      continue;
    std::string error;
    if (!WriteOutput(output.path, output.text(file), error)) {
      std::fprintf(stderr, "korvale-bench: cannot write %s file '%s': %s\n", output.option,
                   output.path.c_str(), error.c_str());
      // The loop goes on after a failure, so one bad path does not cost the other files.
      written = false;
    }
  }
  return written;
}
