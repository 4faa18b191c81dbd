// Round trips through the pipeline and the library: every page the tool
// prints decodes back to exactly the levels the pipeline halftoned, for
// every ink set and override rule, both halftonings, gray, RGB and CMYK rows
// of 8 and 16 bits, and pages of different widths in one job. Also what the
// round trip cannot see: the bit order of the packed rows, base-3 unpacking.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "decoder/stream_decoder.h"
#include "inkband_pipeline.h"
#include "lines/eight_plane_split.h"
#include "page_driver.h"
#include "pixel_packing.h"
#include "print_setup.h"
#include "row_printing.h"
#include "setup/ink_selection.h"

namespace inkband::cli {

namespace {

enum class Dither : int { kDiffusion = INKBAND_DITHER_DIFFUSION, kOrdered = INKBAND_DITHER_ORDERED };

void PrintTo(Dither dither, std::ostream *out) {
  *out << (dither == Dither::kOrdered ? "ordered" : "diffusion");
}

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
// inside a byte at every depth and inside a group of five. 16-bit pages
// spread each 8-bit value over the whole range.
MemoryImage TestPage(int channels, int bits, int width, int height) {
  MemoryImage image;
  image.format = {width, height, channels, bits};
  const int cmyk = channels == 4;
  const size_t samples = static_cast<size_t>(width) * height * channels;
  std::vector<uint8_t> values(samples, cmyk ? 0 : 255);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t *pixel = &values[(static_cast<size_t>(y) * width + x) * channels];
      for (int c = 0; c < channels; ++c) {
        if (y >= 20 && y <= 52) continue;
        if (y == 53) {
          if (x == 0 || x == width - 1) pixel[c] = static_cast<uint8_t>(cmyk ? 255 : 0);
          continue;
        }
        const int ramp = (x * 255 / (width - 1) + c * 64) % 256;
        pixel[c] = static_cast<uint8_t>((y % 3 == 0) ? ramp : Hash(x, y, c));
      }
    }
  }
  if (bits == 8) {
    image.samples = std::move(values);
    return image;
  }
  image.samples.resize(samples * 2);
  for (size_t i = 0; i < samples; ++i) {
    const uint16_t wide =
        static_cast<uint16_t>(values[i] * 257 + (values[i] % 2 == 1 ? -5 : 3) * (values[i] % 255 != 0));
    std::memcpy(&image.samples[i * 2], &wide, 2);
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

  // Four pages in one job: CMYK, a narrower RGB page, 16-bit gray and
  // 16-bit CMYK.
  const std::vector<MemoryImage> pages = {TestPage(4, 8, 203, 70), TestPage(3, 8, 97, 40),
                                          TestPage(1, 16, 150, 60), TestPage(4, 16, 61, 56)};
  std::vector<Levels> quantized;
  std::vector<uint8_t> stream;
  std::string error;
  // The pipeline's halftoned levels of every line, read once the library
  // took the line: quantized[page][plane][line].
  const InkbandPageFormat pageFormat = [&] {
    const PrintParams params = MakePrintParams(testCase.options, 0);
    return inkband_select_format(&params);
  }();
  const LineObserver observer = [&](int32_t line, const InkbandPipeline *pipeline) {
    if (line == 0) quantized.emplace_back(pageFormat.inputPlanes);
    for (int plane = 0; plane < pageFormat.inputPlanes; ++plane) {
      std::vector<uint8_t> row(pages[quantized.size() - 1].format.width);
      EXPECT_EQ(inkband_pipeline_line_levels(pipeline, plane, row.data()), INKBAND_PIPELINE_OK);
      quantized.back()[plane].push_back(std::move(row));
    }
  };
  ASSERT_TRUE(PrintImages(pages, testCase.options, static_cast<int>(dither), &stream, &error, observer))
      << error;

  const tools::DecodeResult result = tools::DecodeStream(stream);
  ASSERT_TRUE(result.ok()) << tools::FaultName(result.fault.kind) << " at " << result.fault.offset << ": "
                           << result.fault.message;
  ASSERT_EQ(result.pages.size(), pages.size());
  ASSERT_EQ(quantized.size(), pages.size());

  for (size_t p = 0; p < pages.size(); ++p) {
    const tools::DecodedPage &page = result.pages[p];
    const RowFormat &image = pages[p].format;
    EXPECT_EQ(page.bandHeight, testCase.options.resolution == 600 ? 16 : 1);
    // A gray page may send black planes alone, which name no ink set.
    if (testCase.inkSet != kInkSetK && image.channels != 1) {
      EXPECT_EQ(page.inkSet, testCase.inkSet) << "page " << p + 1;
    }
    if (p == 0) {
      EXPECT_GT(page.bandsSkipped, 0) << "the blank stretch is skipped";
    }
    bool inked = false;
    for (const auto &plane : quantized[p]) {
      for (const auto &row : plane) inked |= std::ranges::any_of(row, [](uint8_t v) { return v != 0; });
    }
    EXPECT_TRUE(inked) << "page " << p + 1 << " prints";
    for (int plane = 0; plane < setup.inputPlanes; ++plane) {
      for (int y = 20; y <= std::min(52, image.height - 1); ++y) {
        EXPECT_TRUE(std::ranges::all_of(quantized[p][plane][y], [](uint8_t v) { return v == 0; }))
            << "paper white stays blank: page " << p + 1 << ", line " << y;
      }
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

}  // namespace
}  // namespace inkband::cli
