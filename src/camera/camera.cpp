#include "camera/camera.h"

#include "core/input_focus.h"
#include "core/program_state.h"
#include "terrain/height_field.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kEyeHeight = 0.8f;     // World units above the ground while walking.
constexpr float kWalkingBound = 47.0f; // |x| and |z| while walking; exactly 47 is inside.
constexpr float kPushBack = 1.1f;      // Leaves the eye a tenth of the step behind where it started.

Vector3 Cross(const Vector3 &a, const Vector3 &b) {
  double ax = a.x, ay = a.y, az = a.z;
  double bx = b.x, by = b.y, bz = b.z;
  return {static_cast<float>(ay * bz - az * by), static_cast<float>(az * bx - ax * bz),
          static_cast<float>(ax * by - ay * bx)};
}

// Rotation about the world vertical; the length of the vector is kept.
void TurnAboutVertical(Vector3 &vector, double cosine, double sine) {
  double x = vector.x;
  double z = vector.z;
  vector.x = static_cast<float>(x * cosine + z * sine);
  vector.z = static_cast<float>(z * cosine - x * sine);
}

// A walking coordinate past the bound goes back by 1.1 steps from where the step took it.
float KeepInside(float coordinate, double step) {
  if (coordinate > kWalkingBound || coordinate < -kWalkingBound)
    return static_cast<float>(coordinate - kPushBack * step);
  return coordinate;
}

bool Inside(const POINT &point, const RECT &rect) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

POINT Middle(const RECT &rect) { return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}; }

bool Within(const RECT &inner, const RECT &outer) {
  return inner.left < inner.right && inner.top < inner.bottom && inner.left >= outer.left &&
         inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

// The active window's client area in screen pixels.
bool ActiveClientArea(RECT *area) {
  HWND window = GetActiveWindow();
  RECT client = {0, 0, 0, 0};
  POINT origin = {0, 0};
  if (window == nullptr || !GetClientRect(window, &client) || !ClientToScreen(window, &origin))
    return false;
  *area = {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
  return true;
}

// The hold where the system confines the cursor: whether it is kept inside the window (the area the
// program asked for, and the part of it the system holds the cursor in: the area as far as it lies
// on the screen), and whether the next pass only puts it at the hold point.
struct CursorHold {
  bool confined = false;
  RECT asked = {0, 0, 0, 0};
  RECT held = {0, 0, 0, 0};
  bool beginning = false;
};
CursorHold cursorHold;

bool Same(const RECT &a, const RECT &b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The hold's confinement in this pass: kept, let go by the system, or not (yet) in place.
enum class Confinement { kKept, kLetGo, kNotInPlace };

// Keeps the cursor inside the active window's client area, asked anew when the area moved or the
// hold begins. Just after a restore the window may not be in its place yet, and the system refuses
// the area.
Confinement Confine() {
  RECT area;
  RECT now = {0, 0, 0, 0};
  if (cursorHold.confined && (!cursorConfinement.confinement(&now) || !Same(now, cursorHold.held)))
    return Confinement::kLetGo;
  if (!ActiveClientArea(&area))
    return Confinement::kNotInPlace;
  if (cursorHold.confined && Same(area, cursorHold.asked))
    return Confinement::kKept;
  cursorHold.confined = false;
  cursorConfinement.confine(&area);
  if (!cursorConfinement.confinement(&now) || !Within(now, area))
    return Confinement::kNotInPlace;
  cursorHold = {true, area, now, true};
  return Confinement::kKept;
}

} // namespace

CursorSource cameraCursor = {GetCursorPos, SetCursorPos};

#if defined(_WIN32) && !defined(KORVALE_OWN_WINAPI)
// Windows keeps the cursor inside the window only while it is clipped there.
CursorConfinement cursorConfinement = {ClipCursor, GetClipCursor};
#else
CursorConfinement cursorConfinement = {nullptr, nullptr};
#endif

POINT CursorHoldPoint() {
  const POINT configured = {DisplaySettings.width / 2, DisplaySettings.height / 2};
  const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  // A platform that does not know its screen keeps the configured point.
  if (screen.right <= 0 || screen.bottom <= 0 || Inside(configured, screen))
    return configured;

  RECT client;
  if (ActiveClientArea(&client)) {
    const RECT visible = {std::max(client.left, screen.left), std::max(client.top, screen.top),
                          std::min(client.right, screen.right), std::min(client.bottom, screen.bottom)};
    if (visible.left < visible.right && visible.top < visible.bottom)
      return Middle(visible);
  }
  return Middle(screen);
}

POINT TakeCursorOffset() {
  if (!CursorHeld())
    return {0, 0};
  if (TakeCursorHoldResumed())
    cursorHold.beginning = true;
  POINT hold = CursorHoldPoint();
  if (cursorConfinement.confine != nullptr && cursorConfinement.confinement != nullptr) {
    switch (Confine()) {
    case Confinement::kLetGo:
      // Kept inside until now and let go without a word to the window: the user went elsewhere.
      cursorHold = CursorHold();
      RecordCursorLetGo();
      return {0, 0};
    case Confinement::kNotInPlace:
      return {0, 0};
    case Confinement::kKept:
      break;
    }
    // Held outside the area, the cursor would stand at its edge and read as a turn every pass.
    if (!Inside(hold, cursorHold.held))
      hold = Middle(cursorHold.held);
    // Wine moves the real pointer only when its own record of the position changes, and that
    // record may hold the point already while the pointer is elsewhere: a step beside the point
    // first makes the move real.
    if (cursorHold.beginning)
      cameraCursor.setPosition(hold.x + 1, hold.y);
  }
  if (cursorHold.beginning) {
    cursorHold.beginning = false;
    cameraCursor.setPosition(hold.x, hold.y);
    return {0, 0};
  }
  POINT cursor = hold;
  if (!cameraCursor.getPosition(&cursor))
    cursor = hold;
  cameraCursor.setPosition(hold.x, hold.y);
  return {cursor.x - hold.x, cursor.y - hold.y};
}

void ReleaseCursor() {
  RECT now;
  if (cursorHold.confined && cursorConfinement.confine != nullptr && cursorConfinement.confinement(&now) &&
      Same(now, cursorHold.held))
    cursorConfinement.confine(nullptr);
  cursorHold = CursorHold();
}

Camera::Camera() {
  Reset();
  if (CursorHeld()) {
    const POINT hold = CursorHoldPoint();
    cameraCursor.setPosition(hold.x, hold.y);
  }
}

void Camera::Reset() {
  position = {0.0f, heightField->HeightAt(0.0f, 0.0f) + kEyeHeight, 0.0f};
  direction = {0.0f, 0.0f, -1.0f};
  up = {0.0f, 1.0f, 0.0f};
  right = {1.0f, 0.0f, 0.0f};
  changeState = 2;
}

void Camera::Turn(float yaw, float pitch) {
  double theta = std::atan2(-static_cast<double>(yaw), 1.0);
  double cosine = std::cos(theta);
  double sine = std::sin(theta);
  TurnAboutVertical(direction, cosine, sine);
  Normalize(direction);
  TurnAboutVertical(right, cosine, sine);
  up = Cross(right, direction);
  Normalize(up);

  Vector3 before = direction;
  direction = {static_cast<float>(direction.x + static_cast<double>(pitch) * up.x),
               static_cast<float>(direction.y + static_cast<double>(pitch) * up.y),
               static_cast<float>(direction.z + static_cast<double>(pitch) * up.z)};
  Normalize(direction);

  // The pitch step's horizontal length against the view's: reaching it means the step touched or
  // crossed the vertical, where the view stops instead of turning over onto its back.
  double step = std::fabs(static_cast<double>(pitch)) *
                std::sqrt(static_cast<double>(up.x) * up.x + static_cast<double>(up.z) * up.z);
  double horizontal =
      std::sqrt(static_cast<double>(before.x) * before.x + static_cast<double>(before.z) * before.z);
  if (step >= horizontal) {
    if (before.y > 0.0f && pitch > 0.0f)
      direction = {0.0f, 1.0f, 0.0f};
    else if (before.y < 0.0f && pitch < 0.0f)
      direction = {0.0f, -1.0f, 0.0f};
  }
  up = Cross(right, direction);
  Normalize(up);
}

void Camera::Move(float alongRight, float alongUp, float alongDirection) {
  double r = alongRight, u = alongUp, d = alongDirection;
  double stepX = r * right.x + u * up.x + d * direction.x;
  double stepY = r * right.y + u * up.y + d * direction.y;
  double stepZ = r * right.z + u * up.z + d * direction.z;
  position.x = static_cast<float>(position.x + stepX);
  position.z = static_cast<float>(position.z + stepZ);
  if (flyingOn) {
    position.y = static_cast<float>(position.y + stepY);
    return;
  }
  position.x = KeepInside(position.x, stepX);
  position.z = KeepInside(position.z, stepZ);
  position.y = heightField->HeightAt(position.x, position.z) + kEyeHeight;
}
