/*
 * Makes a temporary directory with a data folder the working directory, so the relative path
 * data/height_map.raw resolves inside it, and undoes both on destruction.
 */
#include "height_map_fixture.h"

#include "temporary_directory.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

HeightMapDirectory::HeightMapDirectory() {
  std::error_code error;
  previous_ = std::filesystem::current_path(error).string();
  path_ = MakeTemporaryDirectory("korvale-heightmap");
  if (path_.empty())
    return;
  std::filesystem::create_directory(path_ + "/data", error);
  if (!error)
    std::filesystem::current_path(path_, error);
  ok_ = !error;
}

HeightMapDirectory::HeightMapDirectory(const std::vector<unsigned char> &bytes) : HeightMapDirectory() {
  if (!ok_)
    return;
  std::FILE *file = std::fopen("data/height_map.raw", "wb");
  ok_ =
      file != nullptr && (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
  // Closing flushes buffered bytes, so a failed close counts as a failed write.
  if (file != nullptr)
    ok_ = std::fclose(file) == 0 && ok_;
}

HeightMapDirectory::~HeightMapDirectory() {
  std::error_code error;
  // Leaves the directory before removing it, since some systems refuse to delete a current
  // directory.
  if (!previous_.empty())
    std::filesystem::current_path(previous_, error);
  if (!path_.empty())
    std::filesystem::remove_all(path_, error);
}
