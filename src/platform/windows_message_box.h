// Message boxes of the Windows build. The program's texts are Windows-1250 bytes, which
// MessageBoxA would read in the ANSI code page of the user's locale (1252 in most of the world,
// where "č" comes out as "è"); they are converted and shown through MessageBoxW instead.
#pragma once

#include <string>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// The UTF-16 form of a NUL-terminated Windows-1250 text; empty for a null one.
std::wstring Windows1250ToWide(const char *text);

// MessageBoxA's arguments and answer, the texts read as Windows-1250 whatever the code page.
int MessageBoxFrom1250(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
