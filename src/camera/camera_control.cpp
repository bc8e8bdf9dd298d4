// The main camera driven by KeyState and the mouse, once per frame.
#include "camera/camera.h"

#include "core/key_state.h"
#include "core/keys.h"
#include "platform/winapi.h"

#include <cmath>

namespace {

constexpr float kSpeed = 5.0f;       // World units per second.
constexpr float kSlowSpeed = 1.0f;   // With Shift.
constexpr float kMouseTurn = 0.005f; // Tangent of the turn per pixel of cursor travel.
constexpr float kKeyTurn = 0.1f;     // Key turns per unit of speed: 0.5 (0.1 with Shift) per second.

} // namespace

void Camera::HandleInput(float framesPerSecond) {
  const Vector3 startPosition = position;
  const Vector3 startDirection = direction;

  // Distance per frame. Before the first frame has been measured the rate is 0 (and it can be
  // infinite after a frame of no measurable length); such a pass neither moves nor key-turns.
  const float perSecond = Held(VK_SHIFT) ? kSlowSpeed : kSpeed;
  const float speed =
      std::isfinite(framesPerSecond) && framesPerSecond > 0.0f ? perSecond / framesPerSecond : 0.0f;

  if (TakePress(kKeyR))
    Reset();

  if (Held(VK_UP) || Held(VK_LBUTTON))
    Move(0.0f, 0.0f, speed);
  if (Held(VK_DOWN) || Held(VK_RBUTTON))
    Move(0.0f, 0.0f, -speed);
  if (Held(VK_HOME))
    Move(0.0f, speed, 0.0f);
  if (Held(VK_END))
    Move(0.0f, -speed, 0.0f);

  // The cursor is held at a fixed screen point; its offset from there is this pass's turn. Only
  // while the window has the user's input: otherwise the cursor is theirs to move elsewhere, and
  // the first pass after they come back puts it at the point before reading anything.
  const POINT offset = TakeCursorOffset();
  float yaw = static_cast<float>(offset.x) * kMouseTurn;
  float down = static_cast<float>(offset.y) * kMouseTurn; // Screen y grows downward.

  const float keyTurn = kKeyTurn * speed;
  if (Held(VK_NEXT))
    down -= keyTurn;
  else if (Held(VK_PRIOR))
    down += keyTurn;
  if (Held(VK_RIGHT))
    yaw += keyTurn;
  else if (Held(VK_LEFT))
    yaw -= keyTurn;

  Turn(yaw, -down);
  Look();

  if (changeState == 2) {
    changeState = 1;
  } else {
    const bool still = position.x == startPosition.x && position.y == startPosition.y &&
                       position.z == startPosition.z && direction.x == startDirection.x &&
                       direction.y == startDirection.y && direction.z == startDirection.z;
    changeState = still ? 0 : 1;
  }
}
