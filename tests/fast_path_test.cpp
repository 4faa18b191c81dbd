// The word-at-a-time forms of the row encoder and the line preparation against
// their straightforward forms, kept here as references: the same bytes, the
// same extents, on random lines built to reach every run, chunk and word path
// and every way a line can end inside a word.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "format/row_encoder.h"
#include "lines/eight_plane_split.h"
#include "lines/extent_scan.h"
#include "lines/standard_planes.h"
#include "plane_reference.h"
#include "platform/byte_words.h"
#include "row_code_reference.h"

namespace inkband {
namespace {

using Bytes = std::vector<uint8_t>;
using Random = std::mt19937;

int Uniform(Random &random, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random);
}

// --- Random lines --------------------------------------------------------------

// `size` bytes made of stretches of the kinds real planes have: blank runs,
// runs of one value (flat colour, rules), busy bytes from a small alphabet
// (pairs and triples appear by chance) and noise from all 256 values. Run
// lengths cross the 8-, 32- and 128-byte steps of the fast paths.
Bytes RunLine(Random &random, int size) {
  const int blankShare = Uniform(random, 0, 90);
  const int flatShare = Uniform(random, 0, 60);
  const int alphabet = Uniform(random, 2, 6);
  const int longest = Uniform(random, 1, 4) == 1 ? 600 : 140;
  uint8_t palette[6];
  for (uint8_t &value : palette) value = static_cast<uint8_t>(Uniform(random, 0, 255));
  Bytes line;
  while (static_cast<int>(line.size()) < size) {
    const int kind = Uniform(random, 0, 99);
    const int length = Uniform(random, 1, Uniform(random, 0, 3) == 0 ? longest : 12);
    if (kind < blankShare) {
      line.insert(line.end(), length, 0);
    } else if (kind < blankShare + flatShare) {
      line.insert(line.end(), length, palette[Uniform(random, 0, alphabet - 1)]);
    } else if (kind % 2 == 0) {
      for (int i = 0; i < length; ++i) line.push_back(palette[Uniform(random, 0, alphabet - 1)]);
    } else {
      for (int i = 0; i < length; ++i) line.push_back(static_cast<uint8_t>(Uniform(random, 0, 255)));
    }
  }
  line.resize(static_cast<size_t>(size));
  return line;
}

// Sizes that end inside and on the edges of every step the fast paths take.
int RandomSize(Random &random, int most) {
  return Uniform(random, 0, 3) == 0 ? Uniform(random, 0, 80) : Uniform(random, 0, most);
}

// --- The straightforward forms ---------------------------------------------------

using reference::PixelOf;

// Inked pixel range of first .. first + count - 1, pixel by pixel: {first,
// count}, or count 0 with first unchanged.
std::pair<int, int> PixelExtentByPixels(const uint8_t *line, int bits, int first, int count) {
  int lo = -1;
  int hi = -1;
  for (int p = first; p < first + count; ++p) {
    if (PixelOf(line, bits, p) != 0) {
      if (lo < 0) lo = p;
      hi = p;
    }
  }
  return lo < 0 ? std::pair<int, int>{first, 0} : std::pair<int, int>{lo, hi - lo + 1};
}

// Three-level packing in place, one 16-bit window a packed byte.
void PackTernaryByWindows(uint8_t *bytes, int n, int zeroed) {
  std::fill(bytes, bytes + zeroed, 0);
  int d = 0;
  int j = 0;
  int e = 6;
  while (d < n) {
    const int window = (bytes[d] << 8) | (d + 1 < n ? bytes[d + 1] : 0);
    bytes[j++] = kTernaryTable[(window >> e) & 0x3FF];
    if (e == 0) {
      e = 6;
      d += 2;
    } else {
      e -= 2;
      d += 1;
    }
  }
}

// First and last non-zero byte of bytes lo .. hi: {left, right}, or {-1, -1}.
std::pair<int, int> NonZeroBytes(const uint8_t *bytes, int lo, int hi) {
  int left = lo;
  while (left <= hi && bytes[left] == 0) ++left;
  if (left > hi) return {-1, -1};
  int right = hi;
  while (bytes[right] == 0) --right;
  return {left, right};
}

// --- The word primitives -------------------------------------------------------

// The 16-byte compare, in the form this machine uses and in the portable
// one, against a byte loop, on byte pairs that are equal by chance, by run
// and not at all.
TEST(FastPathTest, SixteenByteCompareMatchesByteLoop) {
  Random random(16);
  for (int round = 0; round < 20000; ++round) {
    uint8_t a[16];
    uint8_t b[16];
    const int odds = Uniform(random, 0, 4);
    for (int k = 0; k < 16; ++k) {
      a[k] = static_cast<uint8_t>(Uniform(random, 0, 255));
      b[k] = Uniform(random, 0, 4) < odds ? a[k] : static_cast<uint8_t>(a[k] ^ (1 << Uniform(random, 0, 7)));
    }
    uint32_t expected = 0;
    for (int k = 0; k < 16; ++k) expected |= (a[k] == b[k] ? 1u : 0u) << k;
    ASSERT_EQ(EqualBytes16(a, b), expected) << "round " << round;
    ASSERT_EQ(EqualBytes16Portable(a, b), expected) << "round " << round;
  }
}

// The 64-byte sameness test, in both forms, against a byte loop: blocks of
// one value with none, one or a few bytes changed anywhere.
TEST(FastPathTest, SixtyFourByteSamenessMatchesByteLoop) {
  Random random(64);
  for (int round = 0; round < 20000; ++round) {
    const auto value = static_cast<uint8_t>(Uniform(random, 0, 3) == 0 ? 0 : Uniform(random, 0, 255));
    uint8_t block[64];
    std::fill(block, block + 64, value);
    for (int changes = Uniform(random, 0, 2); changes > 0; --changes) {
      block[Uniform(random, 0, 63)] ^= static_cast<uint8_t>(1 << Uniform(random, 0, 7));
    }
    const bool expected = std::all_of(block, block + 64, [value](uint8_t b) { return b == value; });
    ASSERT_EQ(AllBytesEqual64(block, value), expected) << "round " << round;
    ASSERT_EQ(AllBytesEqual64Portable(block, value), expected) << "round " << round;
  }
}

// Both forms of each scan (words, vectors) give the positions of the byte
// loops for every start and end inside a line of runs. Each span is also
// scanned in a block of its own size, so that a read outside it fails under
// the sanitizer.
TEST(FastPathTest, WordScansMatchByteLoops) {
  Random random(4960);
  for (int round = 0; round < 400; ++round) {
    const Bytes line = RandomSize(random, 700) > 0 ? RunLine(random, RandomSize(random, 700)) : Bytes();
    const int size = static_cast<int>(line.size());
    for (int trial = 0; trial < 8; ++trial) {
      const int lo = Uniform(random, 0, size);
      const int end = Uniform(random, lo, size);
      const uint8_t value = lo < end ? line[static_cast<size_t>(lo)] : 0;
      int runEnd = lo;
      while (runEnd < end && line[static_cast<size_t>(runEnd)] == value) ++runEnd;
      int firstNonZero = lo;
      while (firstNonZero < end && line[static_cast<size_t>(firstNonZero)] == 0) ++firstNonZero;
      int lastNonZero = end - 1;
      while (lastNonZero >= lo && line[static_cast<size_t>(lastNonZero)] == 0) --lastNonZero;

      const auto span = std::make_unique<uint8_t[]>(static_cast<size_t>(end - lo));
      std::copy(line.begin() + lo, line.begin() + end, span.get());
      for (const uint8_t *bytes :
           {static_cast<const uint8_t *>(line.data()), static_cast<const uint8_t *>(span.get())}) {
        const int shift = bytes == line.data() ? 0 : lo;  // the span starts at byte lo
        const int from = lo - shift;
        const int to = end - shift;
        EXPECT_EQ(FindRunEnd(bytes, from, to, value), runEnd - shift) << "round " << round;
        EXPECT_EQ(FindRunEndByWords(bytes, from, to, value), runEnd - shift) << "round " << round;
        EXPECT_EQ(FindRunEndByVectors(bytes, from, to, value), runEnd - shift) << "round " << round;
        EXPECT_EQ(FindFirstNonZero(bytes, from, to), firstNonZero - shift) << "round " << round;
        EXPECT_EQ(FindFirstNonZeroByWords(bytes, from, to), firstNonZero - shift) << "round " << round;
        EXPECT_EQ(FindFirstNonZeroByVectors(bytes, from, to), firstNonZero - shift) << "round " << round;
        EXPECT_EQ(FindLastNonZero(bytes, from, to), lastNonZero - shift) << "round " << round;
        EXPECT_EQ(FindLastNonZeroByWords(bytes, from, to), lastNonZero - shift) << "round " << round;
        EXPECT_EQ(FindLastNonZeroByVectors(bytes, from, to), lastNonZero - shift) << "round " << round;
      }
    }
  }
}

// --- The row encoder ---------------------------------------------------------------

// The output lies in a block of exactly PackBytesBound bytes (the sanitizer
// build catches a write past it), and a copy in a larger block shows that no
// byte after the returned length is touched.
TEST(FastPathTest, PackBytesMatchesRunByRunForm) {
  Random random(7016);
  for (int round = 0; round < 3000; ++round) {
    const Bytes line = RunLine(random, RandomSize(random, round % 10 == 0 ? 20000 : 2600));
    const auto count = static_cast<uint16_t>(line.size());
    const Bytes expected = reference::PackByRuns(line);

    const auto input = std::make_unique<uint8_t[]>(line.size() + 1);  // the input alone, for reads past it
    std::copy(line.begin(), line.end(), input.get());
    Bytes exact(static_cast<size_t>(PackBytesBound(count)));
    const uint16_t written = PackBytes(exact.data(), input.get(), count);
    ASSERT_EQ(written, expected.size()) << "round " << round;
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), exact.begin())) << "round " << round;

    Bytes guarded(exact.size() + 64, 0xA5);
    PackBytes(guarded.data(), input.get(), count);
    EXPECT_TRUE(std::all_of(guarded.begin() + written, guarded.end(), [](uint8_t b) { return b == 0xA5; }))
        << "round " << round;
  }
}

// Literal groups end at 126, 127 or 128 bytes depending on the runs that
// straddle the end: pairs and singles placed there at every offset, after
// busy stretches of every length.
TEST(FastPathTest, PackBytesGroupEdges) {
  for (int lead = 0; lead < 12; ++lead) {
    for (int before = 118; before < 134; ++before) {
      for (int pattern = 0; pattern < 64; ++pattern) {
        Bytes line(static_cast<size_t>(lead), 0x33);  // a run in front when lead >= 3
        for (int i = 0; i < before; ++i) line.push_back(static_cast<uint8_t>(0x40 + i % 7));
        for (int bit = 0; bit < 6; ++bit) {
          const uint8_t value = static_cast<uint8_t>(0xC0 + bit);
          line.push_back(value);
          if (pattern & (1 << bit)) line.push_back(value);  // a pair, else a single
        }
        line.insert(line.end(), pattern % 3, 0x99);
        const Bytes expected = reference::PackByRuns(line);
        Bytes actual(static_cast<size_t>(PackBytesBound(static_cast<int32_t>(line.size()))));
        actual.resize(PackBytes(actual.data(), line.data(), static_cast<uint16_t>(line.size())));
        ASSERT_EQ(actual, expected) << "lead " << lead << " before " << before << " pattern " << pattern;
      }
    }
  }
}

// Inputs longer than one stretch of masks (4,096 positions): runs that end,
// and triples that start, on and around every edge of it.
TEST(FastPathTest, PackBytesAcrossMaskWindows) {
  Random random(4096);
  for (int edge : {4096, 8192}) {
    for (int offset = -4; offset <= 4; ++offset) {
      for (int runLength : {1, 2, 3, 4, 70, 200}) {
        Bytes line = RunLine(random, edge + Uniform(random, 1, 300));
        const int runStart = std::max(0, edge + offset - runLength);
        for (int i = runStart; i < edge + offset && i < static_cast<int>(line.size()); ++i) line[i] = 0x5A;
        if (edge + offset < static_cast<int>(line.size())) line[edge + offset] = 0xA5;  // the run ends here
        const Bytes expected = reference::PackByRuns(line);
        Bytes actual(static_cast<size_t>(PackBytesBound(static_cast<int32_t>(line.size()))));
        actual.resize(PackBytes(actual.data(), line.data(), static_cast<uint16_t>(line.size())));
        ASSERT_EQ(actual, expected) << "edge " << edge << " offset " << offset << " run " << runLength;
      }
    }
  }
}

// --- Extent scans --------------------------------------------------------------------

// Lines of every depth whose bytes end with the range's last byte, so that a
// read past the range fails under the sanitizer; ranges start in byte 0 or
// anywhere.
TEST(FastPathTest, PixelScansMatchPixelByPixel) {
  Random random(600);
  for (int16_t bits : {1, 2, 4, 8}) {
    const int perByte = 8 / bits;
    for (int round = 0; round < 1500; ++round) {
      const int count = Uniform(random, 0, Uniform(random, 0, 1) == 0 ? 100 : 6000);
      const int first =
          Uniform(random, 0, 1) == 0 ? Uniform(random, 0, perByte - 1) : Uniform(random, 0, 900);
      const int end = first + count;
      const int size = end == 0 ? 1 : (end - 1) / perByte + 1;
      Bytes line = RunLine(random, size);
      const auto exact = std::make_unique<uint8_t[]>(static_cast<size_t>(size));
      std::copy(line.begin(), line.end(), exact.get());

      const auto [expectFirst, expectCount] = PixelExtentByPixels(line.data(), bits, first, count);
      int16_t scanFirst = static_cast<int16_t>(first);
      int16_t scanCount = static_cast<int16_t>(count);
      ASSERT_EQ(ScanPixelExtent(exact.get(), bits, &scanFirst, &scanCount), 0);
      ASSERT_EQ(scanFirst, expectFirst) << "bits " << bits << " round " << round;
      ASSERT_EQ(scanCount, expectCount) << "bits " << bits << " round " << round;

      int16_t edgeFirst = static_cast<int16_t>(first);
      int16_t edgeCount = static_cast<int16_t>(count);
      uint8_t edges[2];
      ASSERT_EQ(ScanEdgeBytes(exact.get(), bits, &edgeFirst, &edgeCount, edges), 0);
      if (expectCount == 0) {
        EXPECT_EQ(edgeFirst, 0);
        EXPECT_EQ(edgeCount, 0);
        continue;
      }
      const int firstByte = expectFirst / perByte;
      const int endPixel = expectFirst + expectCount;
      EXPECT_EQ(edgeFirst, firstByte);
      EXPECT_EQ(edgeCount, std::max(0, endPixel / perByte - firstByte - 1));
    }
  }
}

TEST(FastPathTest, ByteExtentMatchesByteLoops) {
  Random random(16);
  for (int round = 0; round < 1500; ++round) {
    const int16_t shift = static_cast<int16_t>(Uniform(random, 0, 3));
    const int width = Uniform(random, 1, Uniform(random, 0, 3) != 0 ? 200 : 32767);
    const int trailing = Uniform(random, 0, width - 1);
    const int first = Uniform(random, 0, width - trailing - 1);
    const int hi = (width - trailing - 1) >> shift;
    const int lo = first >> shift;
    Bytes line = RunLine(random, hi + 1);
    const auto exact = std::make_unique<uint8_t[]>(static_cast<size_t>(hi) + 1);
    std::copy(line.begin(), line.end(), exact.get());

    const LineExtent extent = {exact.get(), static_cast<int16_t>(width), static_cast<int16_t>(first),
                               static_cast<int16_t>(trailing)};
    int32_t left = -7;
    int32_t right = -7;
    const int16_t blank = ScanByteExtent(extent, shift, &left, &right);
    const auto [expectLeft, expectRight] = NonZeroBytes(line.data(), lo, hi);
    ASSERT_EQ(blank, expectLeft < 0 ? kBlank : kInked) << "round " << round;
    EXPECT_EQ(left, std::max(0, expectLeft)) << "round " << round;
    EXPECT_EQ(right, std::max(0, expectRight)) << "round " << round;
  }
}

// --- Three-level packing ---------------------------------------------------------------

// 2-bit lines of level runs (flat tints pack to repeated blocks), busy
// pixels and blank stretches, with levels 3 among them; every n, first and
// trailing. The whole caller line is compared, not only the packed bytes.
TEST(FastPathTest, TernaryPackingMatchesWindowForm) {
  Random random(1240);
  constexpr uint8_t kTints[] = {0x00, 0x55, 0xAA, 0xFF, 0x1B, 0x66, 0x99, 0x24};
  for (int round = 0; round < 3000; ++round) {
    const int n = Uniform(random, 1, Uniform(random, 0, 2) == 0 ? 60 : 2000);
    Bytes line = RunLine(random, n);
    for (uint8_t &byte : line) {
      if (byte != 0 && byte % 3 == 0) byte = kTints[byte % 8];  // long runs of tints
    }
    const int lastPixelSlack = Uniform(random, 0, 3);  // the range may end inside byte n - 1
    const int end = 4 * n - lastPixelSlack;
    const int first = Uniform(random, 0, 2) == 0 ? 0 : Uniform(random, 0, end - 1);
    const int trailing = Uniform(random, 0, 40);
    if (end + trailing > 32767) continue;

    Bytes expected = line;
    PackTernaryByWindows(expected.data(), n, first / 4);
    const int packed = n - n / 5;
    const auto [left, right] = NonZeroBytes(expected.data(), 0, packed - 1);

    auto context = std::make_unique<OutputContext>();
    context->inputPlaneCount = 1;
    context->linesPerBand = 16;
    context->planes[0].shift = 2;
    context->planes[0].ternaryPack = 1;
    const auto exact = std::make_unique<uint8_t[]>(static_cast<size_t>(n));
    std::copy(line.begin(), line.end(), exact.get());
    RasterLine raster{};
    raster.lineNumber = round;
    raster.planes[0] = {exact.get(), static_cast<int16_t>(end + trailing), static_cast<int16_t>(first),
                        static_cast<int16_t>(trailing), 0};
    PrepareStandardPlanes(context.get(), &raster);

    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), exact.get())) << "round " << round << " n " << n;
    const LineExtent &extent = context->extent[0];
    EXPECT_EQ(extent.width, packed * 4);
    EXPECT_EQ(extent.first, (left < 0 ? packed : left) * 4);
    EXPECT_EQ(extent.trailing, 0);
    const LineState &state = context->planes[0].newLine;
    EXPECT_EQ(state.blank, left < 0 ? kBlank : kInked);
    EXPECT_EQ(state.left, std::max(0, left));
    EXPECT_EQ(state.right, std::max(0, right));
  }
}

// --- The eight-plane split -----------------------------------------------------------------

// The split as first written: every pixel of input bytes 0 .. n - 1 through
// its row's map into an output line cleared to m bytes.
void SplitByPixels(const uint8_t *input, int n, const SplitRow &row, uint8_t *out, int m) {
  const int outBits = 8 >> row.outShift;
  const int perByte = 1 << row.outShift;
  std::fill(out, out + m, 0);
  for (int p = 0; p < 2 * n; ++p) {
    const int value = PixelOf(input, 4, p);
    const int level = value <= row.maxValue ? row.map[static_cast<size_t>(value)] : 0;
    out[p / perByte] |= static_cast<uint8_t>(level << (8 - outBits * (p % perByte + 1)));
  }
}

// Four 4-bit planes of value runs (0 .. 15, so values past a row's accepted
// range occur), blank stretches and noise, with junk outside the range. The
// caller's bytes must be masked as the pixel scans say, each output line must
// match the pixel-by-pixel split, and the extents must match the byte loops.
TEST(FastPathTest, EightPlaneSplitMatchesPixelForm) {
  Random random(51);
  constexpr int16_t kOutShifts[8] = {1, 1, 2, 2, 1, 1, 2, 2};
  for (int round = 0; round < 600; ++round) {
    const int16_t lineWidth =
        static_cast<int16_t>(Uniform(random, 1, Uniform(random, 0, 2) == 0 ? 80 : 5000));
    auto context = std::make_unique<OutputContext>();
    context->inkSet = 7;
    context->inputPlaneCount = 4;
    context->planeCount = 8;
    context->lineWidth = lineWidth;
    context->linesPerBand = 8;
    Bytes buffers[8];
    for (int j = 0; j < 8; ++j) {
      context->planes[j].outShift = kOutShifts[j];
      context->planes[j].newLine = kInitialLine;
      buffers[j].assign(static_cast<size_t>((lineWidth * (8 >> kOutShifts[j]) + 7) / 8 + 1), 0xEE);
      context->extent[j].data = buffers[j].data();
    }
    for (int i = 0; i < 4; ++i) context->planes[i].shift = 1;

    Bytes lines[4];
    std::unique_ptr<uint8_t[]> exact[4];
    int ends[4];
    RasterLine raster{};
    raster.lineNumber = round;
    for (int i = 0; i < 4; ++i) {
      const int width = Uniform(random, 1, lineWidth);
      const int trailing = Uniform(random, 0, std::min(width - 1, 9));
      // Every eighth round: no ink in the range, but pixels beside it that
      // share its edge bytes (odd first, odd end).
      const bool stray = round % 8 == 0 && width - trailing >= 2;
      int first = Uniform(random, 0, 3) == 0 ? Uniform(random, 0, width - trailing - 1) : 0;
      if (stray) first = 1 + 2 * Uniform(random, 0, (width - trailing - 2) / 2);
      const int end = width - trailing;
      const int n = (end - 1) / 2 + 1;
      lines[i] = RunLine(random, n);
      if (stray) {
        std::fill(lines[i].begin(), lines[i].end(), 0);
        lines[i][static_cast<size_t>(first / 2)] |= 0xA0;                // pixel first - 1
        if (end % 2 == 1) lines[i][static_cast<size_t>(n - 1)] |= 0x0B;  // pixel end
      }
      exact[i] = std::make_unique<uint8_t[]>(static_cast<size_t>(n));
      std::copy(lines[i].begin(), lines[i].end(), exact[i].get());
      ends[i] = end;
      raster.planes[i] = {exact[i].get(), static_cast<int16_t>(width), static_cast<int16_t>(first),
                          static_cast<int16_t>(trailing), 0};

      // The caller's line after masking: the ink extent's edge bytes keep
      // only their pixels inside it, and bytes wholly before first are 0.
      const auto [inkFirst, inkCount] = PixelExtentByPixels(lines[i].data(), 4, first, end - first);
      if (inkCount > 0) {
        const int inkEnd = inkFirst + inkCount;
        for (int p = 2 * (inkFirst / 2); p < 2 * ((inkEnd - 1) / 2 + 1); ++p) {
          if (p < inkFirst || p >= inkEnd) {
            lines[i][static_cast<size_t>(p / 2)] &= static_cast<uint8_t>(p % 2 == 0 ? 0x0F : 0xF0);
          }
        }
      }
      std::fill(lines[i].begin(), lines[i].begin() + first / 2, 0);
    }

    SplitEightPlanes(context.get(), &raster);

    for (int i = 0; i < 4; ++i) {
      const int n = static_cast<int>(lines[i].size());
      ASSERT_TRUE(std::equal(lines[i].begin(), lines[i].end(), exact[i].get())) << "round " << round;
      for (int j = i; j < 8; j += 4) {
        const int perByte = 1 << kOutShifts[j];
        const int m = (ends[i] + perByte - 1) / perByte;
        Bytes expected(static_cast<size_t>(m));
        SplitByPixels(lines[i].data(), n, kSplitTable[static_cast<size_t>(j)], expected.data(), m);
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), buffers[j].begin()))
            << "round " << round << " plane " << j;
        const auto [left, right] = NonZeroBytes(expected.data(), 0, m - 1);
        const LineState &state = context->planes[j].newLine;
        EXPECT_EQ(state.blank, left < 0 ? kBlank : kInked) << "round " << round << " plane " << j;
        EXPECT_EQ(state.left, std::max(0, left));
        EXPECT_EQ(state.right, std::max(0, right));
      }
    }
  }
}

}  // namespace
}  // namespace inkband
