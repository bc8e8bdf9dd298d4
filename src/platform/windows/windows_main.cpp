// The entry of the Windows program is WinMain itself (app/main_loop.cpp), called by the C run-time's
// start-up code of a GUI-subsystem executable. That start-up code is linked after our libraries, so
// this reference is what makes the linker take WinMain out of the shell library.
#include "platform/winapi.h"

[[gnu::used]] static int(WINAPI *const kEntryPoint)(HINSTANCE, HINSTANCE, LPSTR, int) = WinMain;
