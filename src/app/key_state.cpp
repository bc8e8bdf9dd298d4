#include "app/key_state.h"

unsigned char KeyState[256] = {};
