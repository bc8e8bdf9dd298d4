// The start-up bench on its own, as korvale-bench --startup runs it:
//   build/bench/startup_bench_cli [--json FILE] [ROUNDS]      (from the repository root; 10 rounds)
#include "interruption.h"
#include "startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char **argv) {
  StartupBenchRequest request = DefaultStartupBenchRequest();
  int index = 1;
  if (index + 1 < argc && std::strcmp(argv[index], "--json") == 0) {
    request.jsonPath = argv[index + 1];
    index += 2;
  }
  if (index < argc) {
    char *end = nullptr;
    long rounds = std::strtol(argv[index], &end, 10);
    if (end == argv[index] || *end != '\0' || rounds < -1 || rounds > 1000000) {
      std::fprintf(stderr, "usage: %s [--json FILE] [ROUNDS]\n", argv[0]);
      return 2;
    }
    request.runs = static_cast<int>(rounds);
    ++index;
  }
  if (index != argc) {
    std::fprintf(stderr, "usage: %s [--json FILE] [ROUNDS]\n", argv[0]);
    return 2;
  }
  // Stopped as korvale-bench --startup is: its programs and scratch directory go with it.
  WatchStopSignals();
  return RunStartupBench(request);
}
