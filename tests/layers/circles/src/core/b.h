#pragma once
#include "core/a.h"
#include "core/r.h"
