#include "height_map_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

HeightMapDirectory::HeightMapDirectory() {
  std::error_code error;
  previous_ = std::filesystem::current_path(error).string();
  std::string pattern = (std::filesystem::temp_directory_path(error) / "korvale-heightmap-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr)
    return;
  path_ = pattern;
  std::filesystem::create_directory(path_ + "/data", error);
  ok_ = !error && chdir(path_.c_str()) == 0;
}

HeightMapDirectory::HeightMapDirectory(const std::vector<unsigned char> &bytes) : HeightMapDirectory() {
  if (!ok_)
    return;
  std::FILE *file = std::fopen("data/height_map.raw", "wb");
  ok_ =
      file != nullptr && (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
  if (file != nullptr)
    ok_ = std::fclose(file) == 0 && ok_;
}

HeightMapDirectory::~HeightMapDirectory() {
  if (!previous_.empty())
    static_cast<void>(chdir(previous_.c_str()));
  std::error_code error;
  if (!path_.empty())
    std::filesystem::remove_all(path_, error);
}
