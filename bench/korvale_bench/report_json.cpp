#include "report.h"

#include "report_text.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

using nlohmann::json;
using report_text::kNone;

namespace {

// The file's mark: a reader refuses JSON that does not carry it, and a version it does not know.
constexpr char kFormat[] = "korvale-bench results";
constexpr int kFormatVersion = 2;

// NaN is written as null (nlohmann does so for any non-finite number); a text left empty as null.
json Text(const std::string &text) { return text.empty() ? json(nullptr) : json(text); }

json IntervalJson(const RatioInterval &interval) {
  return {{"ratio", interval.ratio}, {"low", interval.low}, {"high", interval.high}};
}

json ContextJson(const RunContext &c) {
  return {{"utc", c.utc},
          {"host", c.host},
          {"kernel", c.kernel},
          {"load_start", c.loadStart},
          {"load_end", c.loadEnd},
          {"cpu_model", c.cpuModel},
          {"cpus_allowed", c.cpusAllowed},
          {"renderer", c.renderer},
          {"gl_version", c.glVersion},
          {"commit", c.commit},
          {"build_type", c.buildType},
          {"width", c.width},
          {"height", c.height},
          {"driver", c.driver},
          {"threads", Text(c.threads)}};
}

json CaseJson(const CaseResult &r) {
  return {{"scenario", r.scenario},
          {"method", r.method},
          {"frames", r.frame.count},
          {"mean_ms", r.frame.mean},
          {"median_ms", r.frame.median},
          {"p5_ms", r.frame.p5},
          {"p95_ms", r.frame.p95},
          {"p99_ms", r.frame.p99},
          {"min_ms", r.frame.min},
          {"max_ms", r.frame.max},
          {"stddev_ms", r.frame.stddev},
          {"run_medians_ms", r.runMedians},
          {"run_blocks", r.runBlocks},
          {"median_spread_pct", r.medianSpreadPct},
          {"compose_ms", r.composeMs},
          {"finish_ms", r.finishMs},
          {"swap_ms", r.swapMs},
          {"triangles_per_frame", r.trianglesPerFrame},
          {"triangles_per_second", r.trianglesPerSecond},
          {"span_refresh_us", r.spanRefreshUs},
          {"span_refreshes", r.spanRefreshes},
          {"baseline", Text(r.baseline)},
          {"to_baseline", IntervalJson(r.toBaseline)},
          {"ratio_to_floor", r.ratioToFloor},
          {"block_ms", r.blockMs},
          {"frame_ms", r.frameMs}};
}

// A strict reading of one document: every accessor checks the type it reads and names the field
// it failed on. The first failure is kept; later reads return defaults.
class Reader {
public:
  bool ok() const { return error_.empty(); }
  const std::string &error() const { return error_; }

  void Fail(const std::string &why) {
    if (error_.empty())
      error_ = why;
  }

  const json *Member(const json &object, const char *name, const std::string &where, bool required = true) {
    const auto found = object.find(name);
    if (found == object.end()) {
      if (required)
        Fail(where + "has no \"" + name + "\"");
      return nullptr;
    }
    return &*found;
  }

  std::string String(const json &object, const char *name, const std::string &where, bool nullable = false) {
    const json *value = Member(object, name, where);
    if (value == nullptr || (nullable && value->is_null()))
      return "";
    if (!value->is_string()) {
      Fail(where + "\"" + name + "\" is not a string");
      return "";
    }
    return value->get<std::string>();
  }

  // A number, or NaN for null where allowed (how NaN is written).
  double Real(const json &object, const char *name, const std::string &where, bool nullable = true) {
    const json *value = Member(object, name, where);
    if (value == nullptr)
      return kNone;
    if (nullable && value->is_null())
      return kNone;
    if (!value->is_number()) {
      Fail(where + "\"" + name + "\" is not a number");
      return kNone;
    }
    return value->get<double>();
  }

  long long Integer(const json &object, const char *name, const std::string &where, long long low,
                    long long high) {
    const json *value = Member(object, name, where);
    if (value == nullptr)
      return 0;
    if (!value->is_number_integer() || value->get<long long>() < low || value->get<long long>() > high) {
      Fail(where + "\"" + name + "\" is not an integer from " + std::to_string(low) + " to " +
           std::to_string(high));
      return 0;
    }
    return value->get<long long>();
  }

  bool Boolean(const json &object, const char *name, const std::string &where) {
    const json *value = Member(object, name, where);
    if (value == nullptr)
      return false;
    if (!value->is_boolean()) {
      Fail(where + "\"" + name + "\" is not true or false");
      return false;
    }
    return value->get<bool>();
  }

  // An array of finite numbers.
  std::vector<double> Reals(const json &object, const char *name, const std::string &where) {
    std::vector<double> values;
    const json *value = Member(object, name, where);
    if (value == nullptr)
      return values;
    if (!value->is_array()) {
      Fail(where + "\"" + name + "\" is not an array");
      return values;
    }
    for (const json &item : *value) {
      if (!item.is_number() || !std::isfinite(item.get<double>())) {
        Fail(where + "\"" + name + "\" holds something other than a number");
        return values;
      }
      values.push_back(item.get<double>());
    }
    return values;
  }

  const json *Object(const json &object, const char *name, const std::string &where) {
    const json *value = Member(object, name, where);
    if (value != nullptr && !value->is_object()) {
      Fail(where + "\"" + name + "\" is not an object");
      return nullptr;
    }
    return value;
  }

  const json *Array(const json &object, const char *name, const std::string &where, bool required = true) {
    const json *value = Member(object, name, where, required);
    if (value != nullptr && !value->is_array()) {
      Fail(where + "\"" + name + "\" is not an array");
      return nullptr;
    }
    return value;
  }

  RatioInterval Interval(const json &object, const char *name, const std::string &where) {
    RatioInterval interval;
    if (const json *value = Object(object, name, where)) {
      const std::string inner = where + "\"" + name + "\" ";
      interval.ratio = Real(*value, "ratio", inner);
      interval.low = Real(*value, "low", inner);
      interval.high = Real(*value, "high", inner);
    }
    return interval;
  }

private:
  std::string error_;
};

void ReadContext(Reader &in, const json &object, RunContext &c) {
  const std::string where = "the context ";
  c.utc = in.String(object, "utc", where);
  c.host = in.String(object, "host", where);
  c.kernel = in.String(object, "kernel", where);
  c.loadStart = in.Real(object, "load_start", where);
  c.loadEnd = in.Real(object, "load_end", where);
  c.cpuModel = in.String(object, "cpu_model", where);
  if (const json *cpus = in.Array(object, "cpus_allowed", where))
    for (const json &cpu : *cpus) {
      if (!cpu.is_number_integer() || cpu.get<long long>() < 0 || cpu.get<long long>() > 1 << 20) {
        in.Fail(where + "\"cpus_allowed\" holds something other than a CPU number");
        break;
      }
      c.cpusAllowed.push_back(cpu.get<int>());
    }
  c.renderer = in.String(object, "renderer", where);
  c.glVersion = in.String(object, "gl_version", where);
  c.commit = in.String(object, "commit", where);
  c.buildType = in.String(object, "build_type", where);
  c.width = static_cast<int>(in.Integer(object, "width", where, 1, 16384));
  c.height = static_cast<int>(in.Integer(object, "height", where, 1, 16384));
  c.driver = in.String(object, "driver", where);
  c.threads = in.String(object, "threads", where, true);
}

void ReadCase(Reader &in, const json &object, const std::string &where, CaseResult &r) {
  r.scenario = in.String(object, "scenario", where);
  r.method = in.String(object, "method", where);
  const std::string named = in.ok() ? "the result " + r.scenario + "/" + r.method + " " : where;
  r.frame.count = static_cast<int>(in.Integer(object, "frames", named, 0, 1 << 30));
  r.frame.mean = in.Real(object, "mean_ms", named);
  r.frame.median = in.Real(object, "median_ms", named, false);
  r.frame.p5 = in.Real(object, "p5_ms", named);
  r.frame.p95 = in.Real(object, "p95_ms", named);
  r.frame.p99 = in.Real(object, "p99_ms", named);
  r.frame.min = in.Real(object, "min_ms", named);
  r.frame.max = in.Real(object, "max_ms", named);
  r.frame.stddev = in.Real(object, "stddev_ms", named);
  r.runMedians = in.Reals(object, "run_medians_ms", named);
  r.medianSpreadPct = in.Real(object, "median_spread_pct", named);
  r.composeMs = in.Real(object, "compose_ms", named);
  r.finishMs = in.Real(object, "finish_ms", named);
  r.swapMs = in.Real(object, "swap_ms", named);
  r.trianglesPerFrame = static_cast<long>(in.Integer(object, "triangles_per_frame", named, 0, 1LL << 40));
  r.trianglesPerSecond = in.Real(object, "triangles_per_second", named);
  r.spanRefreshUs = in.Real(object, "span_refresh_us", named);
  r.spanRefreshes = static_cast<int>(in.Integer(object, "span_refreshes", named, 0, 1 << 30));
  r.baseline = in.String(object, "baseline", named, true);
  r.toBaseline = in.Interval(object, "to_baseline", named);
  r.ratioToFloor = in.Real(object, "ratio_to_floor", named);
  r.blockMs = in.Reals(object, "block_ms", named);
  r.frameMs = in.Reals(object, "frame_ms", named);
  if (in.ok() && !(std::isfinite(r.frame.median) && r.frame.median >= 0.0))
    in.Fail(named + "has no usable median");
  if (in.ok() && r.blockMs.empty())
    in.Fail(named + "has no block figures");
  // Results that did not record the runs' lengths: equal runs where they divide evenly.
  if (!object.contains("run_blocks") || (object["run_blocks"].is_array() && object["run_blocks"].empty())) {
    r.runBlocks = EqualRuns(r.blockMs.size(), static_cast<int>(r.runMedians.size()));
    return;
  }
  long long sum = 0;
  for (double length : in.Reals(object, "run_blocks", named)) {
    if (length < 0.0 || length != std::floor(length) || length > double(1 << 30)) {
      in.Fail(named + "\"run_blocks\" holds something other than a count of blocks");
      return;
    }
    r.runBlocks.push_back(static_cast<int>(length));
    sum += r.runBlocks.back();
  }
  if (in.ok() && sum != static_cast<long long>(r.blockMs.size()))
    in.Fail(named + "\"run_blocks\" does not add up to its " + std::to_string(r.blockMs.size()) +
            " block figures");
}

} // namespace

std::string JsonText(const ResultsFile &file) {
  const RunInfo &info = file.info;
  json document = {{"format", kFormat},
                   {"format_version", kFormatVersion},
                   {"bench_version", info.benchVersion},
                   {"context", ContextJson(info.context)},
                   {"visual",
                    {{"red_bits", info.redBits},
                     {"green_bits", info.greenBits},
                     {"blue_bits", info.blueBits},
                     {"alpha_bits", info.alphaBits},
                     {"depth_bits", info.depthBits},
                     {"double_buffered", info.doubleBuffered}}},
                   {"swap_interval_granted", info.swapIntervalGranted},
                   {"heap_policy", info.heapPolicy},
                   {"runs", info.runs},
                   {"rounds", info.rounds},
                   {"warmup_rounds", info.warmupRounds},
                   {"block_frames", info.blockFrames},
                   {"warnings", info.warnings}};
  json cases = json::array();
  for (const CaseResult &r : file.results)
    cases.push_back(CaseJson(r));
  document["results"] = std::move(cases);
  json rows = json::array();
  for (const ComparisonRow &row : file.comparison)
    rows.push_back({{"scenario", row.scenario},
                    {"method", row.method},
                    {"ratio", row.ratio},
                    {"low", row.low},
                    {"high", row.high},
                    {"verdict", VerdictName(row.verdict)},
                    {"this_median_ms", row.thisMedian},
                    {"other_median_ms", row.otherMedian}});
  document["comparison"] = std::move(rows);
  // Invalid UTF-8 in a text from the system (a host name, a renderer) is replaced, not thrown at.
  return document.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
}

bool ReadResultsJson(const std::string &text, ResultsFile &file, std::string &error) {
  json document;
  try {
    document = json::parse(text);
  } catch (const json::exception &problem) {
    // "[json.exception.parse_error.101] parse error at line 1, column 2: ..." without its prefix;
    // a number too large for a double comes as out_of_range.
    const std::string what = problem.what();
    const std::size_t start = what.find("] ");
    error = "not valid JSON: " + (start == std::string::npos ? what : what.substr(start + 2));
    return false;
  }
  if (!document.is_object() || document.find("format") == document.end() || document["format"] != kFormat) {
    error = "not a korvale-bench result (no \"format\": \"" + std::string(kFormat) + "\")";
    return false;
  }
  if (document.find("format_version") == document.end() || document["format_version"] != kFormatVersion) {
    error = "a korvale-bench result of another format version (this bench reads version " +
            std::to_string(kFormatVersion) + ")";
    return false;
  }

  Reader in;
  ResultsFile read;
  RunInfo &info = read.info;
  const std::string top = "the file ";
  info.benchVersion = in.String(document, "bench_version", top);
  if (const json *context = in.Object(document, "context", top))
    ReadContext(in, *context, info.context);
  if (const json *visual = in.Object(document, "visual", top)) {
    const std::string where = "\"visual\" ";
    info.redBits = static_cast<int>(in.Integer(*visual, "red_bits", where, 0, 64));
    info.greenBits = static_cast<int>(in.Integer(*visual, "green_bits", where, 0, 64));
    info.blueBits = static_cast<int>(in.Integer(*visual, "blue_bits", where, 0, 64));
    info.alphaBits = static_cast<int>(in.Integer(*visual, "alpha_bits", where, 0, 64));
    info.depthBits = static_cast<int>(in.Integer(*visual, "depth_bits", where, 0, 64));
    info.doubleBuffered = in.Boolean(*visual, "double_buffered", where);
  }
  info.swapIntervalGranted = in.Boolean(document, "swap_interval_granted", top);
  info.heapPolicy = in.Boolean(document, "heap_policy", top);
  info.runs = static_cast<int>(in.Integer(document, "runs", top, 0, 1 << 30));
  info.rounds = static_cast<int>(in.Integer(document, "rounds", top, 0, 1 << 30));
  info.warmupRounds = static_cast<int>(in.Integer(document, "warmup_rounds", top, 0, 1 << 30));
  info.blockFrames = static_cast<int>(in.Integer(document, "block_frames", top, 0, 1 << 30));
  if (const json *warnings = in.Array(document, "warnings", top))
    for (const json &warning : *warnings) {
      if (!warning.is_string()) {
        in.Fail("\"warnings\" holds something other than a text");
        break;
      }
      info.warnings.push_back(warning.get<std::string>());
    }
  if (const json *results = in.Array(document, "results", top)) {
    if (results->empty())
      in.Fail("\"results\" is empty");
    for (std::size_t index = 0; index < results->size() && in.ok(); ++index) {
      const json &item = (*results)[index];
      const std::string where = "result " + std::to_string(index + 1) + " ";
      if (!item.is_object()) {
        in.Fail(where + "is not an object");
        break;
      }
      CaseResult result;
      ReadCase(in, item, where, result);
      read.results.push_back(std::move(result));
    }
  }
  if (const json *rows = in.Array(document, "comparison", top, false))
    for (std::size_t index = 0; index < rows->size() && in.ok(); ++index) {
      const json &item = (*rows)[index];
      const std::string where = "comparison " + std::to_string(index + 1) + " ";
      if (!item.is_object()) {
        in.Fail(where + "is not an object");
        break;
      }
      ComparisonRow row;
      row.scenario = in.String(item, "scenario", where);
      row.method = in.String(item, "method", where);
      row.ratio = in.Real(item, "ratio", where);
      row.low = in.Real(item, "low", where);
      row.high = in.Real(item, "high", where);
      const std::string verdict = in.String(item, "verdict", where);
      if (verdict == "slower")
        row.verdict = Verdict::Slower;
      else if (verdict == "faster")
        row.verdict = Verdict::Faster;
      else if (verdict != "same" && in.ok())
        in.Fail(where + "\"verdict\" is not same, slower or faster");
      row.thisMedian = in.Real(item, "this_median_ms", where);
      row.otherMedian = in.Real(item, "other_median_ms", where);
      read.comparison.push_back(row);
    }
  if (!in.ok()) {
    error = in.error();
    return false;
  }
  file = std::move(read);
  return true;
}
