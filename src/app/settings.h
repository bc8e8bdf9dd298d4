// Start-up display settings and their reader for data/init.txt.
#pragma once

#include <cstdio>

struct DisplaySettingsRecord {
  int width = 800;    // Pixels.
  int height = 600;   // Pixels.
  int colorBits = 16; // Bits per pixel of the full-screen display mode.
  bool fullscreen = true;
};

// Read once at start; also the screen point the cursor is held at and the text projection's size.
extern DisplaySettingsRecord DisplaySettings;

// Reads data/init.txt (relative to the working directory) into DisplaySettings. Returns true when the
// user should be asked about full screen: the file is missing, or a "fullscreen" line says so.
bool ReadSettings();

// Reads the next piece of the file (up to and including a line feed, at most size - 1 characters)
// into line and splits it into key and value, each at least size characters long. Returns false at
// end of file or on a read error, with line set empty.
bool ReadSettingLine(char *line, std::FILE *file, char *key, char *value, int size);
