#pragma once
#include "terrain/z.h"
