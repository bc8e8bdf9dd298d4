// The pointer on X11, read on a connection of the backend's own: the XInput2 motion and crossing
// events of the program's windows (and of the root, for when no window is under the pointer, as
// during an F1 rebuild) with the raw events that tell moving devices from positioning ones, and the
// warps to the hold point, whose serials place them in the same stream. Every device that moves the
// core pointer is seen, in the pixels the desktop moved the cursor by (acceleration applied);
// pointer_travel.h turns the events into travel. SDL's relative mode is not used on X11: it reads raw
// motion, which absolute devices do not give and which comes before acceleration.
//
// A client's XInput2 motion selection on a window takes the window's core motion events from every
// other client, SDL included, so WM_MOUSEMOVE is posted from these events instead of SDL's.
#include "platform/sdl/pointer_travel.h"
#include "platform/sdl/sdl_backend.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cmath>
#include <map>

struct X11Pointer {
  Display *display = nullptr;
  int opcode = 0;
  Window root = 0;
  PointerTravel travel;
  std::map<int, bool> absoluteDevice; // By device id, asked once; the hierarchy changing forgets it.
  unsigned long countFrom = 0;        // The serial of the warp that began the hold.
};

namespace {

void Select(X11Pointer &pointer, Window window, std::initializer_list<int> events) {
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  for (int event : events)
    XISetMask(bits, event);
  XIEventMask mask = {XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  XISelectEvents(pointer.display, window, &mask, 1);
}

int IgnoreError(Display *, XErrorEvent *) { return 0; }

bool DeclaresAbsoluteAxes(X11Pointer &pointer, int device) {
  auto known = pointer.absoluteDevice.find(device);
  if (known != pointer.absoluteDevice.end())
    return known->second;
  bool absolute = false;
  int count = 0;
  // A device unplugged since its event was sent is no reason to end: Xlib's default handler would.
  const XErrorHandler previous = XSetErrorHandler(IgnoreError);
  XIDeviceInfo *info = XIQueryDevice(pointer.display, device, &count);
  XSetErrorHandler(previous);
  if (info != nullptr) {
    for (int i = 0; i < info->num_classes; ++i) {
      const XIAnyClassInfo *any = info->classes[i];
      if (any->type != XIValuatorClass)
        continue;
      const auto *axis = reinterpret_cast<const XIValuatorClassInfo *>(any);
      absolute = absolute || (axis->number <= 1 && axis->mode == XIModeAbsolute);
    }
    XIFreeDeviceInfo(info);
  }
  pointer.absoluteDevice[device] = absolute;
  return absolute;
}

Window XWindowOf(SDL_Window *window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return 0;
  return info.info.x11.window;
}

PlatformWindow *WindowOfX(Window id) {
  for (const std::unique_ptr<PlatformWindow> &window : Backend().windows)
    if (XWindowOf(window->sdlWindow) == id)
      return window.get();
  return nullptr;
}

// Axes 0 and 1 of a raw event, after the server's transformation and acceleration.
void RawAxes(const XIRawEvent &raw, double *x, double *y) {
  *x = *y = 0.0;
  const double *value = raw.valuators.values;
  for (int axis = 0; axis < raw.valuators.mask_len * 8 && axis <= 1; ++axis) {
    if (!XIMaskIsSet(raw.valuators.mask, axis))
      continue;
    (axis == 0 ? *x : *y) = *value++;
  }
}

template <typename DeviceEvent>
PointerEvent FromDevice(X11Pointer &pointer, const DeviceEvent &event, PointerEvent::Kind kind) {
  PointerEvent made;
  made.kind = kind;
  made.serial = event.serial;
  made.source = event.sourceid;
  made.time = event.time;
  made.at = {static_cast<LONG>(std::floor(event.root_x)), static_cast<LONG>(std::floor(event.root_y))};
  made.overWindow = kind != PointerEvent::kLeave && event.event != pointer.root;
  made.absoluteDevice = DeclaresAbsoluteAxes(pointer, event.sourceid);
  return made;
}

void PostMove(const XIDeviceEvent &event) {
  PlatformWindow *window = WindowOfX(event.event);
  if (window == nullptr)
    return;
  PostMouseMove(window, static_cast<int>(std::floor(event.event_x)),
                static_cast<int>(std::floor(event.event_y)));
}

void Handle(X11Pointer &pointer, XGenericEventCookie &cookie) {
  PointerEvent event;
  switch (cookie.evtype) {
  case XI_RawMotion: {
    const auto &raw = *static_cast<const XIRawEvent *>(cookie.data);
    double x = 0.0;
    double y = 0.0;
    RawAxes(raw, &x, &y);
    pointer.travel.Raw(raw.sourceid, raw.time, x, y);
    return;
  }
  case XI_Motion: {
    const auto &motion = *static_cast<const XIDeviceEvent *>(cookie.data);
    event = FromDevice(pointer, motion, PointerEvent::kMotion);
    if (event.overWindow)
      PostMove(motion);
    break;
  }
  case XI_Enter:
  case XI_Leave: {
    const auto &crossing = *static_cast<const XIEnterEvent *>(cookie.data);
    // Grabs and their ends move no pointer.
    if (crossing.mode != XINotifyNormal && crossing.mode != XINotifyWhileGrabbed)
      return;
    event = FromDevice(pointer, crossing,
                       cookie.evtype == XI_Enter ? PointerEvent::kEnter : PointerEvent::kLeave);
    break;
  }
  case XI_HierarchyChanged:
    pointer.absoluteDevice.clear();
    return;
  default:
    return;
  }
  const POINT travel = pointer.travel.Take(event);
  // Motion the server made before the hold began is the user's elsewhere.
  if ((travel.x != 0 || travel.y != 0) && static_cast<long>(event.serial - pointer.countFrom) >= 0)
    Backend().cursor.AddMotion(travel.x, travel.y);
}

} // namespace

bool StartX11Pointer() {
  SdlBackend &backend = Backend();
  if (backend.x11Pointer != nullptr)
    return true;
  const char *driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || SDL_strcmp(driver, "x11") != 0)
    return false;
  // The same server as SDL's: SDL's x11 driver opens the display that DISPLAY names too.
  Display *display = XOpenDisplay(nullptr);
  if (display == nullptr)
    return false;
  int opcode = 0;
  int firstEvent = 0;
  int firstError = 0;
  int major = 2;
  int minor = 2;
  if (!XQueryExtension(display, "XInputExtension", &opcode, &firstEvent, &firstError) ||
      XIQueryVersion(display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 2)) {
    // Raw events of slave devices and their source ids need 2.2.
    XCloseDisplay(display);
    return false;
  }
  auto pointer = std::make_unique<X11Pointer>();
  pointer->display = display;
  pointer->opcode = opcode;
  pointer->root = DefaultRootWindow(display);
  Select(*pointer, pointer->root, {XI_RawMotion, XI_Motion});
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_HierarchyChanged);
  XIEventMask hierarchy = {XIAllDevices, static_cast<int>(sizeof bits), bits};
  XISelectEvents(display, pointer->root, &hierarchy, 1);
  XFlush(display);
  backend.x11Pointer = pointer.release();
  return true;
}

void WatchX11Pointer(PlatformWindow *window) {
  X11Pointer *pointer = Backend().x11Pointer;
  const Window id = pointer != nullptr && window != nullptr ? XWindowOf(window->sdlWindow) : 0;
  if (id == 0)
    return;
  Select(*pointer, id, {XI_Motion, XI_Enter, XI_Leave});
  XFlush(pointer->display);
}

void ForgetX11PointerDevices() {
  if (X11Pointer *pointer = Backend().x11Pointer)
    pointer->travel.ForgetDevices();
}

void PumpX11Pointer() {
  X11Pointer *pointer = Backend().x11Pointer;
  if (pointer == nullptr)
    return;
  while (XPending(pointer->display) > 0) {
    XEvent event;
    XNextEvent(pointer->display, &event);
    XGenericEventCookie &cookie = event.xcookie;
    if (cookie.type != GenericEvent || cookie.extension != pointer->opcode ||
        !XGetEventData(pointer->display, &cookie))
      continue;
    Handle(*pointer, cookie);
    XFreeEventData(pointer->display, &cookie);
  }
}

bool WarpX11Pointer(int x, int y, bool beginsHold) {
  X11Pointer *pointer = Backend().x11Pointer;
  if (pointer == nullptr)
    return false;
  // Events the server makes after this request carry its serial or a later one.
  const unsigned long serial = NextRequest(pointer->display);
  XWarpPointer(pointer->display, None, pointer->root, 0, 0, 0, 0, x, y);
  XFlush(pointer->display);
  pointer->travel.Warped(serial, {x, y});
  if (beginsHold)
    pointer->countFrom = serial;
  return true;
}

void StopX11Pointer() {
  SdlBackend &backend = Backend();
  if (backend.x11Pointer == nullptr)
    return;
  XCloseDisplay(backend.x11Pointer->display);
  delete backend.x11Pointer;
  backend.x11Pointer = nullptr;
}
