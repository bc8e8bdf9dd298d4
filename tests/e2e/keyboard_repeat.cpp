#include "keyboard_repeat.h"

#include <X11/Xlib.h>

namespace e2e {

bool TurnOffKeyRepeat(const std::string &display) {
  Display *connection = XOpenDisplay(display.c_str());
  if (connection == nullptr)
    return false;
  // Server state: it outlasts this connection.
  XAutoRepeatOff(connection);
  XCloseDisplay(connection);
  return true;
}

} // namespace e2e
