// A fresh empty directory that is the working directory while the object lives, so that the
// program's relative paths (data/init.txt) point at files the test writes.
#pragma once

#include "temporary_directory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class ScratchDirectory {
public:
  ScratchDirectory() : previous_(std::filesystem::current_path()) {
    const std::string made = MakeTemporaryDirectory("korvale-app");
    if (made.empty()) {
      ADD_FAILURE() << "no scratch directory";
      return;
    }
    path_ = made;
    std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    std::filesystem::current_path(previous_);
    if (!path_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(path_, ignored);
    }
  }
  ScratchDirectory(const ScratchDirectory &) = delete;
  ScratchDirectory &operator=(const ScratchDirectory &) = delete;

  // Writes the bytes exactly, creating the folders on the way.
  static void Write(const std::filesystem::path &relative, const std::string &bytes) {
    std::filesystem::create_directories(relative.parent_path());
    std::ofstream(relative, std::ios::binary | std::ios::trunc) << bytes;
  }
  static void Remove(const std::filesystem::path &relative) { std::filesystem::remove(relative); }

private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};
