// The reader of the start-up display settings in data/init.txt.
#pragma once

#include "core/program_state.h"

#include <cstdio>
#include <string>

// Reads data/init.txt (relative to the working directory) into DisplaySettings. Returns true when the
// user should be asked about full screen: the file is missing, or a "fullscreen" line says so.
bool ReadSettings();

// The reading part of ReadSettings on a file that is already open: applies its lines in order,
// replaces zeros by the defaults and returns the ask flag. The file stays open.
bool ApplySettings(std::FILE *file);

// Reads the next line of the file whole, up to and including its line feed, however long it is, and
// splits its useful part (up to the first slash or NUL) into key and value: spaces and tabs are
// dropped, the first equals sign switches to the value, further ones are dropped. Returns false at
// end of file or on a read error, with key and value empty.
bool ReadSettingLine(std::FILE *file, std::string &key, std::string &value);
