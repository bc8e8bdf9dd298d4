// MessageBoxA for a fuzzer: no box to show, the answer of a box closed at once.
#include "platform/winapi.h"

int MessageBoxA(HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }
