// A lower layer that reaches up: the check must name this file and line 4.
#include "terrain/mesh.h"
#include "core/key_state.h"
#include "scene/frame.h"
