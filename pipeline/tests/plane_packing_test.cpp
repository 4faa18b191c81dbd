// Packed planes: every pixel in its bits, `first` and `trailing` exact at
// byte edges, NULL data for planes without ink, and no byte left over from
// an earlier line, whatever OutputProduceTwo did to it.
#include <gtest/gtest.h>

#include "pipeline_test_support.h"

namespace inkband::pipeline::test {
namespace {

struct PackedDepth {
  const char *name;
  int bits;
  int maxValue;
  bool threeLevel;
};

const PackedDepth kPackedDepths[] = {
    {"1bit", 1, 1, false}, {"2bit", 2, 3, false}, {"three_level", 2, 2, true}, {"4bit", 4, 15, false}};

constexpr int32_t kWidth = 45;  // the last byte holds a partial group at every depth

// Level of pixel x in a packed row: the first pixel in the high bits.
int PixelOf(const uint8_t *bytes, int bits, int32_t x) {
  const int perByte = 8 / bits;
  return (bytes[x / perByte] >> (8 - bits * (x % perByte + 1))) & ((1 << bits) - 1);
}

class PlanePackingTest : public testing::TestWithParam<PackedDepth> {
 protected:
  void SetUp() override {
    format_ = OnePlaneFormat(GetParam().bits, GetParam().maxValue, GetParam().threeLevel);
    Create(Settings(&format_, kWidth, INKBAND_COLOR_GRAY, INKBAND_DITHER_ORDERED), &pipeline_);
  }
  // A row of paper with full black at `inked` pixels, converted.
  RasterPlane Convert(std::initializer_list<int32_t> inked) {
    std::vector<uint8_t> row(kWidth, 255);
    for (int32_t x : inked) row[x] = 0;
    RasterLine line;
    EXPECT_EQ(inkband_pipeline_convert_line(pipeline_, row.data(), 7, &line), INKBAND_PIPELINE_OK);
    EXPECT_EQ(line.lineNumber, 7);
    for (int plane = 1; plane < OUTPUT_MAX_INPUT_PLANES; ++plane) EXPECT_EQ(line.planes[plane].data, nullptr);
    return line.planes[0];
  }
  // Every pixel of the packed row: max at `inked`, 0 elsewhere.
  void ExpectPixels(const RasterPlane &plane, std::initializer_list<int32_t> inked) {
    ASSERT_NE(plane.data, nullptr);
    for (int32_t x = 0; x < kWidth; ++x) {
      const bool ink = std::find(inked.begin(), inked.end(), x) != inked.end();
      EXPECT_EQ(PixelOf(plane.data, GetParam().bits, x), ink ? GetParam().maxValue : 0) << "pixel " << x;
    }
  }

  InkbandPageFormat format_;
  PipelineHandle pipeline_;
};

TEST_P(PlanePackingTest, FirstAndTrailingAtByteEdges) {
  const int perByte = 8 / GetParam().bits;
  for (int32_t x : {0, 1, perByte - 1, perByte, 7, 8, 15, 16, kWidth - 2, kWidth - 1}) {
    const RasterPlane plane = Convert({x});
    EXPECT_EQ(plane.width, kWidth);
    EXPECT_EQ(plane.first, x);
    EXPECT_EQ(plane.trailing, kWidth - 1 - x);
    ExpectPixels(plane, {x});
  }
  const RasterPlane both = Convert({perByte - 1, kWidth - perByte});
  EXPECT_EQ(both.first, perByte - 1);
  EXPECT_EQ(both.trailing, perByte - 1);
  ExpectPixels(both, {perByte - 1, kWidth - perByte});
}

TEST_P(PlanePackingTest, BlankPlanesHaveNoData) {
  const RasterPlane white = Convert({});
  EXPECT_EQ(white.data, nullptr);
  EXPECT_EQ(white.first, kWidth);
  EXPECT_EQ(white.width, kWidth);
  RasterLine line;
  EXPECT_EQ(inkband_pipeline_blank_line(pipeline_, 9, &line), INKBAND_PIPELINE_OK);
  EXPECT_EQ(line.lineNumber, 9);
  EXPECT_EQ(line.planes[0].data, nullptr);
  EXPECT_EQ(line.planes[0].first, kWidth);
  EXPECT_EQ(line.planes[0].width, kWidth);
}

// The library packs three-level planes in place, rewriting the bytes it was
// given (through the one holding the last ink): they must not show through
// in the next line.
TEST_P(PlanePackingTest, RewrittenBytesDoNotShowThrough) {
  auto scribble = [&](const RasterPlane &plane) {
    const int32_t lastByte = (kWidth - 1 - plane.trailing) * GetParam().bits / 8;
    std::fill(plane.data, plane.data + lastByte + 1, 0xFF);
  };
  const RasterPlane wide = Convert({0, 9, 30, kWidth - 1});
  scribble(wide);
  const RasterPlane narrow = Convert({20});
  ExpectPixels(narrow, {20});
  scribble(narrow);
  ExpectPixels(Convert({kWidth - 1}), {kWidth - 1});
}

INSTANTIATE_TEST_SUITE_P(EveryDepth, PlanePackingTest, testing::ValuesIn(kPackedDepths),
                         [](const testing::TestParamInfo<PackedDepth> &param) { return param.param.name; });

}  // namespace
}  // namespace inkband::pipeline::test
