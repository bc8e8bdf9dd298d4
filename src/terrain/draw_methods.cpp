/*
 * Resolves a drawing mode to its table entry, searching the viewer's fixed table first and then a
 * list that may be installed at run time. Both searches return pointers into the tables
 * themselves, so an entry is usable only while its table lives.
 */
#include "terrain/draw_methods.h"

#include "terrain/terrain.h"

namespace {

// Set only by a bench; the viewer never installs any.
const std::vector<DrawMethod> *addedMethods = nullptr;

// Linear search; with duplicate modes the first entry wins.
const DrawMethod *FindIn(const std::vector<DrawMethod> &methods, int mode) {
  for (const DrawMethod &method : methods)
    if (method.mode == mode)
      return &method;
  return nullptr;
}

} // namespace

const std::vector<DrawMethod> &ViewerDrawMethods() {
  // Built on the first call and kept until exit, so returned entries stay valid between frames.
  static const std::vector<DrawMethod> methods = {
      {1, "1", "Kresli_display - use display list", false, [](Terrain &mesh) { mesh.Kresli_display(); }},
      {2, "2", "Kresli_glBegin - direct draw with glBegin..", true,
       [](Terrain &mesh) { mesh.Kresli_glBegin(); }},
      {3, "3", "Kresli_ArrayElement", true, [](Terrain &mesh) { mesh.Kresli_ArrayElement(); }},
      {4, "4", "Kresli_glBegin_ - direct draw with glBegin..", true,
       [](Terrain &mesh) { mesh.Kresli_glBegin_(); }},
  };
  return methods;
}

const DrawMethod *FindDrawMethod(int mode) {
  if (const DrawMethod *method = FindIn(ViewerDrawMethods(), mode))
    return method;
  // An added entry for mode 7 is never found, since 7 is not above 10.
  if (mode > kLastKeyMode && addedMethods != nullptr)
    return FindIn(*addedMethods, mode);
  return nullptr;
}

void InstallAddedDrawMethods(const std::vector<DrawMethod> *methods) { addedMethods = methods; }
