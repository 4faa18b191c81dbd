// Every choice a driver offers selects the driver's ink set in the library's
// own selection, at both resolutions; names and codes map as documented.
#include "driver_table.h"

#include <gtest/gtest.h>

#include <string>

#include "inkband_page.h"

namespace inkband::app {
namespace {

// For every driver row, each of the three print qualities, each media type the row lists and both
// resolutions, the selected ink set must be the row's own, whatever quality or media was chosen.
TEST(DriverTable, EveryQualityMediaAndResolutionSelectsTheRowsInkSet) {
  for (const DriverRow &row : DriverRows()) {
    for (int quality : {IPP_QUALITY_DRAFT, IPP_QUALITY_NORMAL, IPP_QUALITY_HIGH}) {
      for (int media = 0; media < row.mediaTypes; ++media) {
        for (int dpi : {300, 600}) {
          const PrintParams params = MakeJobParams(row, quality, row.media[media].keyword, dpi, 4960);
          const InkbandPageFormat format = inkband_select_format(&params);
          SCOPED_TRACE(std::string(row.name) + " quality " + std::to_string(quality) + " " +
                       row.media[media].keyword + " " + std::to_string(dpi));
          EXPECT_EQ(format.inkSet, row.inkSet);
          // Band height follows the resolution alone: 16 lines at 600 dpi, 8 at 300.
          EXPECT_EQ(format.linesPerBand, dpi == 600 ? 16 : 8);
          // The requested line width, 4960, must reach the parameters unchanged.
          EXPECT_EQ(params.lineWidth, 4960);
        }
      }
    }
  }
}

// Codes depend on the driver as well as the quality: draft gives 15 for inkband_cmyk but 10 for
// inkband_cmykk.
TEST(DriverTable, QualityCodesByPrintQuality) {
  struct Case {
    const char *driver;
    int quality;
    int16_t code;
  };
  const Case cases[] = {
      {"inkband_cmyk", IPP_QUALITY_DRAFT, 15},  {"inkband_cmyk", IPP_QUALITY_NORMAL, 10},
      {"inkband_cmyk", IPP_QUALITY_HIGH, 5},    {"inkband_cmyk", 0, 10},  // no print-quality: normal
      {"inkband_cmykk", IPP_QUALITY_DRAFT, 10}, {"inkband_cmykk", IPP_QUALITY_HIGH, 5},
      {"inkband_k", IPP_QUALITY_DRAFT, 15},     {"inkband_eight", IPP_QUALITY_HIGH, 0},
  };
  for (const Case &c : cases) {
    const DriverRow *row = FindDriverRow(c.driver);
    ASSERT_NE(row, nullptr) << c.driver;
    EXPECT_EQ(QualityCodeFor(*row, c.quality), c.code) << c.driver << " " << c.quality;
  }
}

TEST(DriverTable, MediaTypesNameTheirCodesAndUnknownNamesFallBackToTheFirst) {
  const DriverRow *five = FindDriverRow("inkband_cmykk");
  ASSERT_NE(five, nullptr);
  EXPECT_EQ(MediaCodeFor(*five, "media-code-8"), 8);
  EXPECT_EQ(MediaCodeFor(*five, "media-code-56"), 56);
  // 'stationery' and null both give 7, the code this test expects from the row's first media type
  // when no keyword matches.
  EXPECT_EQ(MediaCodeFor(*five, "stationery"), 7);
  EXPECT_EQ(MediaCodeFor(*five, nullptr), 7);
  for (const DriverRow &row : DriverRows()) {
    for (int i = 0; i < row.mediaTypes; ++i) {
      const std::string keyword = row.media[i].keyword;
      // Keywords carry their codes: code 0 is named stationery, and any other code is media-code-
      // plus its decimal value, such as media-code-56.
      EXPECT_EQ(keyword,
                row.media[i].code == 0 ? "stationery" : "media-code-" + std::to_string(row.media[i].code));
    }
  }
}

TEST(DriverTable, NamesAreFoundExactly) {
  EXPECT_NE(FindDriverRow("inkband_k"), nullptr);
  // Lookup is exact: a different case or a bare prefix finds nothing, and null gives null.
  EXPECT_EQ(FindDriverRow("inkband_K"), nullptr);
  EXPECT_EQ(FindDriverRow("inkband_"), nullptr);
  EXPECT_EQ(FindDriverRow(nullptr), nullptr);
  // There is one PAPPL driver entry per table row.
  EXPECT_EQ(PapplDrivers().size(), DriverRows().size());
}

}  // namespace
}  // namespace inkband::app
