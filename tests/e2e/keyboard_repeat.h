// The X server's keyboard auto-repeat, switched off for tests that hold a toggle key until its
// effect shows: a repeat would toggle it again. Kept apart because Xlib's macros clash with gtest.
#pragma once

#include <string>

namespace e2e {

// False when the display cannot be opened.
bool TurnOffKeyRepeat(const std::string &display);

} // namespace e2e
