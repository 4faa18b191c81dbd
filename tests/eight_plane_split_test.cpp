// Eight-plane split: worked lines, a per-pixel reading of the value maps on
// random lines, and lines that must not reach outside the caller's bytes or
// the page's line buffers.
#include "lines/eight_plane_split.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

#include "setup/page_setup.h"

namespace inkband {
namespace {

constexpr int16_t kOutShifts[8] = {1, 1, 2, 2, 1, 1, 2, 2};

// The value maps as the printer's levels are documented: input plane, output
// shift, largest accepted value, levels for input 0, 1, 2, ...
struct DocumentedRow {
  int inputPlane;
  int outShift;
  int maxValue;
  std::vector<int> levels;
};
const DocumentedRow kDocumented[8] = {
    {0, 1, 9, {0, 0, 1, 3, 3, 6, 6, 4, 9, 9}},  {1, 1, 9, {0, 1, 1, 1, 3, 3, 6, 9, 8, 11}},
    {2, 2, 7, {0, 1, 2, 2, 2, 3, 3, 3}},        {3, 2, 4, {0, 1, 2, 2, 2}},
    {0, 1, 9, {0, 1, 1, 1, 3, 3, 6, 9, 8, 11}}, {1, 1, 9, {0, 0, 1, 3, 3, 6, 6, 4, 9, 9}},
    {2, 2, 7, {0, 0, 0, 1, 2, 1, 2, 3}},        {3, 2, 4, {0, 0, 0, 1, 2}},
};

int Level(int plane, int value) {
  const DocumentedRow &row = kDocumented[plane];
  return value <= row.maxValue ? row.levels[value] : 0;
}

TEST(SplitTableTest, RowsAsDocumented) {
  for (int j = 0; j < 8; ++j) {
    EXPECT_EQ(kSplitTable[j].inputPlane, kDocumented[j].inputPlane) << j;
    EXPECT_EQ(kSplitTable[j].outShift, kDocumented[j].outShift) << j;
    EXPECT_EQ(kSplitTable[j].outShift, kOutShifts[j]) << j;
    EXPECT_EQ(kSplitTable[j].maxValue, kDocumented[j].maxValue) << j;
    for (int v = 0; v <= kDocumented[j].maxValue; ++v) {
      EXPECT_EQ(kSplitTable[j].map[v], kDocumented[j].levels[v]) << j << " " << v;
    }
  }
}

// A page of the eight-plane set: four 4-bit input planes, eight output planes
// with line buffers of the page set-up's size (LineBufferSize), filled with
// 0xEE so that untouched bytes show.
struct SplitPage {
  std::unique_ptr<OutputContext> context = std::make_unique<OutputContext>();
  std::vector<uint8_t> buffers[8];

  explicit SplitPage(int16_t lineWidth, int16_t linesPerBand = 8) {
    context->inkSet = 7;
    context->inputPlaneCount = 4;
    context->planeCount = 8;
    context->lineWidth = lineWidth;
    context->linesPerBand = linesPerBand;
    for (int i = 0; i < 4; ++i) context->planes[i].shift = 1;
    for (int j = 0; j < 8; ++j) {
      context->planes[j].outShift = kOutShifts[j];
      context->planes[j].newLine = kInitialLine;
      buffers[j].assign(static_cast<size_t>(LineBufferSize(lineWidth, kOutShifts[j])), 0xEE);
      context->lineBuffer[j] = buffers[j].data();
      context->extent[j].data = buffers[j].data();  // as line submission does
    }
  }

  std::vector<uint8_t> Output(int j, int bytes) const {
    return std::vector<uint8_t>(buffers[j].begin(), buffers[j].begin() + bytes);
  }
};

struct OutputExpect {
  std::vector<uint8_t> bytes;  // the first bytes of the line buffer; empty: not compared
  int16_t width;
  int16_t first;
  int16_t trailing;
  int32_t left;
  int32_t right;
  int16_t blank;
};

struct SplitCase {
  const char *name;
  int inputPlane;  // its output planes are inputPlane and inputPlane + 4
  std::vector<uint8_t> bytes;
  bool nullData;
  int16_t width;
  int16_t first;
  int16_t trailing;
  std::vector<uint8_t> after;  // the caller's bytes after the call
  OutputExpect low;            // output plane inputPlane
  OutputExpect high;           // output plane inputPlane + 4
};

// Columns: name; input plane; caller's bytes, null data; width, first,
// trailing; caller's bytes after; then for output planes inputPlane and
// inputPlane + 4: line buffer bytes, extent width, first, trailing, left,
// right, blank.
// clang-format off
const SplitCase kSplitCases[] = {
    // Pixels 1 2 7 0.
    {"plane0_both_maps", 0, {0x12, 0x70}, false, 4, 0, 0, {0x12, 0x70},
     {{0x01, 0x40}, 4, 0, 0, 0, 1, kInked},
     {{0x11, 0x90}, 4, 0, 0, 0, 1, kInked}},
    {"plane2_two_bit_outputs", 2, {0x12, 0x70}, false, 4, 0, 0, {0x12, 0x70},
     {{0x6C}, 4, 0, 0, 0, 0, kInked},
     {{0x0C}, 4, 0, 0, 0, 0, kInked}},
    // 7 lies above plane 3's accepted 0 .. 4.
    {"plane3_rejects_seven", 3, {0x12, 0x70}, false, 4, 0, 0, {0x12, 0x70},
     {{0x60}, 4, 0, 0, 0, 0, kInked},
     {{0x00}, 4, 0, 0, 0, 0, kBlank}},
    {"plane2_trailing", 2, {0x11, 0x11, 0x11, 0x00}, false, 8, 0, 2, {0x11, 0x11, 0x11, 0x00},
     {{0x55, 0x50}, 8, 0, 0, 0, 1, kInked},
     {{0x00, 0x00}, 8, 0, 0, 0, 0, kBlank}},
    {"null_data", 1, {}, true, 10, 0, 0, {},
     {{}, 10, 0, 0, 0, 0, kBlank},
     {{}, 10, 0, 0, 0, 0, kBlank}},
    {"first_equals_width", 0, {0x77}, false, 2, 2, 0, {0x77},
     {{0xEE}, 2, 2, 0, 0, 0, kBlank},
     {{0xEE}, 2, 2, 0, 0, 0, kBlank}},
    // Byte 0 lies wholly before pixel 3 and is cleared; pixel 2 is masked off.
    {"plane1_masks_before_first", 1, {0xFF, 0x23, 0x00, 0x00, 0x00}, false, 10, 3, 0,
     {0x00, 0x03, 0x00, 0x00, 0x00},
     {{0x00, 0x01, 0x00, 0x00, 0x00}, 10, 0, 0, 1, 1, kInked},
     {{0x00, 0x03, 0x00, 0x00, 0x00}, 10, 0, 0, 1, 1, kInked}},
    // Pixel 3 (value 15) lies past the range and is masked off.
    {"plane0_masks_past_end", 0, {0x12, 0x3F}, false, 3, 0, 0, {0x12, 0x30},
     {{0x01, 0x30}, 4, 0, 0, 0, 1, kInked},
     {{0x11, 0x10}, 4, 0, 0, 0, 1, kInked}},
    // Malformed ranges: blank, the caller's byte and the line buffers untouched.
    {"first_past_width", 0, {0xFF}, false, 8, 40, 0, {0xFF},
     {{0xEE, 0xEE}, 8, 40, 0, 0, 0, kBlank},
     {{0xEE, 0xEE}, 8, 40, 0, 0, 0, kBlank}},
    {"trailing_past_width", 2, {0xFF}, false, 8, 0, 20, {0xFF},
     {{0xEE}, 8, 0, 20, 0, 0, kBlank},
     {{0xEE}, 8, 0, 20, 0, 0, kBlank}},
    {"negative_first", 1, {0xFF}, false, 2, -6, 0, {0xFF},
     {{0xEE}, 2, -6, 0, 0, 0, kBlank},
     {{0xEE}, 2, -6, 0, 0, 0, kBlank}},
    {"negative_trailing", 3, {0xFF}, false, 2, 0, -30, {0xFF},
     {{0xEE}, 2, 0, -30, 0, 0, kBlank},
     {{0xEE}, 2, 0, -30, 0, 0, kBlank}},
};
// clang-format on

// Failures name the case rather than dump its bytes.
void PrintTo(const SplitCase &c, std::ostream *os) { *os << c.name; }

class EightPlaneSplitTest : public testing::TestWithParam<SplitCase> {};

void ExpectOutput(const SplitPage &page, int j, const OutputExpect &e) {
  const LineExtent &extent = page.context->extent[j];
  EXPECT_EQ(extent.data, page.buffers[j].data()) << "plane " << j;
  EXPECT_EQ(extent.width, e.width) << "plane " << j;
  EXPECT_EQ(extent.first, e.first) << "plane " << j;
  EXPECT_EQ(extent.trailing, e.trailing) << "plane " << j;
  if (!e.bytes.empty()) {
    EXPECT_EQ(page.Output(j, static_cast<int>(e.bytes.size())), e.bytes) << "plane " << j;
  }
  const LineState &state = page.context->planes[j].newLine;
  EXPECT_EQ(state.left, e.left) << "plane " << j;
  EXPECT_EQ(state.right, e.right) << "plane " << j;
  EXPECT_EQ(state.blank, e.blank) << "plane " << j;
  EXPECT_EQ(state.row, 5) << "plane " << j;
  EXPECT_EQ(state.band, 4) << "plane " << j;
  EXPECT_EQ(state.lineNumber, 37) << "plane " << j;
}

TEST_P(EightPlaneSplitTest, SplitsOneInputPlane) {
  const SplitCase &c = GetParam();
  SplitPage page(16);
  std::vector<uint8_t> bytes = c.bytes;
  RasterLine line{};
  line.lineNumber = 37;
  line.planes[c.inputPlane] = {c.nullData ? nullptr : bytes.data(), c.width, c.first, c.trailing, 0};

  SplitEightPlanes(page.context.get(), &line);

  EXPECT_EQ(bytes, c.after);
  ExpectOutput(page, c.inputPlane, c.low);
  ExpectOutput(page, c.inputPlane + 4, c.high);
}

INSTANTIATE_TEST_SUITE_P(Lines, EightPlaneSplitTest, testing::ValuesIn(kSplitCases),
                         [](const testing::TestParamInfo<SplitCase> &caseInfo) {
                           return caseInfo.param.name;
                         });

// Random lines on all four input planes against a per-pixel reading of the
// documented maps. The caller leaves the pixels that share a byte with the
// range's ends but lie outside it at 0, and fills the bytes wholly before the
// range with junk that must be cleared. Input lines are exactly as long as
// the range needs.
TEST(EightPlaneSplitTest, MatchesPerPixelReading) {
  std::mt19937 random(3307);
  constexpr int16_t kLineWidth = 64;
  for (int round = 0; round < 500; ++round) {
    SplitPage page(kLineWidth, 16);
    std::vector<uint8_t> bytes[4];
    std::vector<uint8_t> expectedInput[4];
    int ends[4];
    int firsts[4];
    RasterLine line{};
    line.lineNumber = round;
    for (int i = 0; i < 4; ++i) {
      const int end = std::uniform_int_distribution<int>(1, kLineWidth)(random);
      const int first = std::uniform_int_distribution<int>(0, end - 1)(random);
      const int trailing = std::uniform_int_distribution<int>(0, kLineWidth - end)(random);
      const int zeroOdds = std::uniform_int_distribution<int>(0, 6)(random);
      bytes[i].assign((end - 1) / 2 + 1, 0);
      for (int p = 0; p < static_cast<int>(bytes[i].size()) * 2; ++p) {
        int value = 0;
        if (p < first - first % 2) {
          value = std::uniform_int_distribution<int>(0, 15)(random);  // junk, wholly before the range
        } else if (p >= first && p < end && std::uniform_int_distribution<int>(0, zeroOdds)(random) < 2) {
          value = std::uniform_int_distribution<int>(0, 15)(random);
        }
        bytes[i][p / 2] |= static_cast<uint8_t>(value << (p % 2 == 0 ? 4 : 0));
      }
      expectedInput[i] = bytes[i];
      for (int b = 0; b < first / 2; ++b) expectedInput[i][b] = 0;
      ends[i] = end;
      firsts[i] = first;
      line.planes[i] = {bytes[i].data(), static_cast<int16_t>(end + trailing), static_cast<int16_t>(first),
                        static_cast<int16_t>(trailing), 0};
    }

    SplitEightPlanes(page.context.get(), &line);

    for (int i = 0; i < 4; ++i) ASSERT_EQ(bytes[i], expectedInput[i]) << "round " << round;
    for (int j = 0; j < 8; ++j) {
      const int i = kDocumented[j].inputPlane;
      const int outBits = 8 >> kOutShifts[j];
      const int perByte = 1 << kOutShifts[j];
      const int m = (ends[i] + perByte - 1) / perByte;
      std::vector<uint8_t> expected(m, 0);
      for (int p = firsts[i]; p < ends[i]; ++p) {
        const int value = (expectedInput[i][p / 2] >> (p % 2 == 0 ? 4 : 0)) & 0x0F;
        expected[p / perByte] |= static_cast<uint8_t>(Level(j, value) << (8 - outBits * (p % perByte + 1)));
      }
      ASSERT_EQ(page.Output(j, m), expected) << "round " << round << " plane " << j;
      int left = 0;
      while (left < m && expected[left] == 0) ++left;
      int right = m - 1;
      while (right >= 0 && expected[right] == 0) --right;
      const LineState &state = page.context->planes[j].newLine;
      EXPECT_EQ(page.context->extent[j].width, m * perByte);
      EXPECT_EQ(state.blank, right < 0 ? kBlank : kInked);
      EXPECT_EQ(state.left, right < 0 ? 0 : left);
      EXPECT_EQ(state.right, right < 0 ? 0 : right);
      EXPECT_EQ(state.row, round % 16);
      EXPECT_EQ(state.band, round / 16);
    }
  }
}

// A line wider than the page is cut at lineWidth: the output fills exactly
// the line buffers of an 8-pixel page.
TEST(EightPlaneSplitTest, LineWiderThanPageStaysInLineBuffers) {
  SplitPage page(8);
  std::vector<uint8_t> plane0(10, 0x33);
  std::vector<uint8_t> plane2(10, 0x33);
  RasterLine line{};
  line.planes[0] = {plane0.data(), 20, 0, 0, 0};
  line.planes[2] = {plane2.data(), 20, 0, 0, 0};

  SplitEightPlanes(page.context.get(), &line);

  EXPECT_EQ(page.Output(0, 4), (std::vector<uint8_t>{0x33, 0x33, 0x33, 0x33}));
  EXPECT_EQ(page.Output(4, 4), (std::vector<uint8_t>{0x11, 0x11, 0x11, 0x11}));
  EXPECT_EQ(page.Output(2, 2), (std::vector<uint8_t>{0xAA, 0xAA}));
  EXPECT_EQ(page.Output(6, 2), (std::vector<uint8_t>{0x55, 0x55}));
  for (int j : {0, 2, 4, 6}) {
    EXPECT_EQ(page.context->extent[j].width, 8) << j;
    EXPECT_EQ(page.buffers[j].back(), 0xEE) << j;  // the spare byte past the page
  }
  EXPECT_EQ(page.context->planes[0].newLine.right, 3);
  EXPECT_EQ(page.context->planes[2].newLine.right, 1);
}

// An output plane that cannot take the line: no line buffer, or a depth other
// than the one its buffer was sized for; and an input plane not at 4 bits.
TEST(EightPlaneSplitTest, UnusableOutputOrInputPlanesAreBlank) {
  SplitPage page(8);
  page.context->extent[4].data = nullptr;
  page.context->planes[2].outShift = 1;
  page.context->planes[1].shift = 2;
  std::vector<uint8_t> plane0 = {0x99};
  std::vector<uint8_t> plane1 = {0x99};
  std::vector<uint8_t> plane2 = {0x77};
  RasterLine line{};
  line.planes[0] = {plane0.data(), 2, 0, 0, 0};
  line.planes[1] = {plane1.data(), 2, 0, 0, 0};
  line.planes[2] = {plane2.data(), 2, 0, 0, 0};

  SplitEightPlanes(page.context.get(), &line);

  EXPECT_EQ(page.context->planes[0].newLine.blank, kInked);
  EXPECT_EQ(page.Output(0, 1), (std::vector<uint8_t>{0x99}));
  EXPECT_EQ(page.context->planes[4].newLine.blank, kBlank);
  EXPECT_EQ(page.context->planes[2].newLine.blank, kBlank);
  EXPECT_EQ(page.Output(2, 1), (std::vector<uint8_t>{0xEE}));
  EXPECT_EQ(page.context->planes[6].newLine.blank, kInked);
  for (int j : {1, 5}) {
    EXPECT_EQ(page.context->planes[j].newLine.blank, kBlank) << j;
    EXPECT_EQ(page.Output(j, 1), (std::vector<uint8_t>{0xEE})) << j;
  }
  EXPECT_EQ(plane1, (std::vector<uint8_t>{0x99}));
}

// m whole output bytes of a 32767-pixel line are 32768 pixels; the extent
// keeps a positive width that still names byte m - 1.
TEST(EightPlaneSplitTest, FullWidthLineKeepsPositiveWidth) {
  SplitPage page(32767);
  std::vector<uint8_t> plane0(16384, 0);
  std::vector<uint8_t> plane2(16384, 0);
  plane0.back() = 0x10;  // pixel 32766, value 1
  plane2.back() = 0x10;
  RasterLine line{};
  line.planes[0] = {plane0.data(), 32767, 32766, 0, 0};
  line.planes[2] = {plane2.data(), 32767, 0, 0, 0};

  SplitEightPlanes(page.context.get(), &line);

  EXPECT_EQ(page.context->planes[0].newLine.blank, kBlank);  // level 0 for value 1
  for (int j : {4, 2}) {
    const int lastByte = j == 4 ? 16383 : 8191;
    EXPECT_EQ(page.context->extent[j].width, 32767) << j;
    EXPECT_EQ(page.context->planes[j].newLine.blank, kInked) << j;
    EXPECT_EQ(page.context->planes[j].newLine.left, lastByte) << j;
    EXPECT_EQ(page.context->planes[j].newLine.right, lastByte) << j;
  }
  EXPECT_EQ(page.buffers[4][16383], 0x10);
  EXPECT_EQ(page.buffers[2][8191], 0x04);
}

}  // namespace
}  // namespace inkband
