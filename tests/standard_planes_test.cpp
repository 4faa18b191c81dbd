// Standard plane preparation: worked lines, three-level packing against base-3
// arithmetic, and malformed ranges that must leave the caller's bytes alone.
#include "lines/standard_planes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

#include "context/line_position.h"

namespace inkband {
namespace {

TEST(TernaryTableTest, WorkedEntries) {
  struct Entry {
    int index;
    int value;
  };
  const Entry entries[] = {
      {0x180, 135},  // 1 2 0 0 0
      {0x240, 189},  // 2 1 0 0 0
      {0x2AA, 242},  // 2 2 2 2 2
      {0x0C0, 0},    // 0 3 0 0 0: level 3 is not printed
      {0x001, 1},    // 0 0 0 0 1
      {0x3FF, 0},    // 3 3 3 3 3
      {0x155, 121},  // 1 1 1 1 1
  };
  for (const Entry &e : entries) EXPECT_EQ(kTernaryTable[e.index], e.value) << e.index;
}

// A zeroed context with `planes` input planes, all without a line yet.
std::unique_ptr<OutputContext> MakeContext(int planes, int16_t linesPerBand) {
  auto context = std::make_unique<OutputContext>();
  context->inputPlaneCount = static_cast<int16_t>(planes);
  context->planeCount = static_cast<int16_t>(planes);
  context->linesPerBand = linesPerBand;
  for (int i = 0; i < kMaxPlanes; ++i) context->planes[i].newLine = kInitialLine;
  return context;
}

struct PlaneCase {
  const char *name;
  int16_t shift;
  int16_t ternary;
  std::vector<uint8_t> bytes;  // exactly the bytes the caller must provide
  bool nullData;
  int16_t width;
  int16_t first;
  int16_t trailing;
  int32_t lineNumber;
  int16_t linesPerBand;
  std::vector<uint8_t> after;  // the caller's bytes after the call
  int16_t extentWidth;
  int16_t extentFirst;
  int16_t extentTrailing;
  int32_t left;
  int32_t right;
  int16_t blank;
  int16_t row;
  int32_t band;
};

// Columns: name; shift, three-level flag, caller's bytes, null data; width,
// first, trailing; line number, linesPerBand; caller's bytes after; extent
// width, first, trailing; left, right, blank; row, band.
// clang-format off
const PlaneCase kPlaneCases[] = {
    {"null_data_is_blank", 3, 0, {}, true, 64, 0, 0, 37, 8,
     {}, 64, 0, 0, 0, 0, kBlank, 5, 4},
    {"one_bit_line_untouched", 3, 0, {0, 0, 0, 0x18, 0, 0, 0, 0}, false, 64, 8, 0, 37, 16,
     {0, 0, 0, 0x18, 0, 0, 0, 0}, 64, 8, 0, 3, 3, kInked, 5, 2},
    {"one_line_bands", 3, 0, {}, true, 8, 0, 0, 37, 1,
     {}, 8, 0, 0, 0, 0, kBlank, 0, 37},
    {"negative_line_number_truncates", 3, 0, {}, true, 8, 0, 0, -13, 8,
     {}, 8, 0, 0, 0, 0, kBlank, -5, -1},
    {"empty_range_first_equals_width", 3, 0, {0xFF}, false, 8, 8, 0, 0, 8,
     {0xFF}, 8, 8, 0, 0, 0, kBlank, 0, 0},
    // Pixels 1 2 0 0 0 | 2 1 0 and padding.
    {"ternary_packs_two_groups", 2, 1, {0x60, 0x24}, false, 8, 0, 0, 3, 8,
     {135, 189}, 8, 0, 0, 0, 1, kInked, 3, 0},
    {"ternary_level_three_is_blank", 2, 1, {0xC0}, false, 4, 0, 0, 0, 8,
     {0}, 4, 4, 0, 0, 0, kBlank, 0, 0},
    // Bytes 0 .. 4 lie wholly before pixel 20 and are cleared; n = 10 bytes
    // pack to 8, and bytes 8 and 9 keep what they held.
    {"ternary_first_twenty", 2, 1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x55, 0x55, 0x55, 0x55, 0x55}, false,
     40, 20, 0, 0, 8,
     {0, 0, 0, 0, 121, 121, 121, 121, 0x55, 0x55}, 32, 16, 0, 4, 7, kInked, 0, 0},
    {"ternary_five_bytes_pack_to_four", 2, 1, {0xAA, 0xAA, 0xAA, 0xAA, 0xAA}, false, 20, 0, 0, 0, 8,
     {242, 242, 242, 242, 0xAA}, 16, 0, 0, 0, 3, kInked, 0, 0},
    // The last group is 2 2 2 2 and a padding pixel 0: 240.
    {"ternary_six_bytes_pack_to_five", 2, 1, {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}, false, 24, 0, 0, 0, 8,
     {242, 242, 242, 242, 240, 0xAA}, 20, 0, 0, 0, 4, kInked, 0, 0},
    {"ternary_one_byte", 2, 1, {0x40}, false, 4, 0, 0, 0, 8,
     {81}, 4, 0, 0, 0, 0, kInked, 0, 0},
    // width - trailing = 9: three bytes, pixels 0 .. 11 packed; pixel 8 is
    // the fourth of group 1.
    {"ternary_trailing", 2, 1, {0x00, 0x00, 0x80}, false, 12, 0, 3, 0, 8,
     {0, 6, 0}, 12, 4, 0, 1, 1, kInked, 0, 0},
    {"bands_of_zero_lines_count_as_one", 3, 0, {}, true, 8, 0, 0, 9, 0,
     {}, 8, 0, 0, 0, 0, kBlank, 0, 9},
    // Malformed ranges: blank, and not one byte read or written past the one given.
    {"ternary_first_past_width", 2, 1, {0xFF}, false, 8, 40, 0, 0, 8,
     {0xFF}, 8, 40, 0, 0, 0, kBlank, 0, 0},
    {"trailing_past_width", 3, 0, {0xFF}, false, 8, 0, 20, 0, 8,
     {0xFF}, 8, 0, 20, 0, 0, kBlank, 0, 0},
    {"ternary_first_after_last_pixel", 2, 1, {0xFF}, false, 4, 3, 2, 0, 8,
     {0xFF}, 4, 3, 2, 0, 0, kBlank, 0, 0},
    {"ternary_negative_first", 2, 1, {0xFF}, false, 4, -4, 0, 0, 8,
     {0xFF}, 4, -4, 0, 0, 0, kBlank, 0, 0},
    {"ternary_negative_trailing", 2, 1, {0xFF}, false, 4, 0, -40, 0, 8,
     {0xFF}, 4, 0, -40, 0, 0, kBlank, 0, 0},
    {"shift_out_of_range", 5, 0, {0xFF}, false, 8, 0, 0, 0, 8,
     {0xFF}, 8, 0, 0, 0, 0, kBlank, 0, 0},
};
// clang-format on

// Failures name the case rather than dump its bytes.
void PrintTo(const PlaneCase &c, std::ostream *os) { *os << c.name; }

class StandardPlanesTest : public testing::TestWithParam<PlaneCase> {};

TEST_P(StandardPlanesTest, PreparesOnePlane) {
  const PlaneCase &c = GetParam();
  auto context = MakeContext(1, c.linesPerBand);
  context->planes[0].shift = c.shift;
  context->planes[0].ternaryPack = c.ternary;
  context->planes[0].lastLine = {9, 9, 9, 9, 9, 9};
  std::vector<uint8_t> bytes = c.bytes;
  RasterLine line{};
  line.lineNumber = c.lineNumber;
  line.planes[0] = {c.nullData ? nullptr : bytes.data(), c.width, c.first, c.trailing, 0};

  PrepareStandardPlanes(context.get(), &line);

  const LineExtent &extent = context->extent[0];
  EXPECT_EQ(extent.data, line.planes[0].data);
  EXPECT_EQ(extent.width, c.extentWidth);
  EXPECT_EQ(extent.first, c.extentFirst);
  EXPECT_EQ(extent.trailing, c.extentTrailing);
  EXPECT_EQ(bytes, c.after);
  const LineState &state = context->planes[0].newLine;
  EXPECT_EQ(state.left, c.left);
  EXPECT_EQ(state.right, c.right);
  EXPECT_EQ(state.blank, c.blank);
  EXPECT_EQ(state.row, c.row);
  EXPECT_EQ(state.lineNumber, c.lineNumber);
  EXPECT_EQ(state.band, c.band);
  EXPECT_EQ(context->planes[0].lastLine.row, 9);  // lastLine is not touched
}

INSTANTIATE_TEST_SUITE_P(Lines, StandardPlanesTest, testing::ValuesIn(kPlaneCases),
                         [](const testing::TestParamInfo<PlaneCase> &caseInfo) {
                           return caseInfo.param.name;
                         });

TEST(StandardPlanesTest, PlanesAreIndependentAndOnlySubmittedOnesChange) {
  auto context = MakeContext(3, 8);
  context->planes[0].shift = 3;
  context->planes[1].shift = 1;
  context->planes[2].shift = 2;
  context->planes[2].ternaryPack = 1;
  std::vector<uint8_t> oneBitBytes = {0x00, 0x01};
  std::vector<uint8_t> ternaryBytes = {0x60, 0x24};
  RasterLine line{};
  line.lineNumber = 21;
  line.planes[0] = {oneBitBytes.data(), 16, 0, 0, 0};
  line.planes[1] = {nullptr, 16, 0, 0, 0};
  line.planes[2] = {ternaryBytes.data(), 8, 0, 0, 0};
  line.planes[3] = {oneBitBytes.data(), 16, 0, 0, 0};  // beyond inputPlaneCount

  PrepareStandardPlanes(context.get(), &line);

  EXPECT_EQ(context->planes[0].newLine.blank, kInked);
  EXPECT_EQ(context->planes[0].newLine.left, 1);
  EXPECT_EQ(context->planes[1].newLine.blank, kBlank);
  EXPECT_EQ(context->planes[2].newLine.right, 1);
  EXPECT_EQ(ternaryBytes, (std::vector<uint8_t>{135, 189}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(context->planes[i].newLine.row, 5) << i;
    EXPECT_EQ(context->planes[i].newLine.band, 2) << i;
  }
  EXPECT_EQ(context->planes[3].newLine.row, -1);
  EXPECT_EQ(context->extent[3].data, nullptr);
}

// Three-level packing against the plain reading: the 4 * n pixels of bytes
// 0 .. n - 1 (those before first's byte cleared) in groups of five, padded
// with zero pixels, each group the base-3 number of its levels, or 0 if one
// of them is 3. Lines are exactly n bytes long.
TEST(StandardPlanesTest, TernaryPackingMatchesBaseThree) {
  std::mt19937 random(7051);
  for (int round = 0; round < 2000; ++round) {
    const int end = std::uniform_int_distribution<int>(1, 90)(random);  // width - trailing
    const int first = std::uniform_int_distribution<int>(0, end - 1)(random);
    const int trailing = std::uniform_int_distribution<int>(0, 6)(random);
    const int n = (end - 1) / 4 + 1;
    std::vector<uint8_t> bytes(n);
    const int zeroOdds = std::uniform_int_distribution<int>(0, 8)(random);
    for (uint8_t &byte : bytes) {
      int value = 0;
      for (int k = 0; k < 4; ++k) {
        const int level = std::uniform_int_distribution<int>(0, zeroOdds)(random) < 2
                              ? std::uniform_int_distribution<int>(0, 3)(random)
                              : 0;
        value = value << 2 | level;
      }
      byte = static_cast<uint8_t>(value);
    }

    std::vector<uint8_t> cleared = bytes;
    for (int i = 0; i < first / 4; ++i) cleared[i] = 0;
    const int packed = (4 * n + 4) / 5;
    std::vector<uint8_t> expected = cleared;
    for (int g = 0; g < packed; ++g) {
      int value = 0;
      bool printable = true;
      for (int k = 0; k < 5; ++k) {
        const int p = 5 * g + k;
        const int level = p < 4 * n ? (cleared[p / 4] >> (6 - 2 * (p % 4))) & 3 : 0;
        printable = printable && level != 3;
        value = value * 3 + level;
      }
      expected[g] = static_cast<uint8_t>(printable ? value : 0);
    }
    int leading = 0;
    while (leading < packed && expected[leading] == 0) ++leading;
    int last = packed - 1;
    while (last >= 0 && expected[last] == 0) --last;

    auto context = MakeContext(1, 16);
    context->planes[0].shift = 2;
    context->planes[0].ternaryPack = 1;
    RasterLine line{};
    line.lineNumber = round;
    line.planes[0] = {bytes.data(), static_cast<int16_t>(end + trailing), static_cast<int16_t>(first),
                      static_cast<int16_t>(trailing), 0};
    PrepareStandardPlanes(context.get(), &line);

    ASSERT_EQ(bytes, expected) << "round " << round;
    const LineExtent &extent = context->extent[0];
    EXPECT_EQ(extent.width, packed * 4);
    EXPECT_EQ(extent.first, leading * 4);
    EXPECT_EQ(extent.trailing, 0);
    const LineState &state = context->planes[0].newLine;
    if (last < 0) {
      EXPECT_EQ(state.blank, kBlank);
      EXPECT_EQ(state.left, 0);
      EXPECT_EQ(state.right, 0);
    } else {
      EXPECT_EQ(state.blank, kInked);
      EXPECT_EQ(state.left, leading);
      EXPECT_EQ(state.right, last);
    }
  }
}

// Row and band by shift for the band heights pages use, by division for any
// other height or a negative line number: always truncating division.
TEST(SetLinePositionTest, RowAndBandAsTruncatingDivision) {
  for (int16_t linesPerBand : {1, 8, 16, 3, 0, -4}) {
    const int32_t lines = linesPerBand < 1 ? 1 : linesPerBand;
    for (int32_t lineNumber : {0, 1, 7, 8, 15, 16, 17, 1000, 32767, 2000000000, -1, -8, -17}) {
      LineState state = kInitialLine;
      SetLinePosition(&state, lineNumber, linesPerBand);
      EXPECT_EQ(state.row, lineNumber % lines) << lineNumber << " / " << linesPerBand;
      EXPECT_EQ(state.band, lineNumber / lines) << lineNumber << " / " << linesPerBand;
      EXPECT_EQ(state.lineNumber, lineNumber);
    }
  }
}

}  // namespace
}  // namespace inkband
