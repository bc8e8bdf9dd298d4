// Leads into the circle of a.h and b.h without being on it, and into two headers that share one.
#include "core/a.h"
#include "terrain/p.h"
#include "terrain/q.h"
