// With b.h, the shortest circle: a header that includes one that includes it back.
#pragma once
#include "core/b.h"
