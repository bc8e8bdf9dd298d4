// Start-up cost of the real program: korvale's own objects on the SDL2 backend, linked with
// `-Wl,--wrap` around the steps of window creation and scene setup (see bench/CMakeLists.txt). The
// first presented frame prints each phase's time and asks the program to end (the Esc entry of
// KeyState), so the run stops one frame later. bench/startup_sdl.sh runs it many times under a
// private Xvfb and prints medians: `make bench && bench/startup_sdl.sh`.
//
// Output, one line per phase: order <TAB> phase <TAB> milliseconds. The process start is the
// launcher's clock read just before exec (KORVALE_LAUNCH_US, microseconds of CLOCK_REALTIME), or
// else the kernel's start time of the process from /proc/self/stat, which has 10 ms steps.
#include "core/key_state.h"
#include "core/program_state.h"
#include "platform/winapi.h"
#include "scene/frame.h"

#include <GL/gl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace {

enum Phase {
  kReadSettings,
  kCreateWindow,
  kStartVideo,
  kLoadGlLibrary,
  kCreateContext,
  kMakeCurrent,
  kShowAndFocus,
  kResizeView,
  kInitScene,
  kLoadTextures,
  kFont,
  kHeightField,
  kTerrain,
  kMeshBuild,
  kListCompile,
  kComposeFrame,
  kSwapBuffers,
  kPhaseCount
};

// Seconds of the monotonic clock.
double Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Seconds from process start to now: the launcher's clock read, or the kernel's start time.
double SinceProcessStart() {
  timespec now;
  if (const char *launch = std::getenv("KORVALE_LAUNCH_US")) {
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 -
           std::strtod(launch, nullptr) * 1e-6;
  }
  clock_gettime(CLOCK_BOOTTIME, &now);
  std::ifstream stat("/proc/self/stat");
  std::string line;
  std::getline(stat, line);
  // Field 22, the start time in clock ticks since boot, counted after the parenthesised name.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  for (int index = 3; index <= 22 && fields >> field; ++index) {
  }
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 -
         std::strtod(field.c_str(), nullptr) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Record {
  double staticInit = 0;         // Monotonic time of the earliest static initialiser.
  double launchToStaticInit = 0; // Exec, dynamic linking and the libraries' initialisers.
  double winMain = 0;
  double presented = 0;
  double terrainStart = 0;
  double listStart = 0;
  bool inTerrain = false;
  bool done = false; // The first frame is presented; later calls are not timed.
  double seconds[kPhaseCount] = {};
};
Record record;

// Runs before the other static initialisers of the program (frameTimer among them); the shared
// libraries' own initialisers have run by then.
__attribute__((constructor(101))) void MarkStaticInit() {
  record.staticInit = Now();
  record.launchToStaticInit = SinceProcessStart();
  // A run that never presents a frame ends by itself.
  alarm(120);
}

template <typename Call> auto Timed(Phase phase, Call call) {
  struct Span {
    Phase phase;
    double start = Now();
    ~Span() {
      if (!record.done)
        record.seconds[phase] += Now() - start;
    }
  } span{phase};
  return call();
}

void Report() {
  const double *s = record.seconds;
  const double total = record.presented - record.staticInit + record.launchToStaticInit;
  const double staticToWinMain = record.winMain - record.staticInit;
  const double video = s[kStartVideo] - s[kLoadGlLibrary];
  const double window = s[kCreateWindow] - s[kStartVideo];
  const double terrainRest = s[kTerrain] - s[kMeshBuild] - s[kListCompile];
  const double sceneRest = s[kInitScene] - s[kLoadTextures] - s[kFont] - s[kHeightField] - s[kTerrain];
  const double listed = record.launchToStaticInit + staticToWinMain + s[kReadSettings] + s[kCreateWindow] +
                        s[kCreateContext] + s[kMakeCurrent] + s[kShowAndFocus] + s[kResizeView] +
                        s[kInitScene] + s[kComposeFrame] + s[kSwapBuffers];
  const struct {
    const char *name;
    double seconds;
  } lines[] = {
      {"process start to first presented frame", total},
      {"exec, dynamic linking, library initialisers", record.launchToStaticInit},
      {"static initialisers to WinMain", staticToWinMain},
      {"settings file (ReadSettings)", s[kReadSettings]},
      {"SDL video init (SDL_InitSubSystem)", video},
      {"GL library load (SDL_GL_LoadLibrary)", s[kLoadGlLibrary]},
      {"window (CreateWindowExA, SDL_CreateWindow)", window},
      {"GL context (wglCreateContext)", s[kCreateContext]},
      {"make current (wglMakeCurrent)", s[kMakeCurrent]},
      {"show, foreground, focus", s[kShowAndFocus]},
      {"projection (ResizeView)", s[kResizeView]},
      {"scene setup (InitScene)", s[kInitScene]},
      {"  five mipmapped textures (LoadTextures)", s[kLoadTextures]},
      {"  font (BitmapFont)", s[kFont]},
      {"  height field (HeightField)", s[kHeightField]},
      {"  mesh build (BuildArrays)", s[kMeshBuild]},
      {"  display-list compile (CompileList)", s[kListCompile]},
      {"  rest of Terrain (span arrays, glGenLists)", terrainRest},
      {"  fixed state and cameras", sceneRest},
      {"first frame (ComposeFrame)", s[kComposeFrame]},
      {"first buffer swap (SwapBuffers)", s[kSwapBuffers]},
      {"rest (class, pixel format, messages)", total - listed},
      {"frame timer's first interval (1 / framesPerSecond)", 1.0 / framesPerSecond},
  };
  int order = 0;
  for (const auto &line : lines)
    std::printf("%02d\t%s\t%.3f\n", ++order, line.name, line.seconds * 1e3);
  std::printf("%02d\tGL renderer: %s\t0\n", ++order,
              reinterpret_cast<const char *>(glGetString(GL_RENDERER)));
  std::fflush(stdout);
}

} // namespace

// The linker sends every call between object files of these names here; __real_ is the original.
extern "C" {

int __real__Z7WinMainP14PlatformModuleS0_Pci(HINSTANCE, HINSTANCE, LPSTR, int);
int __wrap__Z7WinMainP14PlatformModuleS0_Pci(HINSTANCE instance, HINSTANCE previous, LPSTR line, int show) {
  record.winMain = Now();
  return __real__Z7WinMainP14PlatformModuleS0_Pci(instance, previous, line, show);
}

bool __real__Z12ReadSettingsv();
bool __wrap__Z12ReadSettingsv() {
  return Timed(kReadSettings, [] { return __real__Z12ReadSettingsv(); });
}

HWND __real__Z15CreateWindowExAjPKcS0_jiiiiP14PlatformWindowP12PlatformMenuP14PlatformModulePv(
    DWORD, LPCSTR, LPCSTR, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE, void *);
HWND __wrap__Z15CreateWindowExAjPKcS0_jiiiiP14PlatformWindowP12PlatformMenuP14PlatformModulePv(
    DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
    HWND parent, HMENU menu, HINSTANCE instance, void *data) {
  return Timed(kCreateWindow, [&] {
    return __real__Z15CreateWindowExAjPKcS0_jiiiiP14PlatformWindowP12PlatformMenuP14PlatformModulePv(
        exStyle, className, title, style, x, y, width, height, parent, menu, instance, data);
  });
}

bool __real__Z10StartVideov();
bool __wrap__Z10StartVideov() {
  return Timed(kStartVideo, [] { return __real__Z10StartVideov(); });
}

int __real_SDL_GL_LoadLibrary(const char *);
int __wrap_SDL_GL_LoadLibrary(const char *path) {
  return Timed(kLoadGlLibrary, [path] { return __real_SDL_GL_LoadLibrary(path); });
}

HGLRC __real__Z16wglCreateContextP21PlatformDeviceContext(HDC);
HGLRC __wrap__Z16wglCreateContextP21PlatformDeviceContext(HDC deviceContext) {
  return Timed(kCreateContext,
               [=] { return __real__Z16wglCreateContextP21PlatformDeviceContext(deviceContext); });
}

BOOL __real__Z14wglMakeCurrentP21PlatformDeviceContextP17PlatformGlContext(HDC, HGLRC);
BOOL __wrap__Z14wglMakeCurrentP21PlatformDeviceContextP17PlatformGlContext(HDC deviceContext, HGLRC context) {
  return Timed(kMakeCurrent, [=] {
    return __real__Z14wglMakeCurrentP21PlatformDeviceContextP17PlatformGlContext(deviceContext, context);
  });
}

BOOL __real__Z10ShowWindowP14PlatformWindowi(HWND, int);
BOOL __wrap__Z10ShowWindowP14PlatformWindowi(HWND window, int command) {
  return Timed(kShowAndFocus, [=] { return __real__Z10ShowWindowP14PlatformWindowi(window, command); });
}

BOOL __real__Z19SetForegroundWindowP14PlatformWindow(HWND);
BOOL __wrap__Z19SetForegroundWindowP14PlatformWindow(HWND window) {
  return Timed(kShowAndFocus, [=] { return __real__Z19SetForegroundWindowP14PlatformWindow(window); });
}

HWND __real__Z8SetFocusP14PlatformWindow(HWND);
HWND __wrap__Z8SetFocusP14PlatformWindow(HWND window) {
  return Timed(kShowAndFocus, [=] { return __real__Z8SetFocusP14PlatformWindow(window); });
}

void __real__Z10ResizeViewii(int, int);
void __wrap__Z10ResizeViewii(int width, int height) {
  Timed(kResizeView, [=] { __real__Z10ResizeViewii(width, height); });
}

bool __real__Z9InitScenev();
bool __wrap__Z9InitScenev() {
  return Timed(kInitScene, [] { return __real__Z9InitScenev(); });
}

bool __real__Z12LoadTexturesv();
bool __wrap__Z12LoadTexturesv() {
  return Timed(kLoadTextures, [] { return __real__Z12LoadTexturesv(); });
}

void __real__ZN10BitmapFontC1Ej(void *, unsigned int);
void __wrap__ZN10BitmapFontC1Ej(void *object, unsigned int textureName) {
  Timed(kFont, [=] { __real__ZN10BitmapFontC1Ej(object, textureName); });
}

void __real__ZN11HeightFieldC1Ev(void *);
void __wrap__ZN11HeightFieldC1Ev(void *field) {
  Timed(kHeightField, [=] { __real__ZN11HeightFieldC1Ev(field); });
}

// The constructor runs BuildArrays, makes the span arrays, takes its list name and records the list
// with CompileList between glNewList and glEndList; those GL calls mark the parts.
void __real__ZN7TerrainC1Ev(void *);
void __wrap__ZN7TerrainC1Ev(void *mesh) {
  Timed(kTerrain, [=] {
    record.inTerrain = true;
    record.terrainStart = Now();
    __real__ZN7TerrainC1Ev(mesh);
    record.inTerrain = false;
  });
}

GLuint __real_glGenLists(GLsizei);
GLuint __wrap_glGenLists(GLsizei range) {
  if (record.inTerrain && !record.done)
    record.seconds[kMeshBuild] += Now() - record.terrainStart;
  return __real_glGenLists(range);
}

void __real_glNewList(GLuint, GLenum);
void __wrap_glNewList(GLuint list, GLenum mode) {
  record.listStart = Now();
  __real_glNewList(list, mode);
}

void __real_glEndList();
void __wrap_glEndList() {
  __real_glEndList();
  if (record.inTerrain && !record.done)
    record.seconds[kListCompile] += Now() - record.listStart;
}

void __real__Z12ComposeFramev();
void __wrap__Z12ComposeFramev() {
  Timed(kComposeFrame, [] { __real__Z12ComposeFramev(); });
}

BOOL __real__Z11SwapBuffersP21PlatformDeviceContext(HDC);
BOOL __wrap__Z11SwapBuffersP21PlatformDeviceContext(HDC deviceContext) {
  BOOL result =
      Timed(kSwapBuffers, [=] { return __real__Z11SwapBuffersP21PlatformDeviceContext(deviceContext); });
  if (!record.done) {
    record.presented = Now();
    record.done = true;
    Report();
    KeyState[VK_ESCAPE] = 1;
  }
  return result;
}

} // extern "C"
