// The application window and everything that hangs on it: class, display mode, device context,
// pixel format and OpenGL rendering context.
#pragma once

#include "platform/winapi.h"

extern HWND mainWindow;
extern HDC deviceContext;
extern HGLRC renderContext;
// Filled at the first creation (nSize is 0 until then); later creations ask for the same format.
extern PIXELFORMATDESCRIPTOR pixelFormat;

// Creates the window with a current rendering context, sets the projection and builds the scene.
// False after a failure, which has been reported and, from the window onward, torn down.
bool CreateAppWindow(const char *title, int width, int height, int colorBits, bool fullscreen);

// Releases the scene and then everything creation made, in reverse order; reports failed steps and
// goes on. Safe after any creation attempt that got past class registration.
void DestroyAppWindow();

// True while DestroyAppWindow destroys the window: the focus it takes away then is the program's own
// doing (an F1 rebuild or the end), not the user's, and held keys stay recorded.
bool DestroyingAppWindow();
