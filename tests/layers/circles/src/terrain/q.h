#pragma once
#include "core/r.h"
