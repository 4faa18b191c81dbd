// The public page format: what inkband_select_format tells a caller is what
// the page set-up then does, for every combination of the selecting fields.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "context/context.h"
#include "inkband_page.h"
#include "test_support.h"

namespace inkband {
namespace {

// "set lines: letters/bits[T]/max ..." for the input planes, then "|" and the
// output planes.
std::string Describe(const InkbandPageFormat &format) {
  // The output starts with set and band height, for example "3 16:". A set with no planes ends as
  // "0 0: |".
  std::string text = std::to_string(format.inkSet);
  text += ' ';
  text += std::to_string(format.linesPerBand);
  text += ':';
  auto planes = [&](const InkbandPlaneFormat *list, int count) {
    for (int i = 0; i < count; ++i) {
      const InkbandPlaneFormat &plane = list[i];
      text += ' ';
      // The letter is printed with INKBAND_SECOND_PLANE masked off, and the bit adds a '2', so a
      // second-half cyan plane reads "C2".
      text += static_cast<char>(plane.letter & ~INKBAND_SECOND_PLANE);
      if (plane.letter & INKBAND_SECOND_PLANE) text += '2';
      // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on
      // chains of string temporaries.
      text += '/';
      text += std::to_string(plane.bits);
      if (plane.threeLevel) text += 'T';
      text += '/';
      text += std::to_string(plane.maxValue);
    }
  };
  // Input planes come first, then " |" and the output planes. The two halves differ only where a
  // set splits its inputs, as in the eight-plane set.
  planes(format.input, format.inputPlanes);
  text += " |";
  planes(format.output, format.outputPlanes);
  return text;
}

// Band height follows resolution and mode: 300 gives 8 lines, 360 with the k-plane gives 1, and
// altMode gives 8. Quality 20, and media 18 at quality 10, select set 0 with no planes, which
// agrees with row 0 and cell (2, 3) of the selection table.
TEST(PageFormatTest, DocumentedSets) {
  struct Case {
    test::Params params;
    const char *expected;
  };
  const Case cases[] = {
      {{}, "3 16: C/2T/2 M/2T/2 Y/1/1 K/1/1 | C/2T/2 M/2T/2 Y/1/1 K/1/1"},
      {{.quality = 5}, "3 16: C/4/15 M/4/15 Y/2/3 K/1/1 | C/4/15 M/4/15 Y/2/3 K/1/1"},
      {{.quality = 5, .levelMode = 1}, "3 16: C/2T/2 M/2T/2 Y/1/1 K/1/1 | C/2T/2 M/2T/2 Y/1/1 K/1/1"},
      {{.quality = 15, .resolution = 300}, "3 8: C/1/1 M/1/1 Y/1/1 K/1/1 | C/1/1 M/1/1 Y/1/1 K/1/1"},
      {{.resolution = 360, .kPlane = 1}, "4 1: C/2T/2 M/2T/2 Y/1/1 k/2T/2 | C/2T/2 M/2T/2 Y/1/1 k/2T/2"},
      {{.media = 15}, "4 16: C/4/15 M/4/15 Y/2/3 k/2/3 | C/4/15 M/4/15 Y/2/3 k/2/3"},
      {{.media = 7}, "5 16: C/2T/2 M/2T/2 Y/1/1 K/1/1 k/2T/2 | C/2T/2 M/2T/2 Y/1/1 K/1/1 k/2T/2"},
      {{.quality = 0, .media = 51},
       "7 16: C/4/9 M/4/9 Y/4/7 k/4/4 | C/4/15 M/4/15 Y/2/3 k/2/3 C2/4/15 M2/4/15 Y2/2/3 k2/2/3"},
      {{.singlePlane = 1}, "1 16: K/1/1 | K/1/1"},
      {{.altMode = 1}, "3 8: C/2T/2 M/2T/2 Y/1/1 K/1/1 | C/2T/2 M/2T/2 Y/1/1 K/1/1"},
      {{.quality = 20}, "0 0: |"},
      {{.quality = 10, .media = 18}, "0 0: |"},
  };
  for (const Case &c : cases) {
    const PrintParams params = test::MakeParams(c.params);
    EXPECT_EQ(Describe(inkband_select_format(&params)), c.expected);
  }
  // A null params pointer yields INKBAND_INK_SET_NONE rather than a format with planes.
  EXPECT_EQ(inkband_select_format(nullptr).inkSet, INKBAND_INK_SET_NONE);
}

TEST(PageFormatTest, ClassesOfCodes) {
  struct Case {
    int16_t quality, media, qualityClass, mediaClass;
  };
  // Codes outside every class (11, 57, -1) give class 0 for both quality and media, the same
  // fallback as QualityIndex and MediaClass.
  for (const Case &c : {Case{0, 51, 4, 10}, Case{5, 8, 3, 1}, Case{10, 56, 2, 14}, Case{15, 0, 1, 0},
                        Case{11, 57, 0, 0}, Case{-1, -1, 0, 0}}) {
    const PrintParams params = test::MakeParams({.quality = c.quality, .media = c.media});
    const InkbandPageFormat format = inkband_select_format(&params);
    EXPECT_EQ(format.qualityClass, c.qualityClass) << c.quality;
    EXPECT_EQ(format.mediaClass, c.mediaClass) << c.media;
  }
}

TEST(PageFormatTest, SplitMapsOfTheEightPlaneSet) {
  const PrintParams params = test::MakeParams({.quality = 0, .media = 51});
  const InkbandPageFormat format = inkband_select_format(&params);
  // Output plane 4 is the first plane of the second half, fed from input plane 0. Its levels table
  // maps each input value from 0 to 9 to an output level.
  const InkbandSplitMap &c2 = format.split[4];
  EXPECT_EQ(c2.inputPlane, 0);
  EXPECT_EQ(c2.outputBits, 4);
  EXPECT_EQ(c2.maxValue, 9);
  const uint8_t expected[INKBAND_SPLIT_VALUES] = {0, 1, 1, 1, 3, 3, 6, 9, 8, 11};
  // The ten levels are compared as strings, so a failure shows them all at once.
  EXPECT_EQ(std::string(c2.levels, c2.levels + 10), std::string(expected, expected + 10));
  // Output plane j reads input plane j % 4 and keeps that input's maxValue, so both halves split
  // the same four inputs.
  for (int j = 0; j < 8; ++j) {
    EXPECT_EQ(format.split[j].inputPlane, j % 4) << j;
    EXPECT_EQ(format.split[j].outputBits, format.output[j].bits) << j;
    EXPECT_EQ(format.split[j].maxValue, format.input[j % 4].maxValue) << j;
  }
}

// Every combination of the selecting fields: the page the library sets up
// has the planes, depths, three-level flags and band height the format says.
TEST(PageFormatTest, AgreesWithPageSetUp) {
  int pages = 0;
  // Quality 3 and media 99 belong to no class and map to index and class 0.
  for (int16_t quality : {0, 5, 10, 15, 3}) {
    for (int16_t media : {0, 7, 27, 18, 15, 16, 28, 42, 31, 36, 51, 50, 53, 54, 56, 99}) {
      for (int16_t single : {0, 1}) {
        for (int16_t kPlane : {0, 1}) {
          for (int16_t level : {0, 1, 2, 3}) {
            // Resolution is varied because it changes linesPerBand, not the ink set.
            for (int16_t resolution : {300, 600, 720}) {
              const PrintParams params = test::MakeParams({.quality = quality,
                                                           .media = media,
                                                           .resolution = resolution,
                                                           .lineWidth = 40,
                                                           .singlePlane = single,
                                                           .kPlane = kPlane,
                                                           .levelMode = level});
              const InkbandPageFormat format = inkband_select_format(&params);
              OutputContext *handle = nullptr;
              ASSERT_EQ(OutputOpen(&handle), OUTPUT_OPENED);
              // OutputInitTwo must reject exactly the combinations the format marks as NONE. The
              // handle is still closed before skipping, so each iteration opens and closes one
              // context.
              const int16_t job = OutputInitTwo(&handle, &params, sizeof params);
              if (format.inkSet == INKBAND_INK_SET_NONE) {
                EXPECT_EQ(job, OUTPUT_BAD_ARGUMENT);
                OutputClose(&handle);
                continue;
              }
              ASSERT_EQ(job, OUTPUT_OK);
              // The plane fields of the context are compared only after OutputInitPart has set up
              // the page.
              ASSERT_EQ(OutputInitPart(&handle, &params), OUTPUT_OK);
              const OutputContext &page = *handle;
              char where[48];
              std::snprintf(where, sizeof where, "%d/%d/%d%d%d", quality, media, single, kPlane, level);
              EXPECT_EQ(page.inkSet, format.inkSet) << where;
              EXPECT_EQ(page.inputPlaneCount, format.inputPlanes) << where;
              EXPECT_EQ(page.planeCount, format.outputPlanes) << where;
              EXPECT_EQ(page.linesPerBand, format.linesPerBand) << where;
              for (int i = 0; i < format.inputPlanes; ++i) {
                // Depth is stored as a shift with bits = 8 >> shift: shift 1 gives 4 bits, 2 gives
                // 2 and 3 gives 1.
                EXPECT_EQ(8 >> page.planes[i].shift, format.input[i].bits) << where << " plane " << i;
                EXPECT_EQ(page.planes[i].ternaryPack != 0, format.input[i].threeLevel != 0) << where;
              }
              // Output depths are checked only for the eight-plane set, the one case where outputs
              // differ from inputs.
              for (int j = 0; j < format.outputPlanes && format.inkSet == INKBAND_INK_SET_EIGHT_PLANE; ++j) {
                EXPECT_EQ(8 >> page.planes[j].outShift, format.output[j].bits) << where << " plane " << j;
              }
              OutputClose(&handle);
              ++pages;
            }
          }
        }
      }
    }
  }
  // The loops cover 1920 combinations. Requiring more than 300 set-ups keeps a selection that
  // rejects nearly everything from passing without checking anything.
  EXPECT_GT(pages, 300);
}

}  // namespace
}  // namespace inkband
