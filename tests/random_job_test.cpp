// Random jobs (seeded): every page decodes, and every plane's rows are the
// caller's lines as prepared (three-level planes packed base 3).
#include <gtest/gtest.h>

#include <random>

#include "decoder/stream_decoder.h"
#include "plane_reference.h"
#include "test_support.h"

namespace inkband {
namespace {

using test::Driver;
using test::Line;
using test::Params;
using test::Piece;

// These are the formats the jobs cycle through: a single-plane set, one line a band at 360 dpi,
// 600 dpi, a k-plane flag and several media.
const Params kJobs[] = {
    {.quality = 20, .media = 0, .resolution = 300, .lineWidth = 300, .singlePlane = 1},
    {.quality = 15, .media = 0, .resolution = 360, .lineWidth = 77},
    {.quality = 5, .media = 0, .resolution = 600, .lineWidth = 500},
    {.quality = 10, .media = 0, .resolution = 300, .lineWidth = 123},
    {.quality = 10, .media = 0, .resolution = 600, .lineWidth = 64, .kPlane = 1},
    {.quality = 10, .media = 27, .resolution = 300, .lineWidth = 200},
    {.quality = 5, .media = 56, .resolution = 300, .lineWidth = 96},
    {.quality = 0, .media = 51, .resolution = 300, .lineWidth = 150},
};

TEST(RandomJobTest, PagesDecodeToThePreparedLines) {
  std::mt19937 random(2026);
  int inkedRows = 0;
  // Each of the 24 jobs prints two pages, and each page's stream is decoded on its own.
  for (int job = 0; job < 24; ++job) {
    const Params &params = kJobs[job % std::size(kJobs)];
    SCOPED_TRACE(job);
    Driver driver;
    ASSERT_EQ(driver.Open(params), 0);
    const InkbandPageFormat format = test::FormatOf(params);
    const int inputs = format.inputPlanes;
    for (int page = 0; page < 2; ++page) {
      ASSERT_EQ(driver.Page(params), 0);
      // Outputs before this index belong to earlier pages and are left out of this page's stream.
      size_t firstOutput = driver.outputs.size();
      std::map<std::pair<int, int>, Piece> expected;  // (plane, line) -> row
      int number = static_cast<int>(random() % 40);
      for (int lines = 0; lines < 60; ++lines) {
        Line line(number);
        for (int p = 0; p < inputs; ++p) {
          if (random() % 3 == 0) continue;  // a plane without data
          const int bits = format.input[p].bits;
          auto width = static_cast<int16_t>(random() % (params.lineWidth + 1));
          // `first` is 0 three times in four, else anything up to width. `trailing` is drawn the
          // same way up to width - first, so first + trailing never passes width.
          auto first = static_cast<int16_t>(random() % 4 ? 0 : random() % (width + 1));
          auto trailing = static_cast<int16_t>(random() % 4 ? 0 : random() % (width - first + 1));
          // Holds enough bytes for width pixels at `bits` each, rounded up, plus one more. About
          // two bytes in three are zero, so rows keep runs and blank tails.
          Piece bytes((width * bits + 7) / 8 + 1);
          for (size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = random() % 3 ? 0 : static_cast<uint8_t>(random());
          }
          line.Set(p, bytes, width, first, trailing);
          // Eight-plane jobs are only decoded, not compared row by row. The expected row is built
          // from the fields as the line stored them.
          if (format.inkSet != INKBAND_INK_SET_EIGHT_PLANE) {
            const RasterPlane &plane = line->planes[p];
            expected[{p, number}] =
                reference::PreparedRow(bytes, plane.first, plane.width - plane.trailing,
                                       test::ShiftOfBits(bits), format.input[p].threeLevel != 0);
          }
        }
        // About one line in ten is preceded by a produce and complete with no line, which must not
        // disturb the band.
        if (random() % 10 == 0) {
          ASSERT_EQ(OutputProduce(&driver.handle), 0);
          ASSERT_EQ(OutputComplete(&driver.handle), 0);
        }
        ASSERT_EQ(driver.Line(line.get()), 0) << number;
        // Numbers strictly increase: by 1 to 3 three times in four, else by 1 to 100, which
        // crosses band gaps.
        number += 1 + static_cast<int>(random() % 4 ? random() % 3 : random() % 100);
      }
      ASSERT_EQ(driver.Flush(), 0);

      Piece stream;
      for (size_t o = firstOutput; o < driver.outputs.size(); ++o) {
        for (const Piece &piece : driver.outputs[o]) stream.insert(stream.end(), piece.begin(), piece.end());
      }
      tools::DecodeResult decoded = tools::DecodeStream(stream);
      ASSERT_TRUE(decoded.ok()) << decoded.fault.message << " at " << decoded.fault.offset;
      ASSERT_EQ(decoded.pages.size(), 1u);
      // A plane the decoder lacks counts as an empty row, so lines whose prepared row is empty
      // pass whether or not the plane was sent.
      for (const auto &[where, row] : expected) {
        const tools::DecodedPlane *plane =
            tools::FindPlane(decoded.pages[0], format.input[where.first].letter);
        std::span<const uint8_t> actual =
            plane ? tools::FindRow(*plane, where.second) : std::span<const uint8_t>{};
        EXPECT_EQ(Piece(actual.begin(), actual.end()), row)
            << "plane " << where.first << " line " << where.second;
        inkedRows += row.empty() ? 0 : 1;
      }
    }
  }
  EXPECT_GT(inkedRows, 2000);  // the comparison is not vacuous
}

}  // namespace
}  // namespace inkband
