// A piece the backends share reaching into one of them: the check must name this file and line 2.
#include "platform/sdl/sdl_backend.h"
#include "platform/winapi.h"
