// Every choice of every PPD, read through CUPS's own PPD interpreter, gives a
// page header that the filter turns into print parameters that select the
// model's ink set: no model offers a combination that prints nothing.
#include <cups/ppd.h>
#include <cups/raster.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "inkband_page.h"

namespace {

// The options whose choices reach the page header, in the order they vary.
constexpr const char* kHeaderOptions[] = {"ColorModel", "Resolution",   "InkbandQuality",
                                          "MediaType",  "InkbandBlack", "InkbandLevels"};

constexpr double kPointsPerMm = 72.0 / 25.4;

struct Model {
  const char* file;
  int inkSet;  // the set of the default choices; also the PPD's cupsModelNumber
  bool gray;   // offers the Gray colour model
};

constexpr Model kModels[] = {
    {"inkband-color.ppd", INKBAND_INK_SET_CMYK, true},
    {"inkband-mono.ppd", INKBAND_INK_SET_K, true},
    {"inkband-lightblack.ppd", INKBAND_INK_SET_CMYKK, false},
    {"inkband-eightplane.ppd", INKBAND_INK_SET_EIGHT_PLANE, false},
};

void PrintTo(const Model& model, std::ostream* out) { *out << model.file; }

// The header fields the filter reads, as the table in inkband.drv gives them.
PrintParams ParamsFromHeader(const cups_page_header2_t& header) {
  PrintParams params{};
  params.qualityCode = static_cast<int16_t>(header.cupsInteger[0]);
  params.mediaCode = static_cast<int16_t>(header.cupsMediaType);
  params.kPlaneRequest = static_cast<int16_t>(header.cupsInteger[1]);
  params.levelMode = static_cast<int16_t>(header.cupsInteger[2]);
  params.resolution = static_cast<int16_t>(header.HWResolution[0]);
  params.singlePlaneRequest = header.cupsColorSpace == CUPS_CSPACE_W ? 1 : 0;
  params.lineWidth = static_cast<int16_t>(header.cupsWidth);
  return params;
}

struct PpdFile {
  explicit PpdFile(const std::string& path) : ppd(ppdOpenFile(path.c_str())) {}
  ~PpdFile() { ppdClose(ppd); }
  PpdFile(const PpdFile&) = delete;
  PpdFile& operator=(const PpdFile&) = delete;
  ppd_file_t* ppd;
};

std::string PpdPath(const Model& model) { return std::string(INKBAND_PPD_DIR) + "/" + model.file; }

class PpdChoices : public testing::TestWithParam<Model> {};

TEST_P(PpdChoices, DefaultsSelectTheModelsInkSet) {
  PpdFile file(PpdPath(GetParam()));
  ASSERT_NE(file.ppd, nullptr) << ppdErrorString(ppdLastError(nullptr));
  EXPECT_EQ(file.ppd->model_number, GetParam().inkSet);
  ppdMarkDefaults(file.ppd);
  cups_page_header2_t header{};
  ASSERT_EQ(cupsRasterInterpretPPD(&header, file.ppd, 0, nullptr, nullptr), 0) << cupsRasterErrorString();
  EXPECT_EQ(header.HWResolution[0], 600u);
  EXPECT_EQ(header.cupsBitsPerColor, 8u);
  EXPECT_EQ(header.cupsColorSpace, GetParam().inkSet == INKBAND_INK_SET_K ? CUPS_CSPACE_W : CUPS_CSPACE_CMYK);
  PrintParams params = ParamsFromHeader(header);
  EXPECT_EQ(inkband_select_format(&params).inkSet, GetParam().inkSet);
}

// Every combination of the header options' choices.
TEST_P(PpdChoices, EveryCombinationPrints) {
  PpdFile file(PpdPath(GetParam()));
  ASSERT_NE(file.ppd, nullptr);
  std::vector<ppd_option_t*> options;
  for (const char* name : kHeaderOptions) {
    if (ppd_option_t* option = ppdFindOption(file.ppd, name)) {
      options.push_back(option);
    }
  }
  ASSERT_GE(options.size(), 4u);  // colour model, resolution, quality, media at least
  std::vector<int> pick(options.size(), 0);
  bool sawGray = false;
  for (;;) {
    ppdMarkDefaults(file.ppd);
    std::string combination;
    for (size_t i = 0; i < options.size(); ++i) {
      ppdMarkOption(file.ppd, options[i]->keyword, options[i]->choices[pick[i]].choice);
      combination += std::string(options[i]->keyword) + "=" + options[i]->choices[pick[i]].choice + " ";
    }
    cups_page_header2_t header{};
    ASSERT_EQ(cupsRasterInterpretPPD(&header, file.ppd, 0, nullptr, nullptr), 0) << combination;
    EXPECT_EQ(header.cupsBitsPerColor, 8u) << combination;
    PrintParams params = ParamsFromHeader(header);
    InkbandPageFormat format = inkband_select_format(&params);
    EXPECT_NE(format.inkSet, INKBAND_INK_SET_NONE) << combination;
    EXPECT_EQ(format.linesPerBand, header.HWResolution[0] == 300 ? 8 : 16) << combination;
    sawGray = sawGray || header.cupsColorSpace == CUPS_CSPACE_W;
    size_t i = 0;
    while (i < options.size() && ++pick[i] == options[i]->num_choices) {
      pick[i++] = 0;
    }
    if (i == options.size()) {
      break;
    }
  }
  EXPECT_EQ(sawGray, GetParam().gray);
}

// A4, Letter and Legal with 3 mm left, right and top and 5 mm bottom: at
// least that, and less than 0.1 pt more.
TEST_P(PpdChoices, PageSizesKeepTheMargins) {
  PpdFile file(PpdPath(GetParam()));
  ASSERT_NE(file.ppd, nullptr);
  for (const char* name : {"A4", "Letter", "Legal"}) {
    ppd_size_t* size = ppdPageSize(file.ppd, name);
    ASSERT_NE(size, nullptr) << name;
    const double margins[] = {size->left, size->bottom, size->width - size->right, size->length - size->top};
    const double least[] = {3 * kPointsPerMm, 5 * kPointsPerMm, 3 * kPointsPerMm, 3 * kPointsPerMm};
    for (int side = 0; side < 4; ++side) {
      EXPECT_GE(margins[side], least[side]) << name << " side " << side;
      EXPECT_LT(margins[side], least[side] + 0.1) << name << " side " << side;
    }
  }
}

// inkband-NAME.ppd gives the test name NAME.
std::string ModelName(const testing::TestParamInfo<Model>& model) {
  std::string file = model.param.file;
  return file.substr(8, file.size() - 12);
}

INSTANTIATE_TEST_SUITE_P(Models, PpdChoices, testing::ValuesIn(kModels), ModelName);

}  // namespace
