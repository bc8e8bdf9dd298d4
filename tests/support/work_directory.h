// A fresh directory with an empty data/ that is the working directory while the object lives, so
// that the program's relative paths (data/init.txt, data/height_map.raw) point at files the test
// writes; it is removed, and the previous working directory restored, at the end.
#pragma once

#include "temporary_directory.h"

#include <filesystem>
#include <fstream>
#include <string>

class WorkDirectory {
public:
  explicit WorkDirectory(const std::string &prefix = "korvale-test") {
    std::error_code error;
    previous_ = std::filesystem::current_path(error);
    const std::string made = MakeTemporaryDirectory(prefix);
    if (error || made.empty())
      return;
    path_ = made;
    std::filesystem::create_directory(path_ / "data", error);
    if (!error)
      std::filesystem::current_path(path_, error);
    ok_ = !error;
  }
  ~WorkDirectory() {
    std::error_code ignored;
    if (!previous_.empty())
      std::filesystem::current_path(previous_, ignored);
    if (!path_.empty())
      std::filesystem::remove_all(path_, ignored);
  }
  WorkDirectory(const WorkDirectory &) = delete;
  WorkDirectory &operator=(const WorkDirectory &) = delete;

  // False when the directory could not be made or entered; the test must then stop.
  bool Ok() const { return ok_; }

  // Writes the bytes exactly, creating the folders on the way; true when all were written.
  static bool Write(const std::filesystem::path &relative, const std::string &bytes) {
    std::error_code ignored;
    if (relative.has_parent_path())
      std::filesystem::create_directories(relative.parent_path(), ignored);
    std::ofstream out(relative, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    return static_cast<bool>(out);
  }
  static void Remove(const std::filesystem::path &relative) {
    std::error_code ignored;
    std::filesystem::remove(relative, ignored);
  }

private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
  bool ok_ = false;
};
