// Pipeline set-up and calls: every setting accepted at its exact bounds and
// refused one past them, NULL arguments refused, refusals leaving nothing.
#include <gtest/gtest.h>

#include "pipeline_test_support.h"

namespace inkband::pipeline::test {
namespace {

// Each case starts from a valid 100-pixel CMYK ordered-dither setting and changes one field only,
// so a refusal can come from nothing but that field; most fields are tried on their accepted bound
// and one step past it, such as width 1 and INKBAND_PIPELINE_MAX_WIDTH accepted, 0 and max + 1
// refused.
TEST(PipelineSettingsTest, BoundsOfEachSetting) {
  const InkbandPageFormat format = FormatOf({.name = "default"});
  struct Case {
    const char *what;
    // The full settings value, built once per case before the loop runs.
    InkbandPipelineSettings settings;
    int status;
  };
  // with returns a fresh copy for every case; the change lambda takes it by reference, so its one
  // edit lands in the value returned.
  auto with = [&](auto change) {
    InkbandPipelineSettings s = Settings(&format, 100, INKBAND_COLOR_CMYK, INKBAND_DITHER_ORDERED);
    change(s);
    return s;
  };
  // Colours 0, 2 and 5 fall around the accepted gray, RGB and CMYK; any nonzero reserved entry is
  // refused as well.
  const Case cases[] = {
      {"width 1", with([](auto &s) { s.width = 1; }), INKBAND_PIPELINE_OK},
      {"width 0", with([](auto &s) { s.width = 0; }), INKBAND_PIPELINE_BAD_ARGUMENT},
      {"width -1", with([](auto &s) { s.width = -1; }), INKBAND_PIPELINE_BAD_ARGUMENT},
      {"width max", with([](auto &s) { s.width = INKBAND_PIPELINE_MAX_WIDTH; }), INKBAND_PIPELINE_OK},
      {"width max + 1", with([](auto &s) { s.width = INKBAND_PIPELINE_MAX_WIDTH + 1; }),
       INKBAND_PIPELINE_BAD_ARGUMENT},
      {"gray", with([](auto &s) { s.color = INKBAND_COLOR_GRAY; }), INKBAND_PIPELINE_OK},
      {"rgb", with([](auto &s) { s.color = INKBAND_COLOR_RGB; }), INKBAND_PIPELINE_OK},
      {"color 0", with([](auto &s) { s.color = 0; }), INKBAND_PIPELINE_BAD_ARGUMENT},
      {"color 2", with([](auto &s) { s.color = 2; }), INKBAND_PIPELINE_BAD_ARGUMENT},
      {"color 5", with([](auto &s) { s.color = 5; }), INKBAND_PIPELINE_BAD_ARGUMENT},
      {"16 bits", with([](auto &s) { s.bitsPerSample = 16; }), INKBAND_PIPELINE_OK},
      {"bits 7", with([](auto &s) { s.bitsPerSample = 7; }), INKBAND_PIPELINE_BAD_ARGUMENT},
      {"bits 12", with([](auto &s) { s.bitsPerSample = 12; }), INKBAND_PIPELINE_BAD_ARGUMENT},
      {"diffusion", with([](auto &s) { s.dither = INKBAND_DITHER_DIFFUSION; }), INKBAND_PIPELINE_OK},
      {"dither -1", with([](auto &s) { s.dither = -1; }), INKBAND_PIPELINE_BAD_ARGUMENT},
      {"dither 2", with([](auto &s) { s.dither = 2; }), INKBAND_PIPELINE_BAD_ARGUMENT},
      {"reserved", with([](auto &s) { s.reserved[2] = 1; }), INKBAND_PIPELINE_BAD_ARGUMENT},
      {"no format", with([](auto &s) { s.format = nullptr; }), INKBAND_PIPELINE_BAD_ARGUMENT},
  };
  for (const Case &c : cases) {
    int marker = 0;
    // The pointer starts at a non-null local address, so the check below proves that create itself
    // writes NULL on a refusal and does not leave the old value.
    auto *pipeline = reinterpret_cast<InkbandPipeline *>(&marker);  // must become NULL on refusal
    EXPECT_EQ(inkband_pipeline_create(&c.settings, &pipeline), c.status) << c.what;
    EXPECT_EQ(pipeline == nullptr, c.status != INKBAND_PIPELINE_OK) << c.what;
    // destroy runs for every case, accepted or refused, and must leave the pointer NULL either
    // way.
    inkband_pipeline_destroy(&pipeline);
    EXPECT_EQ(pipeline, nullptr);
  }
}

// One 4-bit plane with highest value 15 is the base; the cases show the highest value must fit the
// depth: 1 bit holds at most 1, 2 bits at most 3, 4 bits at most 15, highest value 0 is refused,
// and depths 3 and 8 are refused.
TEST(PipelineSettingsTest, FormatsItCannotFill) {
  struct Case {
    const char *what;
    InkbandPageFormat format;
    int status;
  };
  auto with = [](auto change) {
    InkbandPageFormat f = OnePlaneFormat(4, 15);
    change(f);
    return f;
  };
  const Case cases[] = {
      {"4 bits, 15", with([](auto &) {}), INKBAND_PIPELINE_OK},
      {"4 bits, 16", with([](auto &f) { f.input[0].maxValue = 16; }), INKBAND_PIPELINE_BAD_ARGUMENT},
      {"1 bit, 1", with([](auto &f) {
         // The whole plane is replaced so that letter, depth and highest value change together;
         // setting only bits would leave the highest value at 15.
         f.input[0] = {'K', 1, 0, 1};
       }),
       INKBAND_PIPELINE_OK},
      {"1 bit, 2", with([](auto &f) {
         f.input[0] = {'K', 1, 0, 2};
       }),
       INKBAND_PIPELINE_BAD_ARGUMENT},
      {"2 bits, 3", with([](auto &f) {
         f.input[0] = {'K', 2, 0, 3};
       }),
       INKBAND_PIPELINE_OK},
      {"2 bits, 4", with([](auto &f) {
         f.input[0] = {'K', 2, 0, 4};
       }),
       INKBAND_PIPELINE_BAD_ARGUMENT},
      {"highest 0", with([](auto &f) { f.input[0].maxValue = 0; }), INKBAND_PIPELINE_BAD_ARGUMENT},
      {"3 bits", with([](auto &f) { f.input[0].bits = 3; }), INKBAND_PIPELINE_BAD_ARGUMENT},
      {"8 bits", with([](auto &f) {
         f.input[0] = {'K', 8, 0, 15};
       }),
       INKBAND_PIPELINE_BAD_ARGUMENT},
      {"letter X", with([](auto &f) { f.input[0].letter = 'X'; }), INKBAND_PIPELINE_BAD_ARGUMENT},
      {"second-plane letter", with([](auto &f) { f.input[0].letter = 'K' | INKBAND_SECOND_PLANE; }),
       INKBAND_PIPELINE_OK},
      {"no ink set", with([](auto &f) { f.inkSet = INKBAND_INK_SET_NONE; }), INKBAND_PIPELINE_BAD_ARGUMENT},
      {"8 planes", with([](auto &f) {
         // Every entry copies plane 0, so all eight planes are valid and only the count is tested;
         // nine is refused.
         f.inputPlanes = 8;
         for (auto &plane : f.input) plane = f.input[0];
       }),
       INKBAND_PIPELINE_OK},
      {"9 planes", with([](auto &f) { f.inputPlanes = 9; }), INKBAND_PIPELINE_BAD_ARGUMENT},
      {"0 planes", with([](auto &f) { f.inputPlanes = 0; }), INKBAND_PIPELINE_BAD_ARGUMENT},
  };
  for (const Case &c : cases) {
    const InkbandPipelineSettings settings =
        Settings(&c.format, 64, INKBAND_COLOR_GRAY, INKBAND_DITHER_ORDERED);
    PipelineHandle pipeline;
    // The expected status is compared per case; the format lives in the case itself, which
    // outlasts the call.
    EXPECT_EQ(inkband_pipeline_create(&settings, &pipeline.pipeline), c.status) << c.what;
  }
}

TEST(PipelineSettingsTest, EveryInkSetAccepted) {
  for (const Job &job : EveryInkSet()) {
    const InkbandPageFormat format = FormatOf(job);
    for (int16_t dither : {INKBAND_DITHER_DIFFUSION, INKBAND_DITHER_ORDERED}) {
      PipelineHandle pipeline;
      // Width 4960 for each ink set, in RGB and with both dithers.
      const InkbandPipelineSettings settings = Settings(&format, 4960, INKBAND_COLOR_RGB, dither);
      EXPECT_EQ(inkband_pipeline_create(&settings, &pipeline.pipeline), INKBAND_PIPELINE_OK) << job.name;
    }
  }
}

// Each call gets one null or out-of-range argument while the rest stay valid, so each refusal can
// only come from that argument.
TEST(PipelineSettingsTest, NullArgumentsRefused) {
  const InkbandPageFormat format = FormatOf({.name = "default"});
  const InkbandPipelineSettings settings =
      Settings(&format, 16, INKBAND_COLOR_GRAY, INKBAND_DITHER_DIFFUSION);
  PipelineHandle pipeline;
  // A live gray pipeline lets the null row, null line and null levels buffer be refused on a real
  // pipeline rather than on a null one.
  Create(settings, &pipeline);
  std::vector<uint8_t> row(16, 0);
  RasterLine line;
  // Sixteen bytes, one level per pixel of the 16-pixel width.
  uint8_t levels[16];
  int marker = 0;
  auto *refused = reinterpret_cast<InkbandPipeline *>(&marker);
  EXPECT_EQ(inkband_pipeline_create(nullptr, &refused), INKBAND_PIPELINE_BAD_ARGUMENT);
  EXPECT_EQ(refused, nullptr);  // create clears *out first, even when refusing
  EXPECT_EQ(inkband_pipeline_create(&settings, nullptr), INKBAND_PIPELINE_BAD_ARGUMENT);
  EXPECT_EQ(inkband_pipeline_start_page(nullptr), INKBAND_PIPELINE_BAD_ARGUMENT);
  EXPECT_EQ(inkband_pipeline_convert_line(nullptr, row.data(), 0, &line), INKBAND_PIPELINE_BAD_ARGUMENT);
  EXPECT_EQ(inkband_pipeline_convert_line(pipeline, nullptr, 0, &line), INKBAND_PIPELINE_BAD_ARGUMENT);
  EXPECT_EQ(inkband_pipeline_convert_line(pipeline, row.data(), 0, nullptr), INKBAND_PIPELINE_BAD_ARGUMENT);
  EXPECT_EQ(inkband_pipeline_blank_line(nullptr, 0, &line), INKBAND_PIPELINE_BAD_ARGUMENT);
  EXPECT_EQ(inkband_pipeline_blank_line(pipeline, 0, nullptr), INKBAND_PIPELINE_BAD_ARGUMENT);
  EXPECT_EQ(inkband_pipeline_line_levels(nullptr, 0, levels), INKBAND_PIPELINE_BAD_ARGUMENT);
  EXPECT_EQ(inkband_pipeline_line_levels(pipeline, 0, nullptr), INKBAND_PIPELINE_BAD_ARGUMENT);
  EXPECT_EQ(inkband_pipeline_line_levels(pipeline, -1, levels), INKBAND_PIPELINE_BAD_ARGUMENT);
  // The default format gives four planes here, so 3 is the last index accepted and 4 is refused,
  // as -1 is below the range.
  EXPECT_EQ(inkband_pipeline_line_levels(pipeline, 3, levels), INKBAND_PIPELINE_OK);  // the last plane
  EXPECT_EQ(inkband_pipeline_line_levels(pipeline, 4, levels), INKBAND_PIPELINE_BAD_ARGUMENT);
  // Both a null pointer-to-pointer and a pointer to NULL must be accepted by destroy; the test
  // passes as long as these calls return.
  inkband_pipeline_destroy(nullptr);
  InkbandPipeline *none = nullptr;
  inkband_pipeline_destroy(&none);
}

}  // namespace
}  // namespace inkband::pipeline::test
