// Ink extent scans: worked cases, a reference comparison on random lines, and
// ranges that must not lead a scan outside the caller's bytes.
#include "lines/extent_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

#include "plane_reference.h"

namespace inkband {
namespace {

// Value of pixel p of a line with `bits` bits per pixel.
int Pixel(const std::vector<uint8_t> &line, int bits, int p) {
  return reference::PixelOf(line.data(), bits, p);
}

struct PixelCase {
  const char *name;
  std::vector<uint8_t> bytes;  // exactly the bytes through the range's last pixel
  int16_t bits;
  int16_t first;
  int16_t count;
  int16_t inkFirst;  // ScanPixelExtent results
  int16_t inkCount;
  int16_t byteFirst;  // ScanEdgeBytes results
  int16_t byteCount;
  uint8_t edge0;
  uint8_t edge1;
};

const PixelCase kPixelCases[] = {
    // Pixel 0 (value 1) lies before the range and is cleared from the edge.
    {"two_bit_inside_one_byte", {0x6C}, 2, 1, 2, 1, 2, 0, 0, 0x2C, 0x00},
    {"one_bit_extent_ends_on_byte_boundary", {0x00, 0x10, 0x00, 0x81}, 1, 0, 32, 11, 21, 1, 2, 0x10, 0x00},
    {"one_bit_range_between_the_ink", {0x00, 0x10, 0x00}, 1, 12, 10, 12, 0, 0, 0, 0x00, 0x00},
    // count 0 here means two adjacent edge bytes, not one merged byte.
    {"four_bit_adjacent_edges", {0x0F, 0xF0}, 4, 1, 2, 1, 2, 0, 0, 0x0F, 0xF0},
    {"empty_count", {0xFF}, 1, 3, 0, 3, 0, 0, 0, 0x00, 0x00},
    {"ink_only_outside_the_range", {0xF0, 0x0F}, 4, 1, 2, 1, 0, 0, 0, 0x00, 0x00},
    {"eight_bit_pixels", {0x00, 0x05, 0x00, 0x07, 0x00}, 8, 0, 5, 1, 3, 1, 2, 0x05, 0x00},
    {"one_bit_single_pixel_mid_byte", {0xFF, 0xFF}, 1, 9, 1, 9, 1, 1, 0, 0x40, 0x00},
    {"two_bit_long_zero_run", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x30}, 2, 0, 27, 25, 1, 6, 0, 0x30, 0x00},
};

// Failures name the case rather than dump its bytes.
void PrintTo(const PixelCase &c, std::ostream *os) { *os << c.name; }

class PixelScanTest : public testing::TestWithParam<PixelCase> {};

TEST_P(PixelScanTest, PixelExtent) {
  const PixelCase &c = GetParam();
  std::vector<uint8_t> bytes = c.bytes;
  int16_t first = c.first;
  int16_t count = c.count;
  EXPECT_EQ(ScanPixelExtent(bytes.data(), c.bits, &first, &count), 0);
  EXPECT_EQ(first, c.inkFirst);
  EXPECT_EQ(count, c.inkCount);
  EXPECT_EQ(bytes, c.bytes);
}

TEST_P(PixelScanTest, EdgeBytes) {
  const PixelCase &c = GetParam();
  std::vector<uint8_t> bytes = c.bytes;
  int16_t first = c.first;
  int16_t count = c.count;
  uint8_t edges[2] = {0xAA, 0xAA};
  EXPECT_EQ(ScanEdgeBytes(bytes.data(), c.bits, &first, &count, edges), 0);
  EXPECT_EQ(first, c.byteFirst);
  EXPECT_EQ(count, c.byteCount);
  EXPECT_EQ(edges[0], c.edge0);
  EXPECT_EQ(edges[1], c.edge1);
}

INSTANTIATE_TEST_SUITE_P(WorkedCases, PixelScanTest, testing::ValuesIn(kPixelCases),
                         [](const testing::TestParamInfo<PixelCase> &caseInfo) {
                           return caseInfo.param.name;
                         });

TEST(PixelScanTest, BadInputChangesNothing) {
  struct Bad {
    int16_t bits;
    int16_t first;
    int16_t count;
  };
  const Bad cases[] = {{3, 0, 8},  {0, 0, 8},  {16, 0, 8},    {-1, 0, 8},
                       {1, -1, 4}, {1, 0, -1}, {1, 32760, 8}, {8, 32767, 1}};
  uint8_t byte = 0xFF;
  for (const Bad &c : cases) {
    int16_t first = c.first;
    int16_t count = c.count;
    uint8_t edges[2] = {0xAA, 0xAA};
    EXPECT_EQ(ScanPixelExtent(&byte, c.bits, &first, &count), -1) << c.bits << " " << c.first;
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(ScanEdgeBytes(&byte, c.bits, &first, &count, edges), -1);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(edges[0], 0);
    EXPECT_EQ(edges[1], 0);
  }
  int16_t first = 0;
  int16_t count = 8;
  uint8_t edges[2];
  EXPECT_EQ(ScanPixelExtent(nullptr, 1, &first, &count), -1);
  EXPECT_EQ(ScanPixelExtent(&byte, 1, nullptr, &count), -1);
  EXPECT_EQ(ScanPixelExtent(&byte, 1, &first, nullptr), -1);
  EXPECT_EQ(ScanEdgeBytes(nullptr, 1, &first, &count, edges), -1);
  EXPECT_EQ(ScanEdgeBytes(&byte, 1, nullptr, &count, edges), -1);
  EXPECT_EQ(ScanEdgeBytes(&byte, 1, &first, &count, nullptr), -1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(count, 8);
}

// Random lines at every depth against a pixel-by-pixel reading. Each line is
// exactly as long as its range needs, so a read past the last byte fails under
// the address sanitizer. Storing the edges must clear exactly the pixels
// outside the extent in the two edge bytes.
TEST(PixelScanTest, MatchesPixelByPixelReading) {
  std::mt19937 random(20240611);
  for (int16_t bits : {1, 2, 4, 8}) {
    const int perByte = 8 / bits;
    for (int round = 0; round < 400; ++round) {
      const int first = std::uniform_int_distribution<int>(0, 40)(random);
      const int count = std::uniform_int_distribution<int>(1, 60)(random);
      const int end = first + count;
      std::vector<uint8_t> line((end - 1) / perByte + 1);
      // Sparse ink, so that zero bytes and ink at the range ends both occur.
      const int density = std::uniform_int_distribution<int>(1, 6)(random);
      for (uint8_t &byte : line) {
        byte = std::uniform_int_distribution<int>(0, density)(random) == 0
                   ? static_cast<uint8_t>(std::uniform_int_distribution<int>(1, 255)(random))
                   : 0;
      }

      int expectFirst = -1;
      int expectLast = -1;
      for (int p = first; p < end; ++p) {
        if (Pixel(line, bits, p) != 0) {
          if (expectFirst < 0) expectFirst = p;
          expectLast = p;
        }
      }

      int16_t scanFirst = static_cast<int16_t>(first);
      int16_t scanCount = static_cast<int16_t>(count);
      ASSERT_EQ(ScanPixelExtent(line.data(), bits, &scanFirst, &scanCount), 0);
      if (expectFirst < 0) {
        EXPECT_EQ(scanFirst, first);
        EXPECT_EQ(scanCount, 0);
      } else {
        EXPECT_EQ(scanFirst, expectFirst) << "bits " << bits << " round " << round;
        EXPECT_EQ(scanCount, expectLast - expectFirst + 1) << "bits " << bits << " round " << round;
      }

      int16_t byteFirst = static_cast<int16_t>(first);
      int16_t byteCount = static_cast<int16_t>(count);
      uint8_t edges[2];
      ASSERT_EQ(ScanEdgeBytes(line.data(), bits, &byteFirst, &byteCount, edges), 0);
      if (expectFirst < 0) {
        EXPECT_EQ(byteFirst, 0);
        EXPECT_EQ(byteCount, 0);
        EXPECT_EQ(edges[0], 0);
        EXPECT_EQ(edges[1], 0);
        continue;
      }
      EXPECT_EQ(byteFirst, expectFirst / perByte);
      std::vector<uint8_t> masked = line;
      if (edges[0] != 0) masked[byteFirst] = edges[0];
      if (edges[1] != 0) masked[byteFirst + byteCount + 1] = edges[1];
      const int firstEdgeByte = expectFirst / perByte;
      const int lastEdgeByte = expectLast / perByte;
      if (edges[1] != 0) {
        EXPECT_EQ(byteFirst + byteCount + 1, lastEdgeByte);
      }
      for (int p = 0; p < static_cast<int>(line.size()) * perByte; ++p) {
        const int byte = p / perByte;
        const bool edgeByte = byte == firstEdgeByte || byte == lastEdgeByte;
        const bool outside = p < expectFirst || p > expectLast;
        const int expected = edgeByte && outside ? 0 : Pixel(line, bits, p);
        ASSERT_EQ(Pixel(masked, bits, p), expected)
            << "bits " << bits << " round " << round << " pixel " << p;
      }
    }
  }
}

struct ByteCase {
  const char *name;
  std::vector<uint8_t> bytes;  // the bytes handed over
  bool nullData;
  int16_t width;
  int16_t first;
  int16_t trailing;
  int16_t shift;
  int16_t blank;
  int32_t left;
  int32_t right;
};

const ByteCase kByteCases[] = {
    {"single_inked_byte", {0x00, 0x04, 0x00}, false, 24, 0, 0, 3, kInked, 1, 1},
    {"first_equals_width_ignores_ink", {0xFF, 0xFF}, false, 8, 8, 0, 2, kBlank, 0, 0},
    // Bytes 0 and 3 hold ink but lie outside bytes 1 .. 2.
    {"ink_only_outside_lo_hi", {0xFF, 0x00, 0x00, 0xFF}, false, 32, 8, 8, 3, kBlank, 0, 0},
    {"left_and_right_differ", {0x00, 0x30, 0x00, 0x01, 0x00}, false, 10, 2, 0, 1, kInked, 1, 3},
    {"eight_bit_pixels", {0x00, 0x00, 0x09}, false, 3, 0, 0, 0, kInked, 2, 2},
    {"null_data", {}, true, 8, 0, 0, 3, kBlank, 0, 0},
    // Malformed ranges: blank, and no byte outside the one given is read.
    {"first_past_width", {0xFF}, false, 8, 40, 0, 3, kBlank, 0, 0},
    {"trailing_past_width", {0xFF}, false, 8, 0, 20, 3, kBlank, 0, 0},
    {"last_pixel_before_zero", {0xFF}, false, 4, 0, 4, 2, kBlank, 0, 0},
    {"first_after_last_pixel_same_byte", {0xFF}, false, 8, 6, 3, 3, kBlank, 0, 0},
    {"negative_first", {0xFF}, false, 8, -8, 0, 3, kBlank, 0, 0},
    {"negative_trailing", {0xFF}, false, 8, 0, -8, 3, kBlank, 0, 0},
    {"negative_width", {0xFF}, false, -4, 0, 0, 3, kBlank, 0, 0},
    {"shift_too_large", {0xFF}, false, 8, 0, 0, 4, kBlank, 0, 0},
    {"negative_shift", {0xFF}, false, 8, 0, 0, -1, kBlank, 0, 0},
};

// Failures name the case rather than dump its bytes.
void PrintTo(const ByteCase &c, std::ostream *os) { *os << c.name; }

class ByteScanTest : public testing::TestWithParam<ByteCase> {};

TEST_P(ByteScanTest, FirstAndLastNonZeroByte) {
  const ByteCase &c = GetParam();
  std::vector<uint8_t> bytes = c.bytes;
  const LineExtent extent = {c.nullData ? nullptr : bytes.data(), c.width, c.first, c.trailing};
  int32_t left = 77;
  int32_t right = 77;
  EXPECT_EQ(ScanByteExtent(extent, c.shift, &left, &right), c.blank);
  EXPECT_EQ(left, c.left);
  EXPECT_EQ(right, c.right);
}

INSTANTIATE_TEST_SUITE_P(Cases, ByteScanTest, testing::ValuesIn(kByteCases),
                         [](const testing::TestParamInfo<ByteCase> &caseInfo) {
                           return caseInfo.param.name;
                         });

TEST(ZeroBytesTest, ClearsExactlyTheRun) {
  std::vector<uint8_t> bytes(13, 0xEE);
  ZeroBytes(bytes.data() + 1, 11);  // unaligned start, words and a tail
  EXPECT_EQ(bytes.front(), 0xEE);
  EXPECT_EQ(bytes.back(), 0xEE);
  for (int i = 1; i < 12; ++i) EXPECT_EQ(bytes[i], 0) << i;

  ZeroBytes(bytes.data(), 0);
  ZeroBytes(bytes.data(), -5);
  ZeroBytes(nullptr, 4);
  EXPECT_EQ(bytes.front(), 0xEE);
}

}  // namespace
}  // namespace inkband
