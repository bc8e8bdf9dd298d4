/*
 * Passes each marked phase straight to the one installed observer, before the mark returns to its
 * caller. Only the observer's address is kept, so installing another replaces the first, and its
 * callback and context are read afresh at every mark.
 */
#include "core/startup_phases.h"

namespace {

const StartupObserver *installedObserver = nullptr;

} // namespace

const char *StartupPhaseName(StartupPhase phase) {
  switch (phase) {
  case StartupPhase::kEntered:
    return "entered";
  case StartupPhase::kSettingsRead:
    return "settings read";
  case StartupPhase::kWindowCreated:
    return "window created";
  case StartupPhase::kContextCreated:
    return "context created";
  case StartupPhase::kContextCurrent:
    return "context current";
  case StartupPhase::kWindowShown:
    return "window shown";
  case StartupPhase::kProjectionSet:
    return "projection set";
  case StartupPhase::kTexturesLoaded:
    return "textures loaded";
  case StartupPhase::kFontCreated:
    return "font created";
  case StartupPhase::kHeightFieldRead:
    return "height field read";
  case StartupPhase::kMeshBuilt:
    return "mesh built";
  case StartupPhase::kDisplayListCompiled:
    return "display list compiled";
  case StartupPhase::kSceneReady:
    return "scene ready";
  case StartupPhase::kFirstFrameComposed:
    return "first frame composed";
  case StartupPhase::kFirstFramePresented:
    return "first frame presented";
  }
  // Reached only by a value that is no enumerator; without a default case, compilers can warn when
  // a new phase has no name.
  return "?";
}

void SetStartupObserver(const StartupObserver *observer) { installedObserver = observer; }

void MarkStartupPhase(StartupPhase phase) {
  // An observer with a null callback may be installed; marks then do nothing.
  if (installedObserver != nullptr && installedObserver->reached != nullptr)
    installedObserver->reached(phase, installedObserver->context);
}
