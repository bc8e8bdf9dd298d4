// The statistics overlay and the help screen.
#pragma once

// Receives each number as text just before it is printed.
extern char numberText[20];

// Writes value with n significant digits into text (at least 20 characters) and returns text.
char *FormatGeneral(double value, int n, char *text);

// Frames per second, triangles on scene, triangles per second, the mode caption and, while H is
// held, the help screen. Between BitmapFont::Begin and BitmapFont::End.
void DrawOverlay();
