// Fresh empty directories under the system's temporary folder (TMPDIR), private to the test that
// made them: mkdtemp gives each a new name and mode 0700, so that any number of users and checkouts
// can run the tests on one machine at once.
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

// A directory of MakeTemporaryDirectory, removed with everything in it when the object goes.
class TemporaryDirectory {
public:
  explicit TemporaryDirectory(const std::string &prefix) : path_(MakeTemporaryDirectory(prefix)) {}
  ~TemporaryDirectory() {
    std::error_code ignored;
    if (!path_.empty())
      std::filesystem::remove_all(path_, ignored);
  }
  TemporaryDirectory(const TemporaryDirectory &) = delete;
  TemporaryDirectory &operator=(const TemporaryDirectory &) = delete;

  // Empty when no directory could be made; the test must then stop.
  const std::filesystem::path &Path() const { return path_; }

private:
  std::filesystem::path path_;
};
