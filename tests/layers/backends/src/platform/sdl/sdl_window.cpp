// A backend's file including its own header and the interface: allowed.
#include "platform/sdl/sdl_backend.h"
#include "platform/winapi.h"
