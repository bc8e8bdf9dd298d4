// A fresh empty directory under the system's temporary folder, for fixtures that change into one.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#ifdef _WIN32
#include <io.h>
#endif

// The path of a new directory whose name starts with prefix, or an empty string when none could be
// made.
inline std::string MakeTemporaryDirectory(const std::string &prefix) {
  std::error_code error;
  std::string pattern = (std::filesystem::temp_directory_path(error) / (prefix + "-XXXXXX")).string();
  if (error)
    return {};
#ifdef _WIN32
  // The Windows C library has no mkdtemp: draw a name, and draw again if another process took it.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = pattern;
    if (_mktemp_s(name.data(), name.size() + 1) != 0)
      return {};
    if (std::filesystem::create_directory(name, error))
      return name;
  }
  return {};
#else
  return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
#endif
}
