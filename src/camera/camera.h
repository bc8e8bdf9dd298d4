// An eye in the terrain world: position and a right-handed frame, reset, turned, moved and loaded
// as the OpenGL view; and the mapping of keys and mouse onto it.
#pragma once

#include "core/vector3.h"
#include "platform/winapi.h"

class Camera {
public:
  // Resets to the start pose and puts the cursor at the screen point the mouse is measured from
  // (while the window holds the cursor, core/input_focus.h).
  Camera();

  // The start pose: at the origin 0.8 above the ground, looking along -z.
  void Reset();

  // Loads the view into the current (model-view) matrix.
  void Look() const;

  // Yaw > 0 turns right, pitch > 0 turns up; each is the tangent of its turn angle. Never rolls and
  // never passes straight up or straight down.
  void Turn(float yaw, float pitch);

  // Distances in world units along right, up and direction. Walking keeps the eye 0.8 above the
  // ground inside -47..47; flying (flyingOn) has no bounds.
  void Move(float alongRight, float alongUp, float alongDirection);

  // One input pass from KeyState and the cursor, at speeds per second scaled by the previous frame's
  // rate; loads the view and records in changeState whether the camera moved or turned.
  void HandleInput(float framesPerSecond);

  Vector3 position;  // World units, y up.
  Vector3 direction; // Unit view direction.
  Vector3 up;        // Unit, perpendicular to direction.
  Vector3 right;     // Unit, always horizontal (y = 0).
  int changeState;   // 2 forced (construction, reset), 1 changed in the last input pass, 0 unchanged.
};

// The screen point the cursor is held at, from which each pass measures the mouse's offset:
// (DisplaySettings.width / 2, DisplaySettings.height / 2) while that point is on the screen.
// Otherwise (a framed window larger than the screen) a point held off the screen would be clamped
// to its edge and read as a large offset every pass, so the cursor is held at the middle of the
// active window's client area as far as it lies on the screen, or at the screen's middle.
POINT CursorHoldPoint();

// Where the camera reads the cursor and returns it to the hold point: the platform's cursor unless
// a bench has put its own here (korvale-bench holds it still, so that no frame turns the view).
struct CursorSource {
  BOOL (*getPosition)(POINT *point);
  BOOL (*setPosition)(int x, int y);
};
extern CursorSource cameraCursor;

// Where the system keeps the cursor inside the window only while told to: the Windows build's
// ClipCursor and GetClipCursor, in screen pixels (a null area lets it go). Null elsewhere: the SDL
// backend holds the pointer in the window by itself.
struct CursorConfinement {
  BOOL (*confine)(const RECT *area);
  BOOL (*confinement)(RECT *area);
};
extern CursorConfinement cursorConfinement;

// One pass of the mouse: the cursor's offset from the hold point in screen pixels (y down), the
// cursor put back there. (0, 0) while the cursor is not held, and in the pass in which the hold
// begins, which puts the cursor at the point first. Where the system confines the cursor, the hold
// keeps it inside the active window's client area and begins once it is in place there.
POINT TakeCursorOffset();

// Lets the cursor go from the window's client area, when the hold ends (focus lost, minimised,
// teardown); a confinement that is no longer the program's own is left alone.
void ReleaseCursor();
