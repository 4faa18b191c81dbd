// Row code of band data blocks: golden bytes, round trips and the size bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "format/command_layouts.h"
#include "format/row_encoder.h"
#include "row_code_reference.h"

namespace inkband {
namespace {

using Bytes = std::vector<uint8_t>;
using reference::FromRuns;
using reference::WorstCase;

// --- Building inputs -------------------------------------------------------

Bytes Hex(const char *text) {
  Bytes out;
  for (const char *p = text; *p != '\0';) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    out.push_back(static_cast<uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
    p += 2;
  }
  return out;
}

Bytes Repeat(uint8_t value, int count) { return Bytes(static_cast<size_t>(count), value); }

// `count` different bytes 0x00, 0x01, ... (count <= 256).
Bytes Distinct(int count) {
  Bytes out;
  for (int i = 0; i < count; ++i) out.push_back(static_cast<uint8_t>(i));
  return out;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// PackBytes into a buffer of exactly PackBytesBound bytes, so that the
// sanitizer build catches a write past the bound.
Bytes Pack(const Bytes &in) {
  Bytes out(static_cast<size_t>(PackBytesBound(static_cast<int32_t>(in.size()))));
  const uint16_t written = PackBytes(out.data(), in.data(), static_cast<uint16_t>(in.size()));
  EXPECT_LE(written, out.size());
  out.resize(std::min<size_t>(written, out.size()));
  return out;
}

// Checks what holds for every input: the code reads back to the input, has
// no terminator in header position, stays within the bound and matches the
// clear form.
void ExpectSoundCode(const Bytes &in, const Bytes &code) {
  const reference::DecodedGroups decoded = reference::DecodeGroups(code);
  EXPECT_FALSE(decoded.terminated) << "0x80 in header position at byte " << decoded.used - 1;
  EXPECT_FALSE(decoded.truncated);
  EXPECT_FALSE(decoded.splitRun);
  EXPECT_EQ(decoded.used, code.size());
  EXPECT_TRUE(decoded.bytes == in) << "decoded input differs, size " << in.size();
  EXPECT_LE(static_cast<int32_t>(code.size()), PackBytesBound(static_cast<int32_t>(in.size())));
  EXPECT_TRUE(code == reference::PackByRuns(in)) << "differs from the clear form, size " << in.size();
}

// --- PackBytes -----------------------------------------------------------------

struct PackCase {
  const char *name;
  Bytes input;
  Bytes expected;
};

TEST(PackBytes, GoldenBytes) {
  const PackCase cases[] = {
      {"empty", {}, {}},
      {"single", Hex("41"), Hex("00 41")},
      {"pair", Hex("41 41"), Hex("FF 41")},
      {"two different", Hex("41 42"), Hex("01 41 42")},
      {"triple", Hex("41 41 41"), Hex("FE 41")},
      {"pair folds into open group", Hex("41 42 42"), Hex("02 41 42 42")},
      {"folded pair keeps group open", Hex("41 42 42 43"), Hex("03 41 42 42 43")},
      {"pair then single", Hex("41 41 42"), Hex("FF 41 00 42")},
      {"triple closes group", Hex("41 42 42 42"), Hex("00 41 FE 42")},
      {"128 copies", Repeat(0x41, 128), Hex("81 41")},
      {"129 copies", Repeat(0x41, 129), Hex("81 41 00 41")},
      {"130 copies", Repeat(0x41, 130), Hex("81 41 FF 41")},
      {"256 copies", Repeat(0x41, 256), Hex("81 41 81 41")},
      {"257 copies", Repeat(0x41, 257), Hex("81 41 81 41 00 41")},
      {"128 distinct", Distinct(128), Cat({Hex("7F"), Distinct(128)})},
      {"129 distinct", Distinct(129), Cat({Hex("7F"), Distinct(128), Hex("00 80")})},
      {"125 distinct, pair, single fill the group", Cat({Distinct(125), Hex("EE EE F0")}),
       Cat({Hex("7F"), Distinct(125), Hex("EE EE F0")})},
      {"126 distinct, pair does not fit", Cat({Distinct(126), Hex("EE EE")}),
       Cat({Hex("7D"), Distinct(126), Hex("01 EE EE")})},
      {"127 distinct, pair does not fit", Cat({Distinct(127), Hex("EE EE")}),
       Cat({Hex("7E"), Distinct(127), Hex("01 EE EE")})},
      {"remainder after long run opens a group", Cat({Hex("01 02"), Repeat(0x09, 129), Hex("03")}),
       Hex("01 01 02 81 09 01 09 03")},
      {"zero byte", Hex("00"), Hex("00 00")},
      {"three zero bytes", Hex("00 00 00"), Hex("FE 00")},
      // Beyond the worked examples: the closed 128-byte group does not take
      // the next byte, and a pair after it is a repeat group.
      {"byte after a full group", Cat({Distinct(128), Hex("EE")}),
       Cat({Hex("7F"), Distinct(128), Hex("00 EE")})},
      {"pair after a full group", Cat({Distinct(128), Hex("EE EE")}),
       Cat({Hex("7F"), Distinct(128), Hex("FF EE")})},
      {"0x80 as data", Hex("80 80 80 7F 80"), Hex("FE 80 01 7F 80")},
  };
  for (const PackCase &c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes code = Pack(c.input);
    EXPECT_TRUE(code == c.expected);
    ExpectSoundCode(c.input, code);
  }
}

// Random strings made of runs: lengths mostly 1 to 2 or 1 to 3 (where the
// literal-group rules decide), sometimes long, over alphabets from one value
// to all 256.
TEST(PackBytes, RandomRunsRoundTripWithinBound) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> sizeOf(0, 20000);
  std::uniform_int_distribution<int> alphabetOf(1, 256);
  std::uniform_int_distribution<int> longRun(4, 400);
  std::uniform_int_distribution<int> percent(0, 99);
  for (int trial = 0; trial < 300; ++trial) {
    const size_t size = static_cast<size_t>(trial < 40 ? trial : sizeOf(random));
    const int alphabet = alphabetOf(random);
    const int longShare = percent(random) / 4;  // 0 .. 24 % of the runs are long
    // Without runs of three, literal groups grow long enough for the rules
    // about full groups and pairs that no longer fit.
    std::uniform_int_distribution<int> shortRun(1, percent(random) < 50 ? 2 : 3);
    std::uniform_int_distribution<int> valueOf(0, alphabet - 1);
    Bytes in;
    while (in.size() < size) {
      const int run = percent(random) < longShare ? longRun(random) : shortRun(random);
      const uint8_t value = static_cast<uint8_t>(valueOf(random) * 255 / std::max(1, alphabet - 1));
      in.insert(in.end(), std::min<size_t>(static_cast<size_t>(run), size - in.size()), value);
    }
    SCOPED_TRACE("trial " + std::to_string(trial));
    ExpectSoundCode(in, Pack(in));
  }
}

// The code depends only on where equal neighbours are, so running through
// every split of n bytes into runs covers every input of n bytes: none
// exceeds the bound and the longest reaches it.
TEST(PackBytes, EveryRunPatternOfShortInputs) {
  for (int n = 1; n <= 16; ++n) {
    size_t longest = 0;
    for (uint32_t cuts = 0; cuts < (1u << (n - 1)); ++cuts) {
      std::vector<int> runs(1, 1);
      for (int i = 1; i < n; ++i) {
        if (cuts & (1u << (i - 1))) {
          runs.push_back(1);
        } else {
          ++runs.back();
        }
      }
      const Bytes in = FromRuns(runs);
      const Bytes code = Pack(in);
      longest = std::max(longest, code.size());
      if (static_cast<int32_t>(code.size()) > PackBytesBound(n)) {
        ADD_FAILURE() << "n " << n << " pattern " << cuts << " packs to " << code.size();
      }
    }
    EXPECT_EQ(static_cast<int32_t>(longest), PackBytesBound(n)) << "n " << n;
  }
}

// Searches every sequence of run lengths (up to 260, past the split of long
// runs) for the longest code, following the encoder's states: no open group,
// or an open literal group of 1 .. 127 bytes. The search finds exactly the
// bound, including the dip at n = 126k + 1; the crafted input below reaches it
// through the real encoder.
TEST(PackBytes, WorstCaseSearchFindsTheBound) {
  constexpr int kMaxN = 640;
  constexpr int kStates = 128;  // 0: no open group; s: open group of s bytes
  constexpr int kUnreached = -1;
  std::vector<std::array<int, kStates>> longest(kMaxN + 1);
  for (auto &row : longest) row.fill(kUnreached);
  longest[0][0] = 0;
  for (int n = 0; n < kMaxN; ++n) {
    for (int s = 0; s < kStates; ++s) {
      if (longest[n][s] == kUnreached) continue;
      for (int run = 1; run <= std::min(260, kMaxN - n); ++run) {
        int written = 0;
        int next = 0;
        if (s != 0 && run == 1) {
          written = 1;
          next = s + 1 == 128 ? 0 : s + 1;
        } else if (s != 0 && run == 2) {
          written = s <= 125 ? 2 : 3;
          next = s <= 125 ? s + 2 : 2;
        } else {
          written = 2 * ((run + 127) / 128);
          next = run % 128 == 1 ? 1 : 0;
        }
        int &best = longest[n + run][next];
        best = std::max(best, longest[n][s] + written);
      }
    }
  }
  for (int n = 0; n <= kMaxN; ++n) {
    const int found = *std::max_element(longest[n].begin(), longest[n].end());
    EXPECT_EQ(found, PackBytesBound(n)) << "n " << n;
  }
}

TEST(PackBytes, CraftedWorstCaseReachesTheBound) {
  std::vector<int> sizes;
  for (int n = 0; n <= 1000; ++n) sizes.push_back(n);
  for (int n : {3507, 3508, 12601, 20000, static_cast<int>(kMaxPackCount)}) sizes.push_back(n);
  for (int n : sizes) {
    const Bytes in = WorstCase(n);
    ASSERT_EQ(in.size(), static_cast<size_t>(n));
    const Bytes code = Pack(in);
    EXPECT_EQ(static_cast<int32_t>(code.size()), PackBytesBound(n)) << "n " << n;
    if (n % 97 == 0 || n > 1000) ExpectSoundCode(in, code);
  }
}

// --- EncodeLine ----------------------------------------------------------------

// A band buffer of kBandChunkSize bytes with the block header in front and
// `rows` bytes of earlier rows (all terminators) behind it.
struct Band {
  Bytes buffer = Bytes(kBandChunkSize, 0xCC);
  BufferChunk chunk{};

  explicit Band(uint16_t rows = 0) {
    std::copy(kBandHeader.begin(), kBandHeader.end(), buffer.begin());
    std::fill_n(buffer.begin() + kBandHeaderSize, rows, kRowTerminator);
    buffer[kBandLengthOffset] = static_cast<uint8_t>(rows);
    buffer[kBandLengthOffset + 1] = static_cast<uint8_t>(rows >> 8);
    chunk.base = chunk.start = buffer.data();
    chunk.cursor = chunk.start + kBandHeaderSize + rows;
    chunk.capacity = kBandChunkSize;
  }
  uint16_t Length() const {
    return static_cast<uint16_t>(buffer[kBandLengthOffset] | buffer[kBandLengthOffset + 1] << 8);
  }
};

LineState Inked(int32_t left, int32_t right) {
  LineState line = kInitialLine;
  line.left = left;
  line.right = right;
  line.blank = kInked;
  return line;
}

struct RowCase {
  const char *name;
  Bytes line;
  LineState state;
  uint16_t earlierRows;  // bytes already in the block
  Bytes expected;
};

TEST(EncodeLine, GoldenRows) {
  const RowCase cases[] = {
      {"blank line", Hex("00 00"), kInitialLine, 0, Hex("80")},
      {"zero run, runs, single", Hex("00 00 00 41 41 41 42 00"), Inked(3, 6), 0, Hex("FE 00 FE 41 00 42 80")},
      {"one zero byte in front", Hex("00 41"), Inked(1, 1), 0, Hex("00 00 00 41 80")},
      {"128 zero bytes", Cat({Repeat(0, 128), Hex("07")}), Inked(128, 128), 0, Hex("81 00 00 07 80")},
      {"129 zero bytes", Cat({Repeat(0, 129), Hex("07")}), Inked(129, 129), 0, Hex("81 00 00 00 00 07 80")},
      {"200 zero bytes", Cat({Repeat(0, 200), Hex("07 07")}), Inked(200, 201), 0,
       Hex("81 00 B9 00 FF 07 80")},
      {"trailing zero not written", Hex("55 55 00"), Inked(0, 1), 0, Hex("FF 55 80")},
      {"appends to a block of 10", Hex("00 41"), Inked(1, 1), 10, Hex("00 00 00 41 80")},
      {"length carries into its high byte", Hex("00 00 00 00 01"), Inked(4, 4), 0x01FE,
       Hex("FD 00 00 01 80")},
  };
  for (const RowCase &c : cases) {
    SCOPED_TRACE(c.name);
    Band band(c.earlierRows);
    uint8_t *const rowStart = band.chunk.cursor;
    EncodeLine(c.state, &band.chunk, c.line.data());
    EXPECT_TRUE(Bytes(rowStart, band.chunk.cursor) == c.expected);
    EXPECT_EQ(band.Length(), c.earlierRows + c.expected.size());
    EXPECT_EQ(*band.chunk.cursor, 0xCC) << "wrote past the row";
    EXPECT_EQ(band.chunk.start, band.buffer.data());
    EXPECT_TRUE(
        std::equal(kBandHeader.begin(), kBandHeader.begin() + kBandLengthOffset, band.buffer.begin()));
  }
}

// Random lines of random width with random inked extents, blank ones among
// them, appended to one band until it would be full: each row reads back to
// its line up to `right`, stays within RowBound, and the rows add up to the
// block length.
TEST(EncodeLine, RandomLinesRoundTripWithinRowBound) {
  std::mt19937 random(7016);
  std::uniform_int_distribution<int> widthOf(1, 4000);
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<int> runOf(1, 3);
  std::uniform_int_distribution<int> byteOf(0, 255);
  for (int bandIndex = 0; bandIndex < 6; ++bandIndex) {
    Band band;
    int32_t rows = 0;
    for (;;) {
      const int width = widthOf(random);
      if (band.chunk.cursor - band.chunk.start + RowBound(width) > kBandChunkSize) break;
      Bytes line(static_cast<size_t>(width), 0);
      const bool blank = percent(random) < 15;
      std::uniform_int_distribution<int> positionOf(0, width - 1);
      int32_t left = positionOf(random);
      int32_t right = positionOf(random);
      if (left > right) std::swap(left, right);
      if (percent(random) < 10) left = std::min<int32_t>(1, right);  // the costly one-zero prefix
      const int zeroShare = percent(random) / 2;
      for (int32_t i = left; !blank && i <= right;) {
        const uint8_t value = percent(random) < zeroShare ? 0 : static_cast<uint8_t>(byteOf(random) % 4 + 1);
        for (int k = runOf(random); k > 0 && i <= right; --k) line[static_cast<size_t>(i++)] = value;
      }
      if (!blank) {
        line[static_cast<size_t>(left)] = 0x11;
        line[static_cast<size_t>(right)] = 0x22;
      }
      const LineState state = blank ? kInitialLine : Inked(left, right);

      uint8_t *const rowStart = band.chunk.cursor;
      EncodeLine(state, &band.chunk, line.data());
      const size_t rowSize = static_cast<size_t>(band.chunk.cursor - rowStart);
      rows += static_cast<int32_t>(rowSize);
      SCOPED_TRACE("width " + std::to_string(width) + " left " + std::to_string(left) + " right " +
                   std::to_string(right));
      EXPECT_LE(static_cast<int32_t>(rowSize), RowBound(width));
      const reference::DecodedGroups decoded = reference::DecodeGroups({rowStart, rowSize});
      EXPECT_TRUE(decoded.terminated);
      EXPECT_EQ(decoded.used, rowSize);
      const Bytes expected = blank ? Bytes() : Bytes(line.begin(), line.begin() + right + 1);
      EXPECT_TRUE(decoded.bytes == expected);
    }
    EXPECT_EQ(band.Length(), rows);
    EXPECT_GT(rows, kMaxBandLength - RowBound(4000));
  }
}

// One zero byte in front of the worst case of PackBytes is the worst row; 16
// such rows of the widest 4-bit line fill a band without overflowing it.
TEST(EncodeLine, WorstRowReachesRowBound) {
  for (int width : {1, 2, 3, 127, 128, 129, 253, 3508}) {
    Bytes line = Cat({Repeat(0, width > 1 ? 1 : 0), WorstCase(width > 1 ? width - 1 : 1)});
    const LineState state = Inked(width > 1 ? 1 : 0, width - 1);
    Band band;
    EncodeLine(state, &band.chunk, line.data());
    EXPECT_EQ(band.Length(), RowBound(width)) << "width " << width;
  }

  Band band;
  const Bytes line = Cat({Repeat(0, 1), WorstCase(3507)});
  for (int row = 0; row < 16; ++row) EncodeLine(Inked(1, 3507), &band.chunk, line.data());
  EXPECT_EQ(band.Length(), 16 * RowBound(3508));
  EXPECT_LE(band.Length(), kMaxBandLength);
  EXPECT_EQ(band.chunk.cursor - band.chunk.start, kBandHeaderSize + band.Length());
}

}  // namespace
}  // namespace inkband
