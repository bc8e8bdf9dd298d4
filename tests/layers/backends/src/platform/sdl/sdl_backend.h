// A backend's own header, included by its own files: allowed.
#pragma once
#include "platform/winapi.h"
