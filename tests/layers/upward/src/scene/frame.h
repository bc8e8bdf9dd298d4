// Includes its own folder and one below: allowed.
#pragma once
#include "terrain/mesh.h"
