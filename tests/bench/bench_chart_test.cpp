// korvale-bench's chart as a person sees it: the SVG converted to a picture by rsvg-convert, then
// looked at. Both panels hold their bars, the time axis has its label, and no legend entry runs
// into the next.
#include "report.h"

#include <gtest/gtest.h>

#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;

  const unsigned char *At(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }

  // Pixels within `tolerance` of the colour in the rectangle [x0, x1) x [y0, y1).
  int Count(int x0, int y0, int x1, int y1, unsigned colour, int tolerance = 8) const {
    int count = 0;
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
        const unsigned char *p = At(x, y);
        if (std::abs(p[0] - int(colour >> 16)) <= tolerance &&
            std::abs(p[1] - int((colour >> 8) & 0xff)) <= tolerance &&
            std::abs(p[2] - int(colour & 0xff)) <= tolerance)
          ++count;
      }
    return count;
  }

  // Pixels darker than mid grey: text and lines.
  int Dark(int x0, int y0, int x1, int y1) const {
    int count = 0;
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
        const unsigned char *p = At(x, y);
        count += p[0] + p[1] + p[2] < 3 * 128;
      }
    return count;
  }
};

bool ReadPng(const std::string &path, Picture &picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    return false;
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  // On white, as a viewer shows a picture with transparent parts.
  png_color white = {255, 255, 255};
  return png_image_finish_read(&image, &white, picture.rgb.data(), 0, nullptr) != 0;
}

// A case of the given time per frame, four runs of six steady rounds.
CaseResult Case(const char *scenario, const char *method, double ms) {
  CaseResult result;
  result.scenario = scenario;
  result.method = method;
  for (int i = 0; i < 24; ++i) {
    result.blockMs.push_back(ms * (1.0 + 0.02 * std::sin(i * 1.3)));
    result.frameMs.push_back(result.blockMs.back());
  }
  result.blockWait.assign(24, 0.05);
  result.blockClean.assign(24, true);
  result.runBlocks = {6, 6, 6, 6};
  result.frame = Summarize(result.frameMs);
  return result;
}

ComparisonRow Row(const char *scenario, const char *method, double ratio, Verdict verdict,
                  bool judged = true) {
  ComparisonRow row;
  row.scenario = scenario;
  row.method = method;
  row.ratio = {ratio, ratio * 0.97, ratio * 1.03, 6};
  row.judged = judged;
  row.judgement = {verdict, verdict == Verdict::Inconclusive ? "contention" : ""};
  return row;
}

TEST(BenchChart, OpenedAsAPictureItShowsBothPanelsTheAxisLabelAndLegendsApart) {
  ResultsFile file;
  file.info.context.renderer = "llvmpipe";
  file.info.context.width = 800;
  file.info.context.height = 600;
  for (const char *scenario : {"start", "flight"})
    for (const auto &[method, ms] :
         std::vector<std::pair<const char *, double>>{{"2", 6.0}, {"3", 5.5}, {"vbo", 5.0}, {"0", 0.6}})
      file.results.push_back(Case(scenario, method, ms));
  FillRatios(file.results, 4.0);
  file.comparison = {Row("start", "2", 1.20, Verdict::Slower), Row("start", "3", 1.00, Verdict::Same),
                     Row("start", "vbo", 1.02, Verdict::Inconclusive, false),
                     Row("flight", "2", 0.85, Verdict::Faster),
                     Row("flight", "3", 1.01, Verdict::Inconclusive)};

  const fs::path directory = fs::temp_directory_path() / ("korvale-bench-chart-" + std::to_string(getpid()));
  fs::create_directories(directory);
  const std::string svg = SvgText(file);
  std::ofstream((directory / "chart.svg").string()) << svg;
  const std::string command = "rsvg-convert -o '" + (directory / "chart.png").string() + "' '" +
                              (directory / "chart.svg").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0)
      << "rsvg-convert could not draw the chart (tools/bootstrap installs it)";
  Picture picture;
  ASSERT_TRUE(ReadPng((directory / "chart.png").string(), picture));
  fs::remove_all(directory);

  // The picture is the chart's size.
  std::smatch size;
  ASSERT_TRUE(std::regex_search(svg, size, std::regex("width=\"(\\d+)\" height=\"(\\d+)\"")));
  EXPECT_EQ(picture.width, std::stoi(size[1]));
  EXPECT_EQ(picture.height, std::stoi(size[2]));

  // Two panels, one above the other: the methods' colours (mode 2, mode 3, vbo, the floor, in
  // their order) in the upper half, the verdicts' in the lower one.
  const int middle = picture.height / 2;
  for (unsigned colour : {0x4e79a7u, 0xf28e2bu, 0x59a14fu, 0xb07aa1u})
    EXPECT_GT(picture.Count(0, 0, picture.width, middle, colour), 100) << std::hex << colour;
  for (unsigned colour : {0xd62728u, 0x2ca02cu, 0x7f7f7fu, 0xffbb78u, 0xc7c7c7u})
    EXPECT_GT(picture.Count(0, middle, picture.width, picture.height, colour), 100) << std::hex << colour;
  EXPECT_LT(picture.Count(0, 0, picture.width, middle, 0xd62728u), 10); // No verdict above.

  // The time axis's label, turned along it left of the tick labels: text where nothing else is.
  EXPECT_NE(svg.find(">milliseconds per frame</text>"), std::string::npos);
  EXPECT_GT(picture.Dark(8, 60, 26, middle - 40), 100);

  // Every legend swatch has white just left of it: the entry before it ended in time.
  const std::regex swatch("<rect x=\"([0-9.]+)\" y=\"([0-9.]+)\" width=\"10\" height=\"10\"");
  int swatches = 0;
  for (std::sregex_iterator it(svg.begin(), svg.end(), swatch), end; it != end; ++it) {
    const int x = static_cast<int>(std::stod((*it)[1])), y = static_cast<int>(std::stod((*it)[2]));
    ++swatches;
    if (x < 70)
      continue; // The first of its line.
    EXPECT_EQ(picture.Dark(x - 6, y, x - 1, y + 10), 0)
        << "the legend entry before x " << x << ", y " << y << " runs into it";
  }
  EXPECT_EQ(swatches, 4 + 5); // The methods, then the verdicts.
}

} // namespace
