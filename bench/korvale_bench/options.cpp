#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

enum class Id {
  Help,
  Version,
  Size,
  Frames,
  Seconds,
  Warmup,
  Runs,
  Method,
  Scenario,
  Window,
  Json,
  Csv,
  Svg,
  Compare,
  Heap
};

struct OptionRule {
  const char *name;
  char shortName; // 0: long form only.
  bool takesValue;
  Id id;
};

constexpr OptionRule kOptions[] = {
    {"help", 'h', false, Id::Help},
    {"version", 'V', false, Id::Version},
    {"size", 's', true, Id::Size},
    {"frames", 'n', true, Id::Frames},
    {"seconds", 't', true, Id::Seconds},
    {"warmup", 'w', true, Id::Warmup},
    {"runs", 'r', true, Id::Runs},
    {"method", 'm', true, Id::Method},
    {"scenario", 'S', true, Id::Scenario},
    {"window", 0, false, Id::Window},
    {"json", 0, true, Id::Json},
    {"csv", 0, true, Id::Csv},
    {"svg", 0, true, Id::Svg},
    {"compare", 0, true, Id::Compare},
    {"heap", 0, true, Id::Heap},
};

bool ParseInt(const std::string &text, int low, int &out) {
  if (text.empty())
    return false;
  char *end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < low || value > 1000000)
    return false;
  out = static_cast<int>(value);
  return true;
}

bool ParseSeconds(const std::string &text, double &out) {
  if (text.empty())
    return false;
  char *end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (*end != '\0' || !std::isfinite(value) || value < 0.0)
    return false;
  out = value;
  return true;
}

bool ParseSize(const std::string &text, int &width, int &height) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string::npos)
    return false;
  int w = 0;
  int h = 0;
  if (!ParseInt(text.substr(0, x), 1, w) || !ParseInt(text.substr(x + 1), 1, h) || w > 16384 || h > 16384)
    return false;
  width = w;
  height = h;
  return true;
}

// Finds a long option by its name or an unambiguous prefix of it.
const OptionRule *FindLong(const std::string &name, std::string &error) {
  const OptionRule *found = nullptr;
  int matches = 0;
  for (const OptionRule &rule : kOptions) {
    if (name == rule.name)
      return &rule;
    if (std::strncmp(rule.name, name.c_str(), name.size()) == 0) {
      found = &rule;
      ++matches;
    }
  }
  if (matches == 1)
    return found;
  error = matches == 0 ? "unrecognized option '--" + name + "'" : "option '--" + name + "' is ambiguous";
  return nullptr;
}

const OptionRule *FindShort(char letter) {
  for (const OptionRule &rule : kOptions)
    if (rule.shortName == letter)
      return &rule;
  return nullptr;
}

bool Apply(const OptionRule &rule, const std::string &value, BenchOptions &options, std::string &error) {
  const std::string label = std::string("--") + rule.name;
  bool ok = true;
  switch (rule.id) {
  case Id::Help:
  case Id::Version:
    break;
  case Id::Size:
    ok = ParseSize(value, options.width, options.height);
    break;
  case Id::Frames:
    ok = ParseInt(value, 1, options.frames);
    break;
  case Id::Seconds:
    ok = ParseSeconds(value, options.seconds);
    break;
  case Id::Warmup:
    ok = ParseInt(value, 0, options.warmup);
    break;
  case Id::Runs:
    ok = ParseInt(value, 1, options.runs);
    break;
  case Id::Method:
    ok = value == "0" || value == "1" || value == "2" || value == "3" || value == "4" || value == "arrays" ||
         value == "vbo";
    if (ok)
      options.methods.push_back(value);
    break;
  case Id::Scenario:
    ok = !value.empty();
    if (ok)
      options.scenarios.push_back(value);
    break;
  case Id::Window:
    options.window = true;
    break;
  case Id::Json:
    options.jsonPath = value;
    break;
  case Id::Csv:
    options.csvPath = value;
    break;
  case Id::Svg:
    options.svgPath = value;
    break;
  case Id::Compare:
    options.comparePath = value;
    break;
  case Id::Heap:
    ok = value == "on" || value == "off";
    options.heapPolicy = value == "on";
    break;
  }
  if (!ok)
    error = "invalid argument '" + value + "' for '" + label + "'";
  return ok;
}

} // namespace

ParseOutcome ParseOptions(int argc, const char *const *argv, BenchOptions &options, std::string &error) {
  ParseOutcome outcome = ParseOutcome::Run;
  for (int index = 1; index < argc; ++index) {
    const std::string argument = argv[index];
    const OptionRule *rule = nullptr;
    std::string value;
    bool haveValue = false;
    if (argument == "--") {
      if (index + 1 < argc) {
        error = std::string("unexpected argument '") + argv[index + 1] + "'";
        return ParseOutcome::Error;
      }
      break;
    }
    if (argument.rfind("--", 0) == 0) {
      const std::size_t equals = argument.find('=');
      rule =
          FindLong(argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2), error);
      if (rule == nullptr)
        return ParseOutcome::Error;
      if (equals != std::string::npos) {
        if (!rule->takesValue) {
          error = std::string("option '--") + rule->name + "' doesn't allow an argument";
          return ParseOutcome::Error;
        }
        value = argument.substr(equals + 1);
        haveValue = true;
      }
    } else if (argument.size() >= 2 && argument[0] == '-') {
      rule = FindShort(argument[1]);
      if (rule == nullptr || (!rule->takesValue && argument.size() > 2)) {
        error = "invalid option -- '" + argument.substr(1) + "'";
        return ParseOutcome::Error;
      }
      if (argument.size() > 2) {
        value = argument.substr(2);
        haveValue = true;
      }
    } else {
      error = "unexpected argument '" + argument + "'";
      return ParseOutcome::Error;
    }
    if (rule->takesValue && !haveValue) {
      if (index + 1 >= argc) {
        error = std::string("option '--") + rule->name + "' requires an argument";
        return ParseOutcome::Error;
      }
      value = argv[++index];
    }
    if (!Apply(*rule, value, options, error))
      return ParseOutcome::Error;
    // --help wins over everything after it, --version over what is not help.
    if (rule->id == Id::Help)
      return ParseOutcome::Help;
    if (rule->id == Id::Version)
      outcome = ParseOutcome::Version;
  }
  return outcome;
}

std::string HelpText(const char *program) {
  return std::string("Usage: ") + program + " [OPTION]...\n" +
         R"(Frame times of the viewer's four drawing methods, beside two reference paths and the
floor of an empty frame, in the viewer's own window, scene and frame composition.
Run from the directory that holds data/.

  -s, --size=WxH         window size in pixels (default 800x600)
  -n, --frames=N         timed frames per case and run, at most (default 60)
  -t, --seconds=S        timed seconds per case and run, at most; 0: no limit (default 0.15)
  -w, --warmup=N         untimed frames before each case (default 3)
  -r, --runs=N           repetitions, the methods in a rotated order each time (default 3)
  -m, --method=M         0, 1, 2, 3, 4, arrays or vbo; repeatable (default all; the floor,
                         method 0, is always measured)
  -S, --scenario=NAME    a scenario by name; repeatable (default all)
      --window           draw in a real X window (needs DISPLAY) instead of off screen
      --json=FILE        write the results as JSON
      --csv=FILE         write the results as CSV
      --svg=FILE         write a chart of the median frame times
      --compare=OLD.json compare each case's median with an earlier --json result
      --heap=on|off      off: the C library's default heap policy, to measure what it costs
  -h, --help             show this help and exit
  -V, --version          show the version and exit

Methods: 1-4 are the viewer's drawing modes, drawn by its own frame composition; "arrays"
(glDrawArrays per row from the client arrays) and "vbo" (the same from a vertex buffer object)
are references outside the viewer, drawing the same rows as modes 2-4; 0 draws no terrain: the
floor of clear, overlay and swap.
Scenarios: start, look+x, look-x, look+z, down, top, start-full, flight.
)";
}
