// A lower layer that reaches up: the check must name this file and line 4.
#include "core/key_state.h"
#include "terrain/mesh.h"
#include "scene/frame.h"
