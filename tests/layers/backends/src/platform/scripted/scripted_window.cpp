// One backend reaching into another: the check must name this file and line 4.
#include "platform/winapi.h"

#include "platform/sdl/sdl_backend.h"
