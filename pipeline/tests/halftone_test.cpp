// Halftoning over every dither and plane depth: flat patches print their
// tone, ramps grow, paper stays white and full ink stays full, and the same
// page gives the same levels every time.
#include <gtest/gtest.h>

#include <numeric>

#include "pipeline_test_support.h"

namespace inkband::pipeline::test {
namespace {

struct Depth {
  const char *name;
  int bits;
  int maxValue;
  bool threeLevel;
};

// Every depth a plane can have: 1 bit, 2 bits, three levels, 4 bits, and the
// eight-plane set's inputs 0 .. 9, 0 .. 7 and 0 .. 4.
const Depth kDepths[] = {
    {"1bit", 1, 1, false},    {"2bit", 2, 3, false},    {"three_level", 2, 2, true}, {"4bit", 4, 15, false},
    {"values9", 4, 9, false}, {"values7", 4, 7, false}, {"values4", 4, 4, false},
};

struct Halftone {
  Depth depth;
  int16_t dither;
};

std::vector<Halftone> EveryHalftone() {
  std::vector<Halftone> all;
  for (const Depth &depth : kDepths) {
    for (int16_t dither : {INKBAND_DITHER_DIFFUSION, INKBAND_DITHER_ORDERED}) all.push_back({depth, dither});
  }
  return all;
}

std::string Name(const testing::TestParamInfo<Halftone> &info) {
  return std::string(info.param.depth.name) +
         (info.param.dither == INKBAND_DITHER_DIFFUSION ? "_diffusion" : "_ordered");
}

class HalftoneTest : public testing::TestWithParam<Halftone> {
 protected:
  void SetUp() override {
    const Depth &d = GetParam().depth;
    format_ = OnePlaneFormat(d.bits, d.maxValue, d.threeLevel);
  }
  // A gray pipeline of `width` pixels (gray 255 is paper, 0 full black).
  void Make(int32_t width) {
    width_ = width;
    Create(Settings(&format_, width, INKBAND_COLOR_GRAY, GetParam().dither), &pipeline_);
  }
  // Converts one gray row and returns its levels.
  std::vector<uint8_t> Convert(const std::vector<uint8_t> &row, int32_t y) {
    return Convert(pipeline_, row, y);
  }
  std::vector<uint8_t> Convert(InkbandPipeline *pipeline, const std::vector<uint8_t> &row, int32_t y) {
    RasterLine line;
    EXPECT_EQ(inkband_pipeline_convert_line(pipeline, row.data(), y, &line), INKBAND_PIPELINE_OK);
    return Levels(pipeline, 0, width_);
  }
  int MaxValue() const { return GetParam().depth.maxValue; }

  InkbandPageFormat format_;
  PipelineHandle pipeline_;
  int32_t width_ = 0;
};

// Mean printed density (mean level / highest level) of a flat patch is
// within 1% of full density of its tone, from the faintest tone to the
// darkest short of full.
TEST_P(HalftoneTest, FlatPatchPrintsItsTone) {
  constexpr int32_t kSize = 256;  // a multiple of the threshold array
  Make(kSize);
  for (int tone : {1, 8, 40, 85, 127, 128, 170, 213, 247, 254}) {
    ASSERT_EQ(inkband_pipeline_start_page(pipeline_), INKBAND_PIPELINE_OK);
    const std::vector<uint8_t> row(kSize, static_cast<uint8_t>(255 - tone));
    int64_t sum = 0;
    for (int32_t y = 0; y < kSize; ++y) {
      const std::vector<uint8_t> levels = Convert(row, y);
      for (uint8_t level : levels) ASSERT_LE(level, MaxValue());
      sum += std::accumulate(levels.begin(), levels.end(), int64_t{0});
    }
    const double density = static_cast<double>(sum) / (double{kSize} * kSize * MaxValue());
    EXPECT_NEAR(density, tone / 255.0, 0.01) << "tone " << tone;
  }
}

// A ramp from paper to full ink across the row: the density of each
// 16-pixel column block grows with the tone and stays near it.
TEST_P(HalftoneTest, RampGrowsWithTone) {
  constexpr int32_t kWidth = 256, kRows = 128, kBlock = 16;
  Make(kWidth);
  std::vector<uint8_t> row(kWidth);
  for (int32_t x = 0; x < kWidth; ++x) row[x] = static_cast<uint8_t>(255 - x);
  std::vector<int64_t> columns(kWidth, 0);
  for (int32_t y = 0; y < kRows; ++y) {
    const std::vector<uint8_t> levels = Convert(row, y);
    for (int32_t x = 0; x < kWidth; ++x) columns[x] += levels[x];
  }
  EXPECT_EQ(columns[0], 0);                            // paper
  EXPECT_EQ(columns[kWidth - 1], kRows * MaxValue());  // full ink
  double previous = -1;
  for (int32_t block = 0; block < kWidth / kBlock; ++block) {
    const int64_t sum =
        std::accumulate(columns.begin() + block * kBlock, columns.begin() + (block + 1) * kBlock, int64_t{0});
    const double density = static_cast<double>(sum) / (double{kBlock} * kRows * MaxValue());
    const double tone = (block * kBlock + (kBlock - 1) / 2.0) / 255.0;
    EXPECT_NEAR(density, tone, 0.03) << "block " << block;
    EXPECT_GT(density, previous) << "block " << block;
    previous = density;
  }
}

// Paper beside a tint prints nothing, full ink beside it prints full, and a
// white row after inked rows carries no error into the rows after it.
TEST_P(HalftoneTest, WhiteStaysWhiteAndFullStaysFull) {
  constexpr int32_t kWidth = 96;
  Make(kWidth);
  std::vector<uint8_t> row(kWidth, 255);
  for (int32_t x = 24; x < 48; ++x) row[x] = 128;  // a mid tint
  for (int32_t x = 48; x < 72; ++x) row[x] = 0;    // full ink
  for (int32_t y = 0; y < 40; ++y) {
    const std::vector<uint8_t> levels = Convert(row, y);
    for (int32_t x = 0; x < kWidth; ++x) {
      const int expected = x < 24 || x >= 72 ? 0 : x >= 48 ? MaxValue() : -1;  // -1: the tint
      if (expected >= 0) {
        ASSERT_EQ(levels[x], expected) << "x " << x << " y " << y;
      }
    }
  }
  // White rows (one converted, the rest blank), then a faint tint that no
  // earlier error may darken: page row 48 prints as a fresh page's row 0
  // (the serpentine and the threshold array both repeat every 16 rows).
  RasterLine line;
  const std::vector<uint8_t> white(kWidth, 255);
  EXPECT_EQ(inkband_pipeline_convert_line(pipeline_, white.data(), 40, &line), INKBAND_PIPELINE_OK);
  EXPECT_EQ(line.planes[0].data, nullptr);
  EXPECT_EQ(Levels(pipeline_, 0, kWidth), std::vector<uint8_t>(kWidth, 0));
  for (int32_t y = 41; y < 48; ++y)
    EXPECT_EQ(inkband_pipeline_blank_line(pipeline_, y, &line), INKBAND_PIPELINE_OK);
  const std::vector<uint8_t> faint(kWidth, 250);
  const std::vector<uint8_t> afterWhite = Convert(faint, 48);
  ASSERT_EQ(inkband_pipeline_start_page(pipeline_), INKBAND_PIPELINE_OK);
  EXPECT_EQ(Convert(faint, 0), afterWhite);
}

// A tint prints the same levels whether paper or full ink lies beside it:
// full ink passes no error on, and the threshold array stays anchored to
// the pixel position, not to where the row's ink begins.
TEST_P(HalftoneTest, FullInkBesideTintChangesNothing) {
  constexpr int32_t kWidth = 160, kRows = 32;
  std::vector<uint8_t> alone(kWidth, 255), beside(kWidth, 255);
  for (int32_t x = 72; x < 136; ++x) alone[x] = beside[x] = 150;
  for (int32_t x = 36; x < 72; ++x) beside[x] = 0;  // full ink; the row's ink now starts at pixel 36
  auto tint = [&](const std::vector<uint8_t> &row) {
    std::vector<uint8_t> levels;
    EXPECT_EQ(inkband_pipeline_start_page(pipeline_), INKBAND_PIPELINE_OK);
    for (int32_t y = 0; y < kRows; ++y) {
      const std::vector<uint8_t> all = Convert(row, y);
      levels.insert(levels.end(), all.begin() + 72, all.begin() + 136);
    }
    return levels;
  };
  Make(kWidth);
  EXPECT_EQ(tint(beside), tint(alone));
}

// The same rows give the same levels: in a second pipeline, and in the same
// pipeline once start_page has reset it.
TEST_P(HalftoneTest, SameInputSameLevels) {
  constexpr int32_t kWidth = 77, kRows = 33;  // neither a multiple of 8 nor of 16
  std::vector<std::vector<uint8_t>> rows;
  for (int32_t y = 0; y < kRows; ++y) {
    std::vector<uint8_t> row(kWidth);
    for (int32_t x = 0; x < kWidth; ++x) row[x] = static_cast<uint8_t>((x * 37 + y * 11) % 256);
    rows.push_back(row);
  }
  auto page = [&](InkbandPipeline *pipeline) {
    std::vector<uint8_t> all;
    EXPECT_EQ(inkband_pipeline_start_page(pipeline), INKBAND_PIPELINE_OK);
    for (int32_t y = 0; y < kRows; ++y) {
      const std::vector<uint8_t> levels = Convert(pipeline, rows[y], y);
      all.insert(all.end(), levels.begin(), levels.end());
    }
    return all;
  };
  Make(kWidth);
  const std::vector<uint8_t> first = page(pipeline_);
  EXPECT_EQ(page(pipeline_), first);
  PipelineHandle other;
  Create(Settings(&format_, kWidth, INKBAND_COLOR_GRAY, GetParam().dither), &other);
  EXPECT_EQ(page(other), first);
  EXPECT_NE(std::accumulate(first.begin(), first.end(), 0), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryDepth, HalftoneTest, testing::ValuesIn(EveryHalftone()), Name);

}  // namespace
}  // namespace inkband::pipeline::test
