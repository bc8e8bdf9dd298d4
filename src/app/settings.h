// The reader of the start-up display settings in data/init.txt.
#pragma once

#include "core/program_state.h"

#include <cstddef>
#include <string>

// Reads data/init.txt (relative to the working directory) into DisplaySettings. Returns true when the
// user should be asked about full screen: the file is missing, or a "fullscreen" line says so.
bool ReadSettings();

// The reading part of ReadSettings on the file's text: applies its lines in order, replaces zeros by
// the defaults and returns the ask flag. A UTF-8 byte-order mark at the start is skipped. A line
// that sets nothing (an unknown key, no equals sign; blank and comment lines aside) and the first
// line that holds a NUL byte (a UTF-16 file) are named on standard error by fileName and their
// number: the first three, then a count of the rest. A line is quoted only when it reads as a slip
// of a setting (its first word one of the keys or close to one), never when it is other text.
bool ApplySettings(const std::string &text, const std::string &fileName = "data/init.txt");

// The name the messages give the settings file: data/init.txt, or the file it links to when that is
// a symbolic link to an absolute path (the installed launcher links the user's own file so).
std::string SettingsFileName();

// Reads the line that starts at `at` whole, up to and including its line feed, however long it is,
// moves `at` past it, and splits its useful part (up to the first slash or NUL) into key and value:
// spaces and tabs are dropped, the first equals sign switches to the value, further ones are
// dropped. Returns false at the end of the text, with key and value empty.
bool ReadSettingLine(const std::string &text, std::size_t &at, std::string &key, std::string &value);
