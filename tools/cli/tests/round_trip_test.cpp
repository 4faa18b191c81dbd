// Round trips through the library: every page the tool prints decodes back
// to exactly the levels it quantized, for every ink set and override rule,
// both halftonings and pages of different widths in one job. Also the pieces
// the round trip cannot see: bit order of the packed rows, base-3 unpacking,
// the separation's ink split and the quantizers' mean levels.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "decoder/stream_decoder.h"
#include "format/ink_selection.h"
#include "lines/eight_plane_split.h"
#include "page_driver.h"
#include "pixel_packing.h"
#include "print_setup.h"
#include "quantize.h"
#include "separation.h"

namespace inkband::cli {

// Readable parameters in test listings.
void PrintTo(Dither dither, std::ostream *out) {
  *out << (dither == Dither::kOrdered ? "ordered" : "diffusion");
}

namespace {

using Levels = std::vector<std::vector<std::vector<uint8_t>>>;  // [plane][line][pixel]

uint8_t Hash(int x, int y, int c) {
  uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
               static_cast<uint32_t>(c) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return static_cast<uint8_t>(h >> 24);
}

// A test page: ramps and noise on every channel in lines 0 to 19, nothing in
// lines 20 to 52 (band skips at 16 lines a band), single pixels at both ends
// of the line below, then noise again. An odd width puts the line's end
// inside a byte at every depth and inside a group of five.
Image TestPage(ColorModel model, int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  image.model = model;
  const int channels = Channels(model);
  const uint8_t paper = model == ColorModel::kCmyk ? 0 : 255;
  image.samples.assign(static_cast<size_t>(width) * height * channels, paper);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t *pixel = &image.samples[(static_cast<size_t>(y) * width + x) * channels];
      for (int c = 0; c < channels; ++c) {
        if (y >= 20 && y <= 52) continue;
        if (y == 53) {
          if (x == 0 || x == width - 1) pixel[c] = static_cast<uint8_t>(255 - paper);
          continue;
        }
        const int ramp = (x * 255 / (width - 1) + c * 64) % 256;
        pixel[c] = static_cast<uint8_t>((y % 3 == 0) ? ramp : Hash(x, y, c));
      }
    }
  }
  return image;
}

struct Case {
  const char *name;
  PrintOptions options;
  int inkSet;
};

// The table and every override rule: single-plane, k-plane, reduced-level.
const Case kCases[] = {
    {"OnePlaneRule", {10, 0, 600, 1, 0, 0}, 1},
    {"Quality15Mono", {15, 0, 600, 0, 0, 0}, 3},
    {"Quality10ThreeLevel", {10, 0, 600, 0, 0, 0}, 3},
    {"Quality5FourBit", {5, 0, 600, 0, 0, 0}, 3},
    {"ReducedLevelRule", {5, 0, 600, 0, 0, 2}, 3},
    {"KPlaneRule", {10, 0, 600, 0, 1, 0}, 4},
    {"KPlaneRuleMedia56", {5, 56, 600, 0, 1, 0}, 4},
    {"LightBlackTable", {10, 15, 600, 0, 0, 0}, 4},
    {"BothBlacks", {10, 7, 600, 0, 0, 0}, 5},
    {"EightPlanes", {0, 51, 600, 0, 0, 0}, 7},
    {"EightPlanesOneLineBands", {0, 51, 360, 0, 0, 0}, 7},
};

void PrintTo(const Case &testCase, std::ostream *out) { *out << testCase.name; }

struct RoundTrip : testing::TestWithParam<std::tuple<Case, Dither>> {};

// The stream row of output plane `plane`, as levels at its depth: exactly
// `width` pixels, and every pixel the row's bytes hold past them must be 0.
std::vector<uint8_t> DecodedLevels(const tools::DecodedPlane *plane, const PlaneFormat &format, int64_t line,
                                   int width) {
  std::vector<uint8_t> levels(width);
  if (plane == nullptr) return levels;
  const std::span<const uint8_t> bytes = tools::FindRow(*plane, line);
  const int perByte = format.ternary ? kTernaryPixelsPerByte : 8 / format.bits;
  std::vector<uint8_t> all(std::max<size_t>(width, bytes.size() * perByte));
  UnpackRow(bytes, format.bits, format.ternary, all);
  for (size_t x = width; x < all.size(); ++x) EXPECT_EQ(all[x], 0) << "pixel " << x << " past the line's end";
  std::copy_n(all.begin(), width, levels.begin());
  return levels;
}

TEST_P(RoundTrip, DecodedPlanesAreTheQuantizedPlanes) {
  const auto &[testCase, dither] = GetParam();
  PrintSetup setup;
  ASSERT_TRUE(ResolvePrintSetup(testCase.options, &setup));
  ASSERT_EQ(setup.inkSet, testCase.inkSet);

  // Two pages: CMYK, then a narrower RGB page in the same job.
  const std::vector<Image> pages = {TestPage(ColorModel::kCmyk, 203, 70), TestPage(ColorModel::kRgb, 97, 40)};
  std::vector<Levels> quantized;
  const LineObserver observer = [&](int line, const std::vector<std::vector<uint8_t>> &levels) {
    if (line == 0) quantized.emplace_back(levels.size());
    for (size_t plane = 0; plane < levels.size(); ++plane) quantized.back()[plane].push_back(levels[plane]);
  };
  std::vector<uint8_t> stream;
  std::string error;
  ASSERT_TRUE(PrintImages(pages, testCase.options, dither, &stream, &error, observer)) << error;

  const tools::DecodeResult result = tools::DecodeStream(stream);
  ASSERT_TRUE(result.ok()) << tools::FaultName(result.fault.kind) << " at " << result.fault.offset << ": "
                           << result.fault.message;
  ASSERT_EQ(result.pages.size(), pages.size());
  ASSERT_EQ(quantized.size(), pages.size());

  for (size_t p = 0; p < pages.size(); ++p) {
    const tools::DecodedPage &page = result.pages[p];
    const Image &image = pages[p];
    EXPECT_EQ(page.bandHeight, testCase.options.resolution == 600 ? 16 : 1);
    if (testCase.inkSet != kInkSetK) {
      EXPECT_EQ(page.inkSet, testCase.inkSet);
    }
    if (p == 0) {
      EXPECT_GT(page.bandsSkipped, 0) << "the blank stretch is skipped";
    }
    for (const tools::DecodedPlane &plane : page.planes) {
      EXPECT_GE(FindOutputPlane(setup, plane.letter), 0) << "unexpected plane " << int{plane.letter};
      if (!plane.rows.empty()) {
        EXPECT_LT(plane.rows.back().line, image.height);
      }
    }

    for (int j = 0; j < setup.outputPlanes; ++j) {
      const PlaneFormat &format = setup.output[j];
      const tools::DecodedPlane *plane = tools::FindPlane(page, format.letter);
      for (int y = 0; y < image.height; ++y) {
        std::vector<uint8_t> expected;
        if (setup.inkSet == kInkSetEightPlane) {
          // Output plane j is its input plane's levels through the split.
          const SplitRow &split = kSplitTable[j];
          for (const uint8_t v : quantized[p][split.inputPlane][y]) {
            expected.push_back(v <= split.maxValue ? split.map[v] : 0);
          }
        } else {
          expected = quantized[p][j][y];
        }
        ASSERT_EQ(DecodedLevels(plane, format, y, image.width), expected)
            << "page " << p + 1 << ", plane " << PlaneName(format) << ", line " << y;
      }
    }
  }
}

std::string CaseName(const testing::TestParamInfo<RoundTrip::ParamType> &param) {
  return std::string(std::get<0>(param.param).name) +
         (std::get<1>(param.param) == Dither::kOrdered ? "Ordered" : "Diffusion");
}

INSTANTIATE_TEST_SUITE_P(InkSets, RoundTrip,
                         testing::Combine(testing::ValuesIn(kCases),
                                          testing::Values(Dither::kDiffusion, Dither::kOrdered)),
                         CaseName);

// The round trip packs and unpacks with the tool's own code, so the bit
// order is pinned here against the printer's layout: first pixel in the
// most significant bits; three-level bytes are base-3 numbers, first pixel
// the most significant digit.
TEST(PixelPacking, FirstPixelIsMostSignificant) {
  struct Packing {
    int bits;
    std::vector<uint8_t> levels;
    std::vector<uint8_t> bytes;
  };
  const Packing cases[] = {
      {1, {1, 0, 1, 1, 0, 0, 0, 1, 1}, {0xB1, 0x80}},
      {2, {3, 2, 1, 0, 1}, {0xE4, 0x40}},
      {4, {0xA, 0x5, 0xF}, {0xA5, 0xF0}},
  };
  for (const Packing &c : cases) {
    std::vector<uint8_t> bytes;
    PackLevels(c.levels, c.bits, &bytes);
    EXPECT_EQ(bytes, c.bytes) << c.bits << " bits";
    std::vector<uint8_t> levels(c.levels.size());
    UnpackRow(bytes, c.bits, false, levels);
    EXPECT_EQ(levels, c.levels) << c.bits << " bits";
  }

  const std::vector<uint8_t> ternary = {135, 189, 242, 0, 250};
  std::vector<uint8_t> levels(26, 9);
  UnpackRow(ternary, 2, true, levels);
  const std::vector<uint8_t> expected = {
      1, 2, 0, 0, 0, 2, 1, 0, 0, 0, 2, 2, 2,
      2, 2, 0, 0, 0, 0, 0, 2, 0, 0, 2, 1, 0};  // 250: digits 3 0 0 2 1, the 3 kept at 2
  EXPECT_EQ(levels, expected);
}

// Ink amounts of single pixels: gray goes to the black inks alone; light
// inks take the light tones and together with their dark ink print the
// channel's density; a light black alone hands its dark tones to C M Y.
TEST(Separation, InkAmountsOfPixels) {
  struct Pixel {
    const char *what;
    PrintOptions options;
    ColorModel model;
    std::array<uint8_t, 4> sample;
    std::vector<float> amounts;  // per input plane
  };
  constexpr float kThird = kLightInkDensity;
  const Pixel cases[] = {
      {"gray on C M Y K", {10, 0, 600, 0, 0, 0}, ColorModel::kGray, {51}, {0, 0, 0, 0.8f}},
      {"neutral RGB: black alone", {10, 0, 600, 0, 0, 0}, ColorModel::kRgb, {102, 102, 102}, {0, 0, 0, 0.6f}},
      {"RGB red: under-colour removal",
       {10, 0, 600, 0, 0, 0},
       ColorModel::kRgb,
       {255, 51, 102},
       {0, 0.8f, 0.6f, 0}},
      {"CMYK as given", {5, 0, 600, 0, 0, 0}, ColorModel::kCmyk, {255, 0, 51, 102}, {1, 0, 0.2f, 0.4f}},
      {"CMYK on the K set: luma", {10, 0, 600, 1, 0, 0}, ColorModel::kCmyk, {0, 0, 0, 153}, {0.6f}},
      {"light black tone on K k",
       {10, 7, 600, 0, 0, 0},
       ColorModel::kGray,
       {204},
       {0, 0, 0, 0, 0.2f / kThird}},
      {"dark black on K k", {10, 7, 600, 0, 0, 0}, ColorModel::kGray, {51}, {0, 0, 0, 0.7f, 0.3f}},
      {"light black alone, light tone", {10, 0, 600, 0, 1, 0}, ColorModel::kGray, {230}, {0, 0, 0, 0.3f}},
      {"light black alone, dark tone", {10, 0, 600, 0, 1, 0}, ColorModel::kGray, {0}, {1, 1, 1, 1}},
  };
  for (const Pixel &c : cases) {
    PrintSetup setup;
    ASSERT_TRUE(ResolvePrintSetup(c.options, &setup)) << c.what;
    const Separation separation = MakeSeparation(setup);
    ASSERT_EQ(separation.planes, static_cast<int>(c.amounts.size())) << c.what;
    std::array<float, kMaxPlanes> amounts = {};
    SeparatePixel(separation, c.model, c.sample.data(), amounts.data());
    for (size_t plane = 0; plane < c.amounts.size(); ++plane) {
      EXPECT_NEAR(amounts[plane], c.amounts[plane], 0.01f) << c.what << ", plane " << plane;
    }
  }
}

// Both halftonings keep a flat tint's mean level and stay within the levels.
TEST(Quantize, FlatTintKeepsItsMeanLevel) {
  constexpr int kWidth = 128;
  constexpr int kHeight = 64;
  for (const Dither dither : {Dither::kDiffusion, Dither::kOrdered}) {
    for (const int maxLevel : {1, 2, 3, 4, 7, 9, 15}) {
      for (const float tint : {0.05f, 0.3f, 0.77f}) {
        PlaneQuantizer quantizer = MakeQuantizer(maxLevel, dither, kWidth);
        const std::vector<float> amounts(kWidth, tint);
        std::vector<uint8_t> levels(kWidth);
        double sum = 0;
        for (int y = 0; y < kHeight; ++y) {
          QuantizeRow(&quantizer, y, amounts, levels);
          for (const uint8_t level : levels) ASSERT_LE(level, maxLevel);
          sum += std::accumulate(levels.begin(), levels.end(), 0.0);
        }
        const double mean = sum / (kWidth * kHeight) / maxLevel;
        EXPECT_NEAR(mean, tint, 0.01) << "max level " << maxLevel << ", tint " << tint
                                      << (dither == Dither::kOrdered ? ", ordered" : ", diffusion");
      }
    }
  }
}

// Error diffusion carries no ink into blank paper below a tint.
TEST(Quantize, BlankStaysBlankAfterATint) {
  PlaneQuantizer quantizer = MakeQuantizer(2, Dither::kDiffusion, 64);
  std::vector<uint8_t> levels(64);
  for (int y = 0; y < 8; ++y) QuantizeRow(&quantizer, y, std::vector<float>(64, 0.45f), levels);
  QuantizeRow(&quantizer, 8, std::vector<float>(64, 0.0f), levels);
  EXPECT_EQ(levels, std::vector<uint8_t>(64, 0));
}

}  // namespace
}  // namespace inkband::cli
