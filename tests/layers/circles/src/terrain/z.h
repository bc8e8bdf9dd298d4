#pragma once
#include "../scene/x.h"
#include "core/r.h"
