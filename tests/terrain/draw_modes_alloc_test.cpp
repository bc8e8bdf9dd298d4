// Drawing allocates nothing: every heap allocation made on the drawing thread is seen, whether
// through new or malloc, while frames are drawn in each mode with a moving camera. Mesa allocates
// inside some GL calls as it pleases; an allocation with a GL library on its stack is Mesa's, and
// every other one is the program's.
#include "draw_modes_support.h"

#include "camera/camera.h"
#include "scene/frame.h"
#include "scene/scene.h"
#include "terrain/terrain.h"

#include <GL/gl.h>
#include <execinfo.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// Code ranges of the GL libraries (the dispatch, Mesa's driver and its LLVM), found before counting.
struct Range {
  std::uintptr_t begin, end;
};
Range glCode[64];
int glCodeCount = 0;

int CollectGlCode(dl_phdr_info *info, std::size_t, void *) {
  const char *name = std::strrchr(info->dlpi_name, '/');
  name = name != nullptr ? name + 1 : info->dlpi_name;
  const bool gl = std::strncmp(name, "libGL", 5) == 0 || std::strncmp(name, "libEGL", 6) == 0 ||
                  std::strncmp(name, "libglapi", 8) == 0 || std::strncmp(name, "libgallium", 10) == 0 ||
                  std::strncmp(name, "libLLVM", 7) == 0 || std::strstr(name, "_dri.so") != nullptr;
  for (int i = 0; gl && i < info->dlpi_phnum && glCodeCount < 64; ++i) {
    const ElfW(Phdr) &segment = info->dlpi_phdr[i];
    if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0)
      glCode[glCodeCount++] = {info->dlpi_addr + segment.p_vaddr,
                               info->dlpi_addr + segment.p_vaddr + segment.p_memsz};
  }
  return 0;
}

// Per thread: Mesa's rasteriser threads are not the program's drawing.
thread_local bool counting = false;
thread_local bool inHook = false;
thread_local long programAllocations = 0;
thread_local long mesaAllocations = 0;

void Count() {
  if (!counting || inHook)
    return;
  inHook = true;
  void *frames[128];
  const int depth = backtrace(frames, 128);
  bool mesa = false;
  for (int f = 0; f < depth && !mesa; ++f) {
    const auto pc = reinterpret_cast<std::uintptr_t>(frames[f]);
    for (int r = 0; r < glCodeCount && !mesa; ++r)
      mesa = pc >= glCode[r].begin && pc < glCode[r].end;
  }
  ++(mesa ? mesaAllocations : programAllocations);
  inHook = false;
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer owns malloc; it calls these hooks for every allocation, new included. Its
// runtime exports the installer; GCC ships no header for it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void *, std::size_t),
                                                         void (*onFree)(const volatile void *));

namespace {
void OnMalloc(const volatile void *, std::size_t) { Count(); }
void OnFree(const volatile void *) {}
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
} // namespace
#else
// Replaces the C allocator for the whole process, Mesa included; operator new calls malloc.
extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *pointer, std::size_t size);
void *__libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void *pointer);

void *malloc(std::size_t size) {
  Count();
  return __libc_malloc(size);
}
void *calloc(std::size_t count, std::size_t size) {
  Count();
  return __libc_calloc(count, size);
}
void *realloc(void *pointer, std::size_t size) {
  Count();
  return __libc_realloc(pointer, size);
}
void *memalign(std::size_t alignment, std::size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}
void *aligned_alloc(std::size_t alignment, std::size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void **result, std::size_t alignment, std::size_t size) {
  Count();
  *result = __libc_memalign(alignment, size);
  return *result != nullptr ? 0 : 12; // ENOMEM
}
void free(void *pointer) { __libc_free(pointer); }
}
namespace {
const int hooksInstalled = 1;
} // namespace
#endif

namespace {

TEST_F(DrawModesTest, FramesAllocateNothingInAnyMode) {
  ASSERT_NE(hooksInstalled, 0);
  dl_iterate_phdr(CollectGlCode, nullptr);
  ASSERT_GT(glCodeCount, 0);
  void *unused[4];
  backtrace(unused, 4); // Its first call loads the unwinder, which allocates.

  // The hooks see both kinds of allocation and tell the program's from Mesa's.
  counting = true;
  void *volatile probe = std::malloc(64);
  int *volatile object = new int(1);
  counting = false;
  std::free(probe);
  delete object;
  ASSERT_EQ(programAllocations, 2);
  ASSERT_EQ(mesaAllocations, 0);

  ApplyPose(TestPoses()[0]);
  for (int mode = 1; mode <= 4; ++mode) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    drawMode = mode;
    // The first frame of a mode may let Mesa set up buffers and compile its shaders.
    mainCamera->changeState = 1;
    DrawTerrain();
    glFinish();

    programAllocations = 0;
    counting = true;
    for (int frame = 0; frame < 40; ++frame) {
      mainCamera->position.x += 0.37f;
      mainCamera->position.z -= 0.21f;
      const float turn = 0.05f * frame;
      mainCamera->direction = {std::sin(turn), -0.2f, -std::cos(turn)};
      Normalize(mainCamera->direction);
      mainCamera->changeState = frame % 3 == 2 ? 0 : 1;
      DrawTerrain();
    }
    glFinish();
    counting = false;
    EXPECT_EQ(programAllocations, 0);
    EXPECT_GT(terrain->triangleCount, 0);
  }
}

} // namespace
