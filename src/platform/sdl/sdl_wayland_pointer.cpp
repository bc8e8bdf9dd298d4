// The pointer on Wayland: a relative pointer of the backend's own on SDL's connection, on an event
// queue of its own. A Wayland client cannot warp the pointer, so SDL's relative mode still locks it
// while the cursor is held; but SDL sums the motion before acceleration, and the turn's unit is the
// cursor's travel as the desktop moves it, which is the relative pointer's accelerated motion.
#include "platform/sdl/relative-pointer-unstable-v1-client-protocol.h"
#include "platform/sdl/sdl_backend.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <wayland-client.h>

#include <cmath>
#include <cstring>

struct WaylandPointer {
  wl_display *display = nullptr;
  wl_event_queue *queue = nullptr;
  wl_registry *registry = nullptr;
  wl_seat *seat = nullptr;
  wl_pointer *pointer = nullptr;
  zwp_relative_pointer_manager_v1 *manager = nullptr;
  zwp_relative_pointer_v1 *relative = nullptr;
  // Fractions of a pixel carried to the next motion, so that slow moves add up.
  double restX = 0.0;
  double restY = 0.0;
};

namespace {

void Moved(void *data, zwp_relative_pointer_v1 *, uint32_t, uint32_t, wl_fixed_t dx, wl_fixed_t dy,
           wl_fixed_t, wl_fixed_t) {
  auto &pointer = *static_cast<WaylandPointer *>(data);
  if (!Backend().relativeMouse)
    return;
  const double x = pointer.restX + wl_fixed_to_double(dx);
  const double y = pointer.restY + wl_fixed_to_double(dy);
  const double wholeX = std::trunc(x);
  const double wholeY = std::trunc(y);
  pointer.restX = x - wholeX;
  pointer.restY = y - wholeY;
  Backend().cursor.AddMotion(static_cast<int>(wholeX), static_cast<int>(wholeY));
}

const zwp_relative_pointer_v1_listener kRelativeListener = {Moved};

// A seat that loses its pointer leaves ours inert, and it is kept: it costs nothing. (The wlroots of
// sway 1.7 crashes when a relative pointer is asked for a pointer that went inert before the request
// arrived, a device gone at once after it came; the end-to-end tests keep their device.)
void Capabilities(void *data, wl_seat *seat, uint32_t capabilities) {
  auto &pointer = *static_cast<WaylandPointer *>(data);
  if ((capabilities & WL_SEAT_CAPABILITY_POINTER) != 0 && pointer.pointer == nullptr) {
    pointer.pointer = wl_seat_get_pointer(seat);
    pointer.relative = zwp_relative_pointer_manager_v1_get_relative_pointer(pointer.manager, pointer.pointer);
    zwp_relative_pointer_v1_add_listener(pointer.relative, &kRelativeListener, &pointer);
  }
}

void SeatName(void *, wl_seat *, const char *) {}

const wl_seat_listener kSeatListener = {Capabilities, SeatName};

void Announced(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version) {
  auto &pointer = *static_cast<WaylandPointer *>(data);
  // The first seat: SDL uses only one too. Version 5 has wl_pointer.release.
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && pointer.seat == nullptr && version >= 5)
    pointer.seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 5));
  else if (std::strcmp(interface, zwp_relative_pointer_manager_v1_interface.name) == 0 &&
           pointer.manager == nullptr)
    pointer.manager = static_cast<zwp_relative_pointer_manager_v1 *>(
        wl_registry_bind(registry, name, &zwp_relative_pointer_manager_v1_interface, 1));
}

void Withdrawn(void *, wl_registry *, uint32_t) {}

const wl_registry_listener kRegistryListener = {Announced, Withdrawn};

void Release(WaylandPointer &pointer) {
  if (pointer.relative != nullptr)
    zwp_relative_pointer_v1_destroy(pointer.relative);
  if (pointer.pointer != nullptr)
    wl_pointer_release(pointer.pointer);
  if (pointer.manager != nullptr)
    zwp_relative_pointer_manager_v1_destroy(pointer.manager);
  if (pointer.seat != nullptr)
    wl_seat_release(pointer.seat);
  if (pointer.registry != nullptr)
    wl_registry_destroy(pointer.registry);
  if (pointer.queue != nullptr) {
    wl_display_flush(pointer.display);
    wl_event_queue_destroy(pointer.queue);
  }
}

} // namespace

void StartWaylandPointer(SDL_Window *window) {
  SdlBackend &backend = Backend();
  if (backend.waylandPointer != nullptr || window == nullptr)
    return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND)
    return;
  auto pointer = std::make_unique<WaylandPointer>();
  pointer->display = info.info.wl.display;
  pointer->queue = wl_display_create_queue(pointer->display);
  // The registry is made on SDL's queue and moved to ours before anything can arrive for it.
  pointer->registry = wl_display_get_registry(pointer->display);
  wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(pointer->registry), pointer->queue);
  wl_registry_add_listener(pointer->registry, &kRegistryListener, pointer.get());
  wl_display_roundtrip_queue(pointer->display, pointer->queue);
  if (pointer->seat == nullptr || pointer->manager == nullptr) {
    Release(*pointer);
    return;
  }
  wl_seat_add_listener(pointer->seat, &kSeatListener, pointer.get());
  wl_display_roundtrip_queue(pointer->display, pointer->queue);
  backend.waylandPointer = pointer.release();
}

void PumpWaylandPointer() {
  WaylandPointer *pointer = Backend().waylandPointer;
  if (pointer == nullptr)
    return;
  // SDL reads the connection for every queue when it pumps; what is still unread is read here.
  if (wl_display_prepare_read_queue(pointer->display, pointer->queue) == 0) {
    wl_display_flush(pointer->display);
    pollfd readable = {wl_display_get_fd(pointer->display), POLLIN, 0};
    if (poll(&readable, 1, 0) > 0)
      wl_display_read_events(pointer->display);
    else
      wl_display_cancel_read(pointer->display);
  }
  wl_display_dispatch_queue_pending(pointer->display, pointer->queue);
}

void StopWaylandPointer() {
  SdlBackend &backend = Backend();
  if (backend.waylandPointer == nullptr)
    return;
  Release(*backend.waylandPointer);
  delete backend.waylandPointer;
  backend.waylandPointer = nullptr;
}
