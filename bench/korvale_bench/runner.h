// The measuring half of korvale-bench: the scenarios, the methods with the bench's reference draws,
// and the interleaved schedule that times them in the viewer's own frames. It needs a current GL
// context with the scene set up (CreateAppWindow in the program, InitScene in the tests) and draws
// through the viewer's ComposeFrame and DrawTerrain; the references join the viewer's methods
// through the methods table's seam, and the cursor is held still through the camera's.
#pragma once

#include "options.h"
#include "report.h"
#include "terrain/draw_methods.h"

#include "core/vector3.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <functional>
#include <string>
#include <vector>

struct Pose {
  Vector3 position;
  Vector3 direction;
};

struct Scenario {
  const char *name;
  const char *description;
  bool topView;      // K held: the view from above; the spans still follow the main camera.
  bool everyRowFull; // Spans set to the whole mesh instead of the culling's.
  // The main camera's pose in frame `frame` of a lap of `lapFrames`. Null: the start pose.
  std::function<Pose(int frame, int lapFrames)> pose;
  bool moving; // The pose changes every frame, so the spans are refreshed every frame.
};

// Every scenario, in the table's order. The poses read heightField when they are asked for.
const std::vector<Scenario> &AllScenarios();

struct BenchMethod {
  std::string name;        // "1".."4", "arrays", "vbo", "vbo-full", "0"
  std::string description; // One line, for --list.
  int drawMode;            // The mode DrawTerrain is given: the viewer's, a reference's or 0.
  bool culled;             // Draws the row spans.
  bool needsVbo;           // Only where the context offers vertex buffer objects.
};

// Every method, in the table's order: the viewer's modes, the references, then the floor.
const std::vector<BenchMethod> &AllMethods();

// The three parts of one frame, in milliseconds.
struct FrameTimes {
  double compose; // Message pump and ComposeFrame: submitting the frame.
  double finish;  // glFinish: the driver draws it.
  double swap;    // SwapBuffers: presenting it.
};

// One timed frame as the runner saw it, for the tests: which method drew it, the main camera's
// pose and the triangles it reported.
struct FrameRecord {
  std::string scenario;
  std::string method;
  int round;
  Pose pose;
  long triangles;
};

// Where a run stands, for a progress line: the scenario just begun, its run, the runs done and
// asked for in all, the seconds taken and, while the least runs are not done, an estimate of those
// left (NaN later, when only the precision decides).
struct Progress {
  const char *scenario;
  int run;
  int runsDone;
  int leastRuns;
  double seconds;
  double secondsLeft;
  bool adding; // Past the least runs: adding runs for the precision, within the budget.
};

// Whether a scenario's intervals of interest still ask for another run, from its cases so far.
using NeedsMore = std::function<bool(const std::vector<CaseResult> &scenarioResults)>;

// The bench object: its reference draws (with the vertex buffer they read) installed in the
// methods table for as long as it lives, the cursor held still, and the measurement itself.
class Bench {
public:
  // frame draws and times one frame as the main loop does. Needs the scene.
  Bench(const BenchOptions &options, std::function<FrameTimes()> frame);
  ~Bench();
  Bench(const Bench &) = delete;
  Bench &operator=(const Bench &) = delete;

  bool HasVbo() const { return vbo_.name != 0; }
  // The methods this run measures: the chosen ones, the baselines they are judged against (or
  // the reference), and the floor, in the table's order.
  const std::vector<BenchMethod> &Methods() const { return methods_; }
  const std::vector<const Scenario *> &Scenarios() const { return scenarios_; }

  // The least runs of every scenario (--runs), the scenarios' runs taking turns; then, while
  // needsMore says so of a scenario and the budget (--max-seconds) allows, further runs of those
  // scenarios. A stop signal ends it between two frames: the round it interrupts is dropped, so
  // that every method keeps as many blocks as the others. One result per scenario and method that
  // has a block; record, when given, receives every timed frame, and progress is told of each run
  // as it begins.
  std::vector<CaseResult> Run(std::vector<FrameRecord> *record = nullptr,
                              const NeedsMore &needsMore = nullptr,
                              const std::function<void(const Progress &)> &progress = nullptr);

  // A scenario that should hold still saw its camera turn.
  bool CameraTurned() const { return cameraTurned_; }
  int TimedRounds() const { return rounds_; }
  // Runs stopped on the budget while some scenario still asked for more.
  bool BudgetSpent() const { return budgetSpent_; }
  double Seconds() const { return seconds_; }

private:
  struct VertexBuffer {
    GLuint name = 0;
    GLintptr texCoordOffset = 0;
    PFNGLBINDBUFFERPROC bindBuffer = nullptr;
    PFNGLDELETEBUFFERSPROC deleteBuffers = nullptr;
  };
  struct Samples; // Per scenario and method, over all runs.
  struct Tally;   // Per scenario: its runs and design row so far.

  bool CreateVertexBuffer();
  void DrawSpansFromArrays(Terrain &mesh, bool fromBuffer);
  void DrawEveryRowFromBuffer(Terrain &mesh);
  void PrepareScenario(const Scenario &scenario);
  Pose PoseAt(const Scenario &scenario, int lapFrame) const;
  // One run of the scenario; false when a stop signal ended it.
  bool RunScenario(const Scenario &scenario, std::vector<Samples> &samples, Tally &tally,
                   std::vector<FrameRecord> *record);
  // The scenario's cases from its samples so far; the span refresh is timed only when asked.
  std::vector<CaseResult> Results(std::size_t scenario, const std::vector<Samples> &samples,
                                  bool timeSpans) const;
  double SpanRefreshMicroseconds(const Scenario &scenario) const;
  CaseResult Result(const Scenario &scenario, const BenchMethod &method, const Samples &samples,
                    double spanRefreshUs) const;

  BenchOptions options_;
  std::function<FrameTimes()> frame_;
  VertexBuffer vbo_;
  std::vector<DrawMethod> references_; // Installed in the methods table.
  std::vector<BenchMethod> methods_;
  std::vector<const Scenario *> scenarios_;
  int rounds_ = 0; // Timed rounds per run.
  bool cameraTurned_ = false;
  bool budgetSpent_ = false;
  double seconds_ = 0.0;
  double tickMs_;
};

// Names the options chose that no scenario or method has; empty when all are known.
std::string UnknownNames(const BenchOptions &options);
