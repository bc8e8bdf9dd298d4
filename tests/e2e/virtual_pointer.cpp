// A pointer for the Wayland end-to-end tests: a client of wlroots' virtual-pointer protocol that
// stays connected, a device of the compositor's seat, and moves it as told on standard input, one
// command a line; after each it writes "ok" once the compositor has taken it.
//
//   move DX DY COUNT          COUNT relative motions of (DX, DY), each in its own frame
//   place X Y WIDTH HEIGHT    one absolute motion to (X, Y) of a WIDTH x HEIGHT area
//
// The protocol's interfaces are written here from its documentation: the requests in their order
// (their opcodes), with the signatures of libwayland's wire format.
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

extern const wl_interface kVirtualPointer;

const wl_interface *kCreateTypes[] = {&wl_seat_interface, &kVirtualPointer};
const wl_interface *kCreateWithOutputTypes[] = {&wl_seat_interface, &wl_output_interface, &kVirtualPointer};
const wl_interface *kNoTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr};

const wl_message kManagerRequests[] = {
    {"create_virtual_pointer", "?on", kCreateTypes},
    {"destroy", "", kNoTypes},
    {"create_virtual_pointer_with_output", "2?o?on", kCreateWithOutputTypes},
};
const wl_interface kManager = {"zwlr_virtual_pointer_manager_v1", 2, 3, kManagerRequests, 0, nullptr};

enum PointerRequest { kMotion = 0, kMotionAbsolute = 1, kFrame = 4, kDestroy = 8 };
const wl_message kPointerRequests[] = {
    {"motion", "uff", kNoTypes},   {"motion_absolute", "uuuuu", kNoTypes},
    {"button", "uuu", kNoTypes},   {"axis", "uuf", kNoTypes},
    {"frame", "", kNoTypes},       {"axis_source", "u", kNoTypes},
    {"axis_stop", "uu", kNoTypes}, {"axis_discrete", "uufi", kNoTypes},
    {"destroy", "", kNoTypes},
};
const wl_interface kVirtualPointer = {"zwlr_virtual_pointer_v1", 2, 9, kPointerRequests, 0, nullptr};

struct Globals {
  wl_seat *seat = nullptr;
  wl_proxy *manager = nullptr;
};

void Announced(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t) {
  auto &globals = *static_cast<Globals *>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals.seat == nullptr)
    globals.seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  else if (std::strcmp(interface, kManager.name) == 0 && globals.manager == nullptr)
    globals.manager = static_cast<wl_proxy *>(wl_registry_bind(registry, name, &kManager, 1));
}

void Withdrawn(void *, wl_registry *, uint32_t) {}

const wl_registry_listener kRegistryListener = {Announced, Withdrawn};

} // namespace

int main() {
  wl_display *display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "virtual_pointer: no Wayland display\n");
    return 1;
  }
  Globals globals;
  wl_registry *registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &globals);
  wl_display_roundtrip(display);
  if (globals.seat == nullptr || globals.manager == nullptr) {
    std::fprintf(stderr, "virtual_pointer: the compositor offers no virtual pointer\n");
    return 1;
  }
  wl_proxy *pointer =
      wl_proxy_marshal_constructor(globals.manager, 0, &kVirtualPointer, globals.seat, nullptr);
  wl_display_roundtrip(display);
  std::printf("ok\n");
  std::fflush(stdout);
  // The motions' time: milliseconds, of which only the order matters.
  uint32_t time = 1;
  char line[256];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    int a = 0, b = 0, c = 0, d = 0;
    if (std::sscanf(line, "move %d %d %d", &a, &b, &c) == 3) {
      for (int i = 0; i < c; ++i, time += 8) {
        wl_proxy_marshal(pointer, kMotion, time, wl_fixed_from_int(a), wl_fixed_from_int(b));
        wl_proxy_marshal(pointer, kFrame);
        wl_display_flush(display);
      }
    } else if (std::sscanf(line, "place %d %d %d %d", &a, &b, &c, &d) == 4) {
      wl_proxy_marshal(pointer, kMotionAbsolute, time, static_cast<uint32_t>(a), static_cast<uint32_t>(b),
                       static_cast<uint32_t>(c), static_cast<uint32_t>(d));
      wl_proxy_marshal(pointer, kFrame);
      time += 8;
    } else {
      std::fprintf(stderr, "virtual_pointer: not understood: %s", line);
      break;
    }
    if (wl_display_roundtrip(display) < 0)
      break;
    std::printf("ok\n");
    std::fflush(stdout);
  }
  wl_proxy_marshal(pointer, kDestroy);
  wl_proxy_destroy(pointer);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
