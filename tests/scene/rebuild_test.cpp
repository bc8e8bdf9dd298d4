// F1 twenty times in a row, in-process on the scripted backend with real GL and the real data/
// files: each rebuild releases the scene in its own context before that context goes, builds a new
// one from scratch, and the process heap does not grow from one rebuild to the next. Under `make
// sanitize` LeakSanitizer checks at exit that nothing was lost. (A leak check in the middle of the
// test, while Mesa's worker threads run, once crashed LeakSanitizer's thread-stopping tracer.)
//
// The test observes InitScene and ReleaseScene through the scene's hooks (InstallSceneHooks), so that
// it can look at the GL objects in the very context that releases them.
#include "app/settings.h"
#include "core/key_state.h"
#include "platform/scripted/scripted.h"
#include "scene/bitmap_font.h"
#include "scene/scene.h"
#include "scene/textures.h"
#include "scene_fixtures.h"
#include "terrain/terrain.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime; GCC ships no header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// What the hooks saw at each scene setup and release, in order.
struct SceneEvent {
  bool release;          // ReleaseScene (else InitScene).
  bool referencesBefore; // Any of the five references set on entry.
  bool referencesAfter;  // All five set on return.
  bool listsBefore;      // Every list of the terrain and the font existed on entry (release).
  bool listsAfter;       // Any of them still existed on return (release).
  bool texturesAfter;    // All five texture names still exist on return (release).
  bool contextCurrent;
};
std::vector<SceneEvent> events;

bool AnyReference() { return font || heightField || terrain || mainCamera || topViewCamera; }
bool AllReferences() { return font && heightField && terrain && mainCamera && topViewCamera; }

struct SceneLists {
  GLuint terrainList = 0;
  GLuint fontBase = 0;
  // True when all (all = true) or any (all = false) of the 257 lists exist in the current context.
  bool Exist(bool all) const {
    int found = glIsList(terrainList) ? 1 : 0;
    for (GLuint glyph = 0; glyph < 256; ++glyph)
      found += glIsList(fontBase + glyph) ? 1 : 0;
    return all ? found == 257 : found > 0;
  }
};

bool AllTexturesExist() {
  return std::all_of(textureNames, textureNames + kTextureCount,
                     [](unsigned int name) { return glIsTexture(name) == GL_TRUE; });
}

// Bytes the process has allocated and not freed, Mesa's included.
std::size_t LiveHeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

bool ObserveInit(bool (*realInit)()) {
  SceneEvent event = {};
  event.referencesBefore = AnyReference();
  event.contextCurrent = scripted::ContextCurrent();
  bool ready = realInit();
  event.referencesAfter = AllReferences();
  events.push_back(event);
  scripted::Note("InitScene");
  return ready;
}

void ObserveRelease(void (*realRelease)()) {
  SceneEvent event = {};
  event.release = true;
  event.referencesBefore = AnyReference();
  event.contextCurrent = scripted::ContextCurrent();
  SceneLists lists;
  if (terrain && font) {
    lists = {terrain->listId, font->listBase};
    event.listsBefore = lists.Exist(true);
  }
  realRelease();
  event.referencesAfter = AnyReference();
  event.listsAfter = lists.terrainList != 0 && lists.Exist(false);
  event.texturesAfter = AllTexturesExist();
  events.push_back(event);
  scripted::Note("ReleaseScene");
}

constexpr int kRebuilds = 20;

class RebuildTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(work.Ok());
    // Keeps Mesa loaded after the program's own contexts are gone.
    ASSERT_TRUE(fixtures::ProcessContext().Ok());
    for (const auto &entry : std::filesystem::directory_iterator(KORVALE_DATA_DIR))
      std::filesystem::copy_file(entry.path(), "data" / entry.path().filename());
    scripted::Reset();
    ResetProgramState();
    scripted::UseRealGl(true);
    events.clear();
    SceneHooks hooks;
    hooks.initScene = ObserveInit;
    hooks.releaseScene = ObserveRelease;
    InstallSceneHooks(hooks);
  }
  void TearDown() override { InstallSceneHooks({}); }

  fixtures::WorkDirectory work;
};

TEST_F(RebuildTest, TwentyRebuildsReleaseEachSceneInItsOwnContextAndKeepTheHeapFlat) {
  // F1 is pressed and released around one frame of each new context, then Esc ends the run.
  for (int rebuild = 0; rebuild < kRebuilds; ++rebuild) {
    scripted::KeyDownAtPass(2 + 3 * rebuild, VK_F1);
    scripted::KeyUpAtPass(3 + 3 * rebuild, VK_F1);
  }
  scripted::KeyDownAtPass(3 + 3 * kRebuilds, VK_ESCAPE);

  struct SwapState {
    int scenes;
    int windows, deviceContexts, contexts;
    GLenum glError;
    std::size_t heapBytes;
  };
  std::vector<SwapState> swaps;
  scripted::OnSwap([&swaps] {
    int scenes = static_cast<int>(
        std::count_if(events.begin(), events.end(), [](const SceneEvent &event) { return !event.release; }));
    swaps.push_back({scenes, scripted::LiveWindows(), scripted::LiveDeviceContexts(),
                     scripted::LiveContexts(), glGetError(), LiveHeapBytes()});
  });
  EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
  scripted::OnSwap(nullptr);

  EXPECT_TRUE(scripted::MessageBoxes().empty()) << scripted::MessageBoxes().front().text;
  EXPECT_TRUE(scripted::Errors().empty()) << scripted::Errors().front();
  EXPECT_EQ(scripted::LiveWindows(), 0);
  EXPECT_EQ(scripted::LiveDeviceContexts(), 0);
  EXPECT_EQ(scripted::LiveContexts(), 0);
  EXPECT_FALSE(AnyReference());

  // One setup per context, each followed by its release: the first window and twenty rebuilds.
  ASSERT_EQ(events.size(), 2u * (kRebuilds + 1));
  for (std::size_t index = 0; index < events.size(); ++index) {
    const SceneEvent &event = events[index];
    SCOPED_TRACE("scene event " + std::to_string(index));
    EXPECT_EQ(event.release, index % 2 == 1);
    EXPECT_TRUE(event.contextCurrent);
    if (event.release) {
      EXPECT_TRUE(event.referencesBefore);
      EXPECT_FALSE(event.referencesAfter) << "a reference survived ReleaseScene";
      EXPECT_TRUE(event.listsBefore);
      EXPECT_FALSE(event.listsAfter) << "a display list survived its owner in the same context";
      EXPECT_TRUE(event.texturesAfter) << "textures go with the context, not with ReleaseScene";
    } else {
      EXPECT_FALSE(event.referencesBefore) << "an object of the previous scene was still referenced";
      EXPECT_TRUE(event.referencesAfter);
    }
  }

  // Each context is deleted after its scene was released, and the next made after that.
  std::vector<std::string> order;
  for (const std::string &call : scripted::Calls())
    if (call == "InitScene" || call == "ReleaseScene" || call == "wglCreateContext" ||
        call == "wglDeleteContext")
      order.push_back(call);
  std::vector<std::string> expected;
  for (int context = 0; context <= kRebuilds; ++context)
    expected.insert(expected.end(), {"wglCreateContext", "InitScene", "ReleaseScene", "wglDeleteContext"});
  EXPECT_EQ(order, expected);

  ASSERT_FALSE(swaps.empty());
  for (const SwapState &swap : swaps) {
    SCOPED_TRACE("frame of scene " + std::to_string(swap.scenes));
    EXPECT_EQ(swap.windows, 1);
    EXPECT_EQ(swap.deviceContexts, 1);
    EXPECT_EQ(swap.contexts, 1);
    EXPECT_EQ(swap.glError, static_cast<GLenum>(GL_NO_ERROR));
  }
  EXPECT_EQ(swaps.back().scenes, kRebuilds + 1);

  // The first frame after rebuild 5 and after rebuild 20. A scene holds about 2.9 MB of mesh
  // arrays and 1.7 MB of texture levels in Mesa, so one kept scene per rebuild would add tens of
  // megabytes; Mesa's caches and allocator slack stay far below one scene.
  auto heapAfterRebuild = [&swaps](int rebuild) -> std::optional<double> {
    auto swap = std::find_if(swaps.begin(), swaps.end(),
                             [rebuild](const SwapState &state) { return state.scenes == rebuild + 1; });
    if (swap == swaps.end())
      return std::nullopt;
    return static_cast<double>(swap->heapBytes);
  };
  const std::optional<double> early = heapAfterRebuild(5);
  const std::optional<double> late = heapAfterRebuild(kRebuilds);
  ASSERT_TRUE(early && late) << "no frame after rebuild 5 or " << kRebuilds;
  const double growth = *late - *early;
  RecordProperty("heap_growth_bytes_rebuild_5_to_20", std::to_string(static_cast<long long>(growth)));
  EXPECT_LT(growth, 1.0e6) << "the heap grew by " << growth << " bytes over 15 rebuilds";
}

} // namespace
