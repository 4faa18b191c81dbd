// The separation rules, read back through the halftoned levels: a 16 x 16
// patch of ordered dither prints each plane's amount exactly (every
// threshold once), so the mean level of the patch is the amount the tables
// gave the plane.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "pipeline_test_support.h"

namespace inkband::pipeline::test {
namespace {

constexpr int32_t kPatch = 16;

// Amount 0 .. 1 of every input plane for a flat patch of `pixel` (samples
// of `color` at `bits` bits).
std::vector<double> PlaneAmounts(const Job &job, int16_t color, std::vector<uint16_t> pixel,
                                 int16_t bits = 8) {
  const InkbandPageFormat format = FormatOf(job);
  PipelineHandle pipeline;
  Create(Settings(&format, kPatch, color, INKBAND_DITHER_ORDERED, bits), &pipeline);
  std::vector<uint8_t> row8;
  std::vector<uint16_t> row16;
  for (int32_t x = 0; x < kPatch; ++x) {
    for (uint16_t sample : pixel) {
      row8.push_back(static_cast<uint8_t>(sample));
      row16.push_back(sample);
    }
  }
  std::vector<double> sums(static_cast<size_t>(format.inputPlanes), 0.0);
  for (int32_t y = 0; y < kPatch; ++y) {
    RasterLine line;
    const void *row = bits == 16 ? static_cast<const void *>(row16.data()) : row8.data();
    EXPECT_EQ(inkband_pipeline_convert_line(pipeline, row, y, &line), INKBAND_PIPELINE_OK);
    for (int plane = 0; plane < format.inputPlanes; ++plane) {
      for (uint8_t level : Levels(pipeline, plane, kPatch)) sums[plane] += level;
    }
  }
  for (int plane = 0; plane < format.inputPlanes; ++plane) {
    sums[plane] /= double{kPatch} * kPatch * format.input[plane].maxValue;
  }
  return sums;
}

const Job kCmyk = {.name = "set3"};
const Job kBlackOnly = {.name = "set1", .singlePlane = 1};
const Job kDarkAndLightBlack = {.name = "set5", .media = 7};          // C M Y K k
const Job kLightBlackAlone = {.name = "set4", .kPlane = 1};           // C M Y k
const Job kEightPlane = {.name = "set7", .quality = 0, .media = 51};  // C M Y k, 0-9 0-9 0-7 0-4

double Tone(int tone) { return tone / 255.0; }
double DarkPart(double a) { return std::max(0.0, (a - 1.0 / 3) / (2.0 / 3)); }
double LightPart(double a) { return a <= 1.0 / 3 ? 3 * a : 1 - DarkPart(a); }

TEST(SeparationRulesTest, PlanesPrintTheDocumentedAmounts) {
  struct Case {
    const char *what;
    Job job;
    int16_t color;
    std::vector<uint16_t> pixel;
    std::vector<double> expected;  // by input plane
  };
  const double luma = 1 - (77 * 255 + 128) / 256 / 255.0;  // black of pure red: 1 - its luma
  const double a = Tone(200);
  const Case cases[] = {
      {"gray prints as black", kCmyk, INKBAND_COLOR_GRAY, {55}, {0, 0, 0, Tone(200)}},
      {"gray white", kCmyk, INKBAND_COLOR_GRAY, {255}, {0, 0, 0, 0}},
      {"RGB red", kCmyk, INKBAND_COLOR_RGB, {255, 0, 0}, {0, 1, 1, 0}},
      {"RGB black is black ink alone", kCmyk, INKBAND_COLOR_RGB, {0, 0, 0}, {0, 0, 0, 1}},
      {"RGB under-colour removal",
       kCmyk,
       INKBAND_COLOR_RGB,
       {64, 128, 192},
       {Tone(128), Tone(64), 0, Tone(63)}},
      {"CMYK as it is",
       kCmyk,
       INKBAND_COLOR_CMYK,
       {10, 20, 30, 40},
       {Tone(10), Tone(20), Tone(30), Tone(40)}},
      {"one plane: luma of RGB", kBlackOnly, INKBAND_COLOR_RGB, {255, 0, 0}, {luma}},
      {"one plane: gray", kBlackOnly, INKBAND_COLOR_GRAY, {55}, {Tone(200)}},
      {"one plane: luma of CMYK", kBlackOnly, INKBAND_COLOR_CMYK, {0, 255, 255, 0}, {1 - 77 / 256.0}},
      {"one plane: CMYK black", kBlackOnly, INKBAND_COLOR_CMYK, {0, 0, 0, 255}, {1}},
      {"K and k: light tone, light ink alone",
       kDarkAndLightBlack,
       INKBAND_COLOR_GRAY,
       {255 - 60},
       {0, 0, 0, 0, 3 * Tone(60)}},
      {"K and k: a third exactly", kDarkAndLightBlack, INKBAND_COLOR_GRAY, {255 - 85}, {0, 0, 0, 0, 1}},
      {"K and k: dark tone",
       kDarkAndLightBlack,
       INKBAND_COLOR_GRAY,
       {55},
       {0, 0, 0, DarkPart(a), LightPart(a)}},
      {"k alone: light tone", kLightBlackAlone, INKBAND_COLOR_GRAY, {255 - 60}, {0, 0, 0, 3 * Tone(60)}},
      {"k alone: dark rest as process black",
       kLightBlackAlone,
       INKBAND_COLOR_GRAY,
       {55},
       {DarkPart(a), DarkPart(a), DarkPart(a), 1}},
      {"k alone: process black adds to colour",
       kLightBlackAlone,
       INKBAND_COLOR_CMYK,
       {100, 0, 0, 200},
       {std::min(1.0, Tone(100) + std::round(DarkPart(a) * 255) / 255), DarkPart(a), DarkPart(a), 1}},
      {"eight-plane: full black", kEightPlane, INKBAND_COLOR_GRAY, {0}, {1, 1, 1, 1}},
      {"eight-plane: colour", kEightPlane, INKBAND_COLOR_CMYK, {51, 102, 153, 0}, {0.2, 0.4, 0.6, 0}},
  };
  for (const Case &c : cases) {
    const std::vector<double> amounts = PlaneAmounts(c.job, c.color, c.pixel);
    ASSERT_EQ(amounts.size(), c.expected.size()) << c.what;
    for (size_t plane = 0; plane < amounts.size(); ++plane) {
      EXPECT_NEAR(amounts[plane], c.expected[plane], 0.004) << c.what << ", plane " << plane;
    }
  }
}

// Light and dark ink together print the tone: dark + light / 3 equals it
// over the whole range, and the light ink alone covers up to a third.
TEST(SeparationRulesTest, DarkAndLightKeepDensity) {
  for (int tone = 0; tone <= 255; tone += 15) {
    const std::vector<double> amounts =
        PlaneAmounts(kDarkAndLightBlack, INKBAND_COLOR_GRAY, {static_cast<uint16_t>(255 - tone)});
    EXPECT_NEAR(amounts[3] + amounts[4] / 3, Tone(tone), 0.004) << "tone " << tone;
    if (tone <= 85) {
      EXPECT_EQ(amounts[3], 0) << "tone " << tone;
    }
  }
}

// 16-bit samples 257 x t separate as the 8-bit sample t does, for every
// colour model.
TEST(SeparationRulesTest, SixteenBitsAsEight) {
  const std::map<int16_t, std::vector<std::vector<uint16_t>>> pixels = {
      {INKBAND_COLOR_GRAY, {{0}, {77}, {254}, {255}}},
      {INKBAND_COLOR_RGB, {{0, 0, 0}, {64, 128, 192}, {255, 1, 255}}},
      {INKBAND_COLOR_CMYK, {{10, 20, 30, 40}, {255, 255, 255, 255}, {0, 0, 0, 1}}},
  };
  for (const Job &job : {kCmyk, kLightBlackAlone, kBlackOnly}) {
    for (const auto &[color, list] : pixels) {
      for (const std::vector<uint16_t> &pixel : list) {
        std::vector<uint16_t> wide;
        for (uint16_t sample : pixel) wide.push_back(static_cast<uint16_t>(sample * 257));
        EXPECT_EQ(PlaneAmounts(job, color, wide, 16), PlaneAmounts(job, color, pixel))
            << job.name << " " << color;
      }
    }
  }
}

}  // namespace
}  // namespace inkband::pipeline::test
