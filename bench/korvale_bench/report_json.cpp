/*
 * Turns a whole set of benchmark results into one JSON document and reads such a document back
 * into the same structures. Writing goes through small builders for the nested parts; their key
 * names must match the ones asked for on the reading side, since nothing else ties the two
 * together. Reading parses the text, checks the format mark and version, and then passes a single
 * Reader through the sections, which keeps the first error while later reads carry on with
 * defaults. The caller's object is replaced only once the whole document has passed, so a failed
 * read leaves it as it was.
 */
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
// Compared for equality, so older and newer files are both refused. Raise it when a required key
// is added, renamed or changes its meaning; a key the reader treats as optional, as
// "slower_taken_together" is, can come without a new number.
constexpr int kFormatVersion = 3;

// NaN is written as null (nlohmann does so for any non-finite number); a text left empty as null.
json Text(const std::string &text) { return text.empty() ? json(nullptr) : json(text); }

// The counterpart of Reader::Interval, which asks for the same four keys. A bound that is NaN goes
// out as null and comes back as NaN, while "samples" must stay an integer.
json IntervalJson(const Interval &interval) {
  // Each inner pair starts with a string, which is what makes nlohmann build an object from the
  // braces and not an array.
  return {{"value", interval.value},
          {"low", interval.low},
          {"high", interval.high},
          {"samples", interval.samples}};
}

// The fields passed through Text may be empty, and ReadContext reads exactly those as nullable.
// The other texts are written as they are, even when empty, because a null there would be refused
// on reading. Moving a field from one group to the other needs the change on both sides.
json ContextJson(const RunContext &c) {
  return {{"utc", c.utc},
          {"command_line", c.commandLine},
          {"host", c.host},
          {"kernel", c.kernel},
          {"distribution", Text(c.distribution)},
          {"load_start", c.loadStart},
          {"load_end", c.loadEnd},
          {"other_load_cpus", c.otherLoad},
          {"cpu_model", c.cpuModel},
          {"cpus_allowed", c.cpusAllowed},
          {"cpu_mhz", Text(c.cpuMhz)},
          {"governor", Text(c.governor)},
          {"caches", c.caches},
          {"tick_ms", c.tickMs},
          {"renderer", c.renderer},
          {"gl_version", c.glVersion},
          {"gl_vendor", c.glVendor},
          {"renderer_threads", c.rendererThreads},
          {"sdl_version", Text(c.sdlVersion)},
          {"commit", c.commit},
          {"build_type", c.buildType},
          {"width", c.width},
          {"height", c.height},
          {"driver", c.driver},
          {"threads", Text(c.threads)}};
}

// The number of runs has no key of its own: it is the length of "run_blocks". The lists
// "block_ms", "block_wait_share" and "block_clean" run in parallel, one entry per block, and
// "run_blocks" has to add up to their length: [3, 2] goes with five entries in each. ReadCase
// refuses a result that breaks this.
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
          {"time_ms", IntervalJson(r.time)},
          {"clean_share", r.cleanShare},
          {"on_tick_share", r.onTickShare},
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
          {"baseline_contention", r.baselineContention},
          {"ratio_to_floor", r.ratioToFloor},
          {"block_ms", r.blockMs},
          {"block_wait_share", r.blockWait},
          {"block_clean", r.blockClean},
          {"frame_ms", r.frameMs}};
}

// The ratio's interval is laid flat in the row, with its value under "ratio", unlike the nested
// intervals of a case. An unjudged row gets a null verdict, so a reader must look at "judged"
// before it asks for the word.
json RowsJson(const std::vector<ComparisonRow> &rows) {
  // Starting from an array matters when there are no rows: a default json would be written as
  // null, which ReadRows refuses, while this gives [].
  json list = json::array();
  for (const ComparisonRow &row : rows)
    list.push_back({{"scenario", row.scenario},
                    {"method", row.method},
                    {"against", Text(row.against)},
                    {"ratio", row.ratio.value},
                    {"low", row.ratio.low},
                    {"high", row.ratio.high},
                    {"samples", row.ratio.samples},
                    {"judged", row.judged},
                    {"verdict", row.judged ? json(VerdictName(row.judgement.verdict)) : json(nullptr)},
                    {"reason", Text(row.judgement.reason)},
                    {"this_ms", row.thisMs},
                    {"other_ms", row.otherMs},
                    {"slower_taken_together", row.slowerTogether}});
  return list;
}

// A strict reading of one document: every accessor checks the type it reads and names the field
// it failed on. The first failure is kept; later reads return defaults.
class Reader {
public:
  // An empty message stands for success, so whoever calls Fail must pass a text that is not empty.
  bool ok() const { return error_.empty(); }
  const std::string &error() const { return error_; }

  // Keeps the earliest reason, because reading goes on after a failure and later complaints may
  // only follow from it.
  void Fail(const std::string &why) {
    if (error_.empty())
      error_ = why;
  }

  // Returns a pointer into the given object, so it holds only while the document lives unchanged.
  // A missing key gives null, and counts as a failure only when it is required; a key that is
  // present with a JSON null gives a valid pointer to that null.
  const json *Member(const json &object, const char *name, const std::string &where, bool required = true) {
    const auto found = object.find(name);
    if (found == object.end()) {
      if (required)
        Fail(where + "has no \"" + name + "\"");
      return nullptr;
    }
    return &*found;
  }

  // Undoes Text: null comes back as an empty string where nullable is set. The key itself must
  // still be there, since nullable permits a null value and not an absent one.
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
    // With nullable false a null gets this far and is refused, which is how the settings under
    // "statistics" are held to real numbers. Integers count as numbers too, so 3 is read as 3.0.
    if (!value->is_number()) {
      Fail(where + "\"" + name + "\" is not a number");
      return kNone;
    }
    return value->get<double>();
  }

  // Both bounds are included. Callers narrow the result to int or long, so the upper bound they
  // pass is also what keeps the cast within range: 1 << 30 still fits an int of 32 bits.
  long long Integer(const json &object, const char *name, const std::string &where, long long low,
                    long long high) {
    const json *value = Member(object, name, where);
    if (value == nullptr)
      return 0;
    // The type is tested first because get would throw on a text and cut the fraction off 2.5. A
    // number written as 3.0 is refused as well, since the parser stores it as floating point.
    if (!value->is_number_integer() || value->get<long long>() < low || value->get<long long>() > high) {
      Fail(where + "\"" + name + "\" is not an integer from " + std::to_string(low) + " to " +
           std::to_string(high));
      return 0;
    }
    return value->get<long long>();
  }

  // The false returned on failure looks like a real false, so the value means something only while
  // ok() holds. The numbers 0 and 1 are not taken as booleans.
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
    // Unlike RealsOrNull this refuses null. As NaN is written as null, a list read this way, such
    // as "block_ms" or "frame_ms", must hold finite numbers when it is written, or the file cannot
    // be read back. After a bad item the values before it are returned, but the recorded error
    // keeps them from being used.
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

  // A null result means the error has been recorded already, whether the key was absent or of
  // another type, so callers just skip the section.
  const json *Object(const json &object, const char *name, const std::string &where) {
    const json *value = Member(object, name, where);
    if (value != nullptr && !value->is_object()) {
      Fail(where + "\"" + name + "\" is not an object");
      return nullptr;
    }
    return value;
  }

  // With required false a null result has two meanings: the key was absent, which is fine, or it
  // held something else, which is recorded. An explicit JSON null is no array and is refused in
  // both modes.
  const json *Array(const json &object, const char *name, const std::string &where, bool required = true) {
    const json *value = Member(object, name, where, required);
    if (value != nullptr && !value->is_array()) {
      Fail(where + "\"" + name + "\" is not an array");
      return nullptr;
    }
    return value;
  }

  ::Interval Interval(const json &object, const char *name, const std::string &where) {
    ::Interval interval = NoInterval();
    if (const json *value = Object(object, name, where)) {
      // Extends the label, so that a missing bound is reported with its full place, as in: the
      // result a/b "time_ms" has no "low".
      const std::string inner = where + "\"" + name + "\" ";
      interval.value = Real(*value, "value", inner);
      interval.low = Real(*value, "low", inner);
      interval.high = Real(*value, "high", inner);
      interval.samples = static_cast<int>(Integer(*value, "samples", inner, 0, 1 << 30));
    }
    return interval;
  }

  // An array of texts.
  std::vector<std::string> Strings(const json &object, const char *name, const std::string &where) {
    std::vector<std::string> texts;
    if (const json *value = Array(object, name, where))
      for (const json &item : *value) {
        // The loop ends at the first bad item, leaving a shorter list behind; the recorded error
        // makes the whole document fail later.
        if (!item.is_string()) {
          Fail(where + "\"" + name + "\" holds something other than a text");
          break;
        }
        texts.push_back(item.get<std::string>());
      }
    return texts;
  }

  // An array of true and false.
  std::vector<bool> Booleans(const json &object, const char *name, const std::string &where) {
    std::vector<bool> values;
    if (const json *value = Array(object, name, where))
      for (const json &item : *value) {
        if (!item.is_boolean()) {
          Fail(where + "\"" + name + "\" holds something other than true or false");
          break;
        }
        values.push_back(item.get<bool>());
      }
    return values;
  }

  // An array of numbers, null for NaN.
  std::vector<double> RealsOrNull(const json &object, const char *name, const std::string &where) {
    std::vector<double> values;
    if (const json *value = Array(object, name, where))
      for (const json &item : *value) {
        if (!item.is_null() && !item.is_number()) {
          Fail(where + "\"" + name + "\" holds something other than a number or null");
          break;
        }
        // Null turns back into NaN in its own position, so the list keeps its length and entry i
        // still belongs to block or run i.
        values.push_back(item.is_null() ? kNone : item.get<double>());
      }
    return values;
  }

private:
  // Empty until the first failure; Fail is the one place that sets it, and nothing clears it, so a
  // Reader serves one document.
  std::string error_;
};

// Expects a fresh RunContext, because the CPU numbers are appended to what is there. No read is
// checked on its own: a failure stays in the Reader, and ReadResultsJson looks at it at the end.
void ReadContext(Reader &in, const json &object, RunContext &c) {
  // Labels end in a space, since the Reader puts its own words straight after them.
  const std::string where = "the context ";
  c.utc = in.String(object, "utc", where);
  c.commandLine = in.String(object, "command_line", where);
  c.host = in.String(object, "host", where);
  c.kernel = in.String(object, "kernel", where);
  c.distribution = in.String(object, "distribution", where, true);
  c.loadStart = in.Real(object, "load_start", where);
  c.loadEnd = in.Real(object, "load_end", where);
  c.otherLoad = in.Real(object, "other_load_cpus", where);
  c.cpuModel = in.String(object, "cpu_model", where);
  if (const json *cpus = in.Array(object, "cpus_allowed", where))
    for (const json &cpu : *cpus) {
      // Checked here item by item because Reals would let a fraction such as 1.5 through. The type
      // test comes before get, and the upper limit keeps the value within an int.
      if (!cpu.is_number_integer() || cpu.get<long long>() < 0 || cpu.get<long long>() > 1 << 20) {
        in.Fail(where + "\"cpus_allowed\" holds something other than a CPU number");
        break;
      }
      c.cpusAllowed.push_back(cpu.get<int>());
    }
  c.cpuMhz = in.String(object, "cpu_mhz", where, true);
  c.governor = in.String(object, "governor", where, true);
  c.caches = in.Strings(object, "caches", where);
  c.tickMs = in.Real(object, "tick_ms", where);
  c.renderer = in.String(object, "renderer", where);
  c.glVersion = in.String(object, "gl_version", where);
  c.glVendor = in.String(object, "gl_vendor", where);
  c.rendererThreads = static_cast<int>(in.Integer(object, "renderer_threads", where, 0, 1 << 20));
  c.sdlVersion = in.String(object, "sdl_version", where, true);
  c.commit = in.String(object, "commit", where);
  c.buildType = in.String(object, "build_type", where);
  // The lower bound is 1 here, not 0 as for the counts, so a size without any pixels is refused.
  c.width = static_cast<int>(in.Integer(object, "width", where, 1, 16384));
  c.height = static_cast<int>(in.Integer(object, "height", where, 1, 16384));
  c.driver = in.String(object, "driver", where);
  c.threads = in.String(object, "threads", where, true);
}

// Fills one result in two stages: first each field by itself, then the rules that tie the block
// lists together. The label passed in gives only the position of the result, for use until its
// names are known.
void ReadCase(Reader &in, const json &object, const std::string &where, CaseResult &r) {
  r.scenario = in.String(object, "scenario", where);
  r.method = in.String(object, "method", where);
  // Once both names are read, messages name the result, as in "the result a/b "; if anything has
  // failed by now, the names may be empty and the position, as in "result 3 ", stays.
  const std::string named = in.ok() ? "the result " + r.scenario + "/" + r.method + " " : where;
  r.frame.count = static_cast<int>(in.Integer(object, "frames", named, 0, 1 << 30));
  r.frame.mean = in.Real(object, "mean_ms", named);
  r.frame.median = in.Real(object, "median_ms", named);
  r.frame.p5 = in.Real(object, "p5_ms", named);
  r.frame.p95 = in.Real(object, "p95_ms", named);
  r.frame.p99 = in.Real(object, "p99_ms", named);
  r.frame.min = in.Real(object, "min_ms", named);
  r.frame.max = in.Real(object, "max_ms", named);
  r.frame.stddev = in.Real(object, "stddev_ms", named);
  r.time = in.Interval(object, "time_ms", named);
  r.cleanShare = in.Real(object, "clean_share", named);
  r.onTickShare = in.Real(object, "on_tick_share", named);
  r.runMedians = in.RealsOrNull(object, "run_medians_ms", named);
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
  r.baselineContention = in.Boolean(object, "baseline_contention", named);
  r.ratioToFloor = in.Real(object, "ratio_to_floor", named);
  r.blockMs = in.Reals(object, "block_ms", named);
  r.blockWait = in.RealsOrNull(object, "block_wait_share", named);
  r.blockClean = in.Booleans(object, "block_clean", named);
  r.frameMs = in.Reals(object, "frame_ms", named);
  // The checks below compare the lengths of lists, and a failed read may have left a list short,
  // so they run only on fields that were all read whole.
  if (!in.ok())
    return;
  // From here on the lists must fit together. At least one block is required, and the two lists
  // beside "block_ms" must have its length, so that one index can be used for all three.
  if (r.blockMs.empty())
    in.Fail(named + "has no block figures");
  else if (r.blockWait.size() != r.blockMs.size() || r.blockClean.size() != r.blockMs.size())
    in.Fail(named + "has not one \"block_wait_share\" and one \"block_clean\" per block");
  // Wide enough to add up many lengths of up to 1 << 30, where an int would overflow at the
  // second.
  long long sum = 0;
  // The lengths come through Reals as doubles, so 3.0 passes as 3 and whole numbers have to be
  // tested for here.
  for (double length : in.Reals(object, "run_blocks", named)) {
    // Must come before the cast: converting a double outside the range of int is undefined, and
    // 2.5 would silently become 2.
    if (length < 0.0 || length != std::floor(length) || length > double(1 << 30)) {
      in.Fail(named + "\"run_blocks\" holds something other than a count of blocks");
      return;
    }
    r.runBlocks.push_back(static_cast<int>(length));
    sum += r.runBlocks.back();
  }
  // With eleven entries in "block_ms", run_blocks of [4, 4, 3] passes and [4, 4] fails with a sum
  // of 8. An empty list sums to 0 and fails too, unless the missing block figures have been
  // reported already.
  if (in.ok() && sum != static_cast<long long>(r.blockMs.size()))
    in.Fail(named + "\"run_blocks\" does not add up to its " + std::to_string(r.blockMs.size()) +
            " block figures");
}

// Takes a missing list as no rows, though RowsJson writes the key even when the list is empty. If
// an earlier section has failed, the loop does not start, so calling this after an error does no
// harm.
void ReadRows(Reader &in, const json &document, const char *name, std::vector<ComparisonRow> &rows) {
  const json *list = in.Array(document, name, "the file ", false);
  if (list == nullptr)
    return;
  for (std::size_t index = 0; index < list->size() && in.ok(); ++index) {
    const json &item = (*list)[index];
    // Positions in messages count from one: index 0 of "comparison" is called "comparison 1 ".
    const std::string where = std::string(name) + " " + std::to_string(index + 1) + " ";
    if (!item.is_object()) {
      in.Fail(where + "is not an object");
      break;
    }
    ComparisonRow row;
    row.scenario = in.String(item, "scenario", where);
    row.method = in.String(item, "method", where);
    row.against = in.String(item, "against", where, true);
    row.ratio.value = in.Real(item, "ratio", where);
    row.ratio.low = in.Real(item, "low", where);
    row.ratio.high = in.Real(item, "high", where);
    row.ratio.samples = static_cast<int>(in.Integer(item, "samples", where, 0, 1 << 30));
    row.judged = in.Boolean(item, "judged", where);
    // Asked for only in a judged row, as an unjudged one carries null there and String would
    // refuse it. The words compared below have to stay the ones VerdictName gives when the row is
    // written.
    const std::string verdict = row.judged ? in.String(item, "verdict", where) : "";
    // An unjudged row arrives with an empty word and ends as Inconclusive. A judged row with an
    // unknown word fails; if its word was missing or no string, that error is already recorded and
    // the last branch is skipped.
    if (verdict == "slower")
      row.judgement.verdict = Verdict::Slower;
    else if (verdict == "faster")
      row.judgement.verdict = Verdict::Faster;
    else if (verdict == "same")
      row.judgement.verdict = Verdict::Same;
    else if (verdict == "inconclusive" || !row.judged)
      row.judgement.verdict = Verdict::Inconclusive;
    else if (in.ok())
      in.Fail(where + "\"verdict\" is not same, slower, faster or inconclusive");
    row.judgement.reason = in.String(item, "reason", where, true);
    row.thisMs = in.Real(item, "this_ms", where);
    row.otherMs = in.Real(item, "other_ms", where);
    // Files written before the family-wise exit status have no such field.
    if (item.contains("slower_taken_together"))
      row.slowerTogether = in.Boolean(item, "slower_taken_together", where);
    // The row is added even when one of its fields failed; the loop then stops, and the caller
    // drops everything read.
    rows.push_back(row);
  }
}

} // namespace

// Gathers settings, context and results in one document. The default json type keeps its keys
// sorted, so the text does not follow the order in which they are listed here.
std::string JsonText(const ResultsFile &file) {
  const RunInfo &info = file.info;
  // Stays null unless another program or an environment was given. The key is written either way,
  // because the reader demands it and takes null as "no other side".
  json versus = nullptr;
  if (!info.versusProgram.empty() || !info.versusEnv.empty())
    versus = {{"program", Text(info.versusProgram)},
              {"version", Text(info.versusVersion)},
              {"env", info.versusEnv},
              {"order", info.versusOrder}};
  // Follows the same pattern, with the file name alone deciding whether there is a comparison to
  // describe.
  json compare = nullptr;
  if (!info.compareFile.empty())
    compare = {{"file", info.compareFile}, {"measured", Text(info.compareMeasured)}};
  // Some entries are there only for whoever reads the file: "partial" repeats whether "stopped_by"
  // is set, and the constants under "statistics", such as "noise_floor", are not read back.
  // ReadResultsJson takes only the values held in RunInfo.
  json document = {{"format", kFormat},
                   {"format_version", kFormatVersion},
                   {"bench_version", info.benchVersion},
                   {"partial", !info.stoppedBy.empty()},
                   {"stopped_by", Text(info.stoppedBy)},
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
                   {"statistics",
                    {{"interval", "95 %, Student's t over runs (or pairs of processes); each run's value the "
                                  "trimmed mean of its rounds' log ratios"},
                     {"trimmed_share", kTrimmedShare},
                     {"precision", info.precision},
                     {"max_seconds", info.maxSeconds},
                     {"budget_spent", info.budgetSpent},
                     {"seconds", info.seconds},
                     {"noise_floor", kNoiseFloor},
                     {"same_half_width", kSameHalfWidth},
                     {"least_samples", kLeastSamples},
                     {"preempted_share", info.preemptedShare},
                     {"least_clean_share", kLeastCleanShare}}},
                   {"versus", versus},
                   {"compare", compare},
                   {"reference", Text(info.reference)},
                   {"summary", Text(info.summary)},
                   {"warnings", info.warnings}};
  json cases = json::array();
  for (const CaseResult &r : file.results)
    cases.push_back(CaseJson(r));
  // Moved, not copied, because the cases carry the figures of each block and frame.
  document["results"] = std::move(cases);
  document["against_reference"] = RowsJson(file.reference);
  document["comparison"] = RowsJson(file.comparison);
  // Invalid UTF-8 in a text from the system (a host name, a renderer) is replaced, not thrown at.
  return document.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
}

// Returns true with the file replaced, or false with the reason in error. On success error is not
// touched, so the return value is what to test.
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
  // The order of the tests matters: indexing anything but an object with a key throws, and this is
  // outside the try block. Indexing a document that is not const would also insert a missing key,
  // so find comes before it.
  if (!document.is_object() || document.find("format") == document.end() || document["format"] != kFormat) {
    error = "not a korvale-bench result (no \"format\": \"" + std::string(kFormat) + "\")";
    return false;
  }
  // Checked before any other field, so that a file of another version is reported as such and not
  // by the first key that happens to differ. A missing version gets the same message.
  if (document.find("format_version") == document.end() || document["format_version"] != kFormatVersion) {
    error = "a korvale-bench result of another format version (this bench reads version " +
            std::to_string(kFormatVersion) + ")";
    return false;
  }

  Reader in;
  // Collects everything apart from the caller's object until the last check has passed.
  ResultsFile read;
  RunInfo &info = read.info;
  const std::string top = "the file ";
  info.benchVersion = in.String(document, "bench_version", top);
  info.stoppedBy = in.String(document, "stopped_by", top, true);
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
  if (const json *statistics = in.Object(document, "statistics", top)) {
    const std::string where = "\"statistics\" ";
    // These are settings and totals that must be known, so null is refused here, unlike for
    // measured figures, where it stands for NaN.
    info.precision = in.Real(*statistics, "precision", where, false);
    info.maxSeconds = in.Real(*statistics, "max_seconds", where, false);
    info.budgetSpent = in.Boolean(*statistics, "budget_spent", where);
    info.seconds = in.Real(*statistics, "seconds", where, false);
    info.preemptedShare = in.Real(*statistics, "preempted_share", where, false);
  }
  // Read with Member and not Object because null is a valid value here. It leaves the fields
  // empty, which makes JsonText write null again; a missing key is still an error.
  if (const json *versus = in.Member(document, "versus", top); versus != nullptr && !versus->is_null()) {
    if (!versus->is_object()) {
      in.Fail("\"versus\" is not an object");
    } else {
      info.versusProgram = in.String(*versus, "program", "\"versus\" ", true);
      info.versusVersion = in.String(*versus, "version", "\"versus\" ", true);
      info.versusEnv = in.Strings(*versus, "env", "\"versus\" ");
      info.versusOrder = in.Strings(*versus, "order", "\"versus\" ");
    }
  }
  if (const json *compare = in.Member(document, "compare", top); compare != nullptr && !compare->is_null()) {
    if (!compare->is_object()) {
      in.Fail("\"compare\" is not an object");
    } else {
      info.compareFile = in.String(*compare, "file", "\"compare\" ");
      info.compareMeasured = in.String(*compare, "measured", "\"compare\" ", true);
    }
  }
  info.reference = in.String(document, "reference", top, true);
  info.summary = in.String(document, "summary", top, true);
  info.warnings = in.Strings(document, "warnings", top);
  if (const json *results = in.Array(document, "results", top)) {
    // A file without a single result is refused, though JsonText would write one as [].
    if (results->empty())
      in.Fail("\"results\" is empty");
    // Stops at the first result that fails, so a damaged file is not read to its end for nothing.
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
  ReadRows(in, document, "against_reference", read.reference);
  ReadRows(in, document, "comparison", read.comparison);
  // The one place where the outcome of all the reads above is looked at; nothing read so far has
  // reached the caller.
  if (!in.ok()) {
    error = in.error();
    return false;
  }
  file = std::move(read);
  return true;
}
