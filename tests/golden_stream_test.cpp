// Golden streams: one page of every ink set the selection gives, entry by
// entry, against the readable fixtures in tests/golden/ (one entry per line).
// INKBAND_UPDATE_GOLDEN=1 rewrites the fixtures from the current library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "test_support.h"

namespace inkband {
namespace {

using test::Driver;
using test::Line;
using test::Params;
using test::Piece;

// Pairs a fixture name with the parameters that Driver::Open and Driver::Page receive for one
// golden page.
struct GoldenPage {
  const char *name;
  Params params;
};

// Each name is both the stem of its .hex fixture and, through the name generator below, the test's
// own name, so names must stay unique and hold only letters, digits and underscores.
const GoldenPage kPages[] = {
    {"inkset1_k", {.quality = 20, .media = 0, .resolution = 300, .lineWidth = 40, .singlePlane = 1}},
    {"inkset3_cmyk_deep", {.quality = 5, .media = 0, .resolution = 300, .lineWidth = 40}},
    {"inkset3_cmyk_three_level", {.quality = 10, .media = 0, .resolution = 600, .lineWidth = 40}},
    {"inkset4_cmyk_light", {.quality = 10, .media = 0, .resolution = 300, .lineWidth = 40, .kPlane = 1}},
    {"inkset5_cmykk", {.quality = 10, .media = 7, .resolution = 300, .lineWidth = 40}},
    {"inkset7_eight_plane", {.quality = 0, .media = 51, .resolution = 300, .lineWidth = 40}},
    {"inkset3_one_line_bands", {.quality = 15, .media = 0, .resolution = 360, .lineWidth = 40}},
};

// Which input planes carry ink on each line: -1 all, -2 only the last.
constexpr std::pair<int, int> kLines[] = {{0, -1}, {1, -1},  {2, -1}, {3, 0},   {5, -1}, {7, 1},  {8, -2},
                                          {9, -2}, {10, -2}, {11, 2}, {24, -1}, {25, 3}, {40, 0}, {63, -2}};

// A line of runs of random levels, half of them blank, at `bits` per pixel.
Piece RunLine(std::mt19937 &random, int width, int bits) {
  int perByte = 8 / bits;
  Piece bytes((width + perByte - 1) / perByte, 0);
  // With bits 2 the levels are 0..2; any other depth uses every level. Half the runs are blank,
  // the rest take a level from 1 to levels - 1.
  int levels = bits == 2 ? 3 : 1 << bits;  // 2-bit pages here are three-level
  for (int x = 0; x < width;) {
    int run = 1 + static_cast<int>(random() % 12);
    int level = random() % 2 ? 0 : 1 + static_cast<int>(random() % (levels - 1));
    for (; run > 0 && x < width; --run, ++x) {
      // Pixel x sits in byte x / perByte, most significant first: at 2 bits, x = 5 goes to byte 1,
      // shifted by 8 - 2 * 2 = 4.
      bytes[x / perByte] |= static_cast<uint8_t>(level << (8 - bits * (x % perByte + 1)));
    }
  }
  return bytes;
}

std::string RunPage(const Params &params) {
  Driver job;
  std::ostringstream text;
  EXPECT_EQ(job.Open(params), 0);
  EXPECT_EQ(job.Page(params), 0);
  const InkbandPageFormat format = test::FormatOf(params);
  const int inputs = format.inputPlanes;
  // The fixed seed and the fixed order of kLines and planes make every draw, and so every stream,
  // repeatable; reordering either changes all later lines.
  std::mt19937 random(1234);
  auto entries = [&](const char *call) {
    text << "# " << call << "\n";
    // Reads the last list in job.outputs, so it must follow the call whose entries it records.
    for (const std::string &entry : test::Hex(job.outputs.back())) text << entry << "\n";
  };
  for (auto [number, planes] : kLines) {
    Line line(number);
    for (int p = 0; p < inputs; ++p) {
      // A plane index that the page lacks (3 on a one-plane page) matches no p and leaves that
      // line blank.
      if (planes == -1 || planes == p || (planes == -2 && p == inputs - 1)) {
        line.Set(p, RunLine(random, params.lineWidth, format.input[p].bits), params.lineWidth);
      }
    }
    EXPECT_EQ(job.Line(line.get()), 0);
    entries(("OutputProduceTwo line " + std::to_string(number)).c_str());
  }
  EXPECT_EQ(job.Flush(), 0);
  entries("OutputFlush");
  return text.str();
}

class GoldenStreamTest : public testing::TestWithParam<GoldenPage> {};

TEST_P(GoldenStreamTest, MatchesFixture) {
  const GoldenPage &page = GetParam();
  std::string path = std::string(INKBAND_GOLDEN_DIR) + "/" + page.name + ".hex";
  std::string actual = RunPage(page.params);
  // The fixture is written before it is read back, so in update mode the comparison checks the
  // file just written.
  if (std::getenv("INKBAND_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path) << actual;
  }
  std::ifstream file(path);
  ASSERT_TRUE(file) << "missing fixture " << path;
  std::stringstream expected;
  expected << file.rdbuf();
  EXPECT_EQ(actual, expected.str());
}

INSTANTIATE_TEST_SUITE_P(InkSets, GoldenStreamTest, testing::ValuesIn(kPages),
                         [](const testing::TestParamInfo<GoldenPage> &param) { return param.param.name; });

}  // namespace
}  // namespace inkband
