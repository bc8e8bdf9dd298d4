// The reader of the start-up display settings in data/init.txt.
#pragma once

#include "core/program_state.h"

#include <cstdio>

// Reads data/init.txt (relative to the working directory) into DisplaySettings. Returns true when the
// user should be asked about full screen: the file is missing, or a "fullscreen" line says so.
bool ReadSettings();

// Reads the next piece of the file (up to and including a line feed, at most size - 1 characters)
// into line and splits it into key and value, each at least size characters long. Returns false at
// end of file or on a read error, with line set empty.
bool ReadSettingLine(char *line, std::FILE *file, char *key, char *value, int size);
