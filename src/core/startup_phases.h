// The steps of building a window up to its first presented frame, as points the program marks when
// each is done, so that the start-up bench can time them. Nobody listens by default; an observer is
// installed at one place, SetStartupObserver. The marks only observe: they change no step and no
// message, and a mark with no observer costs one test of a pointer.
#pragma once

// In the order the program reaches them. The first two come once per process; the others at every
// window creation (start and each F1 rebuild), ending with that window's first presented frame.
enum class StartupPhase {
  kEntered,             // WinMain has begun.
  kSettingsRead,        // data/init.txt read, the full-screen question answered when it is asked.
  kWindowCreated,       // Class, display mode, the backend's video and GL library, the window.
  kContextCreated,      // Device context, pixel format, rendering context.
  kContextCurrent,      // The rendering context made current.
  kWindowShown,         // Shown, brought to the front and focused.
  kProjectionSet,       // ResizeView for the client size.
  kTexturesLoaded,      // The five mipmapped textures.
  kFontCreated,         // The fixed rendering state and the font's display lists.
  kHeightFieldRead,     // The height file read and classified.
  kMeshBuilt,           // The terrain's vertex, texture-coordinate and class arrays.
  kDisplayListCompiled, // The span arrays and the terrain's display list.
  kSceneReady,          // The cameras made and the cursor hidden: InitScene is done.
  kFirstFrameComposed,  // The window's first ComposeFrame.
  kFirstFramePresented, // The SwapBuffers that presents it.
};
constexpr int kStartupPhaseCount = static_cast<int>(StartupPhase::kFirstFramePresented) + 1;

// A short lower-case name ("settings read") for reports.
const char *StartupPhaseName(StartupPhase phase);

// Told of every mark, with the context it was installed with.
struct StartupObserver {
  void (*reached)(StartupPhase phase, void *context);
  void *context;
};

// Installs the observer, which must outlive its installation; null removes it.
void SetStartupObserver(const StartupObserver *observer);

// Marks a step as done.
void MarkStartupPhase(StartupPhase phase);
