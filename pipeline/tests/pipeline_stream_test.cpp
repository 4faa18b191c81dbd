// Converted lines through the ten entry points: the library accepts every
// line the pipeline makes for every ink set, dither and colour model; the
// same page gives the same stream; and one fixed job matches its golden
// stream in golden/ on every platform. INKBAND_UPDATE_GOLDEN=1 rewrites it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "pipeline_test_support.h"

namespace inkband::pipeline::test {
namespace {

// Row y of a test page of `width` pixels: paper, text-like strokes, a
// gradient, a flat tint, full ink and noise-like detail, in bands of rows;
// samples of `color` (gray and RGB as light, CMYK as ink).
std::vector<uint8_t> PageRow(int32_t width, int16_t color, int32_t y) {
  std::vector<uint8_t> row(static_cast<size_t>(width) * color, color == INKBAND_COLOR_CMYK ? 0 : 255);
  const int band = (y / 6) % 6;
  for (int32_t x = 0; x < width; ++x) {
    int ink[4] = {0, 0, 0, 0};  // C M Y K, 0 .. 255
    switch (band) {
      case 0: break;  // paper
      case 1:
        if ((x / 3) % 5 == 0) ink[3] = 255;  // strokes
        break;
      case 2:
        for (int c = 0; c < 4; ++c) ink[c] = (x * 255 / width + 64 * c) % 256;  // gradients
        break;
      case 3: ink[0] = 40, ink[1] = 120, ink[2] = 200; break;  // a tint
      case 4:
        for (int &i : ink) i = 255;  // full ink
        break;
      default:
        for (int c = 0; c < 4; ++c) ink[c] = (x * 73 + y * 151 + c * 29) % 256;  // detail
        break;
    }
    uint8_t *p = &row[static_cast<size_t>(x) * color];
    if (color == INKBAND_COLOR_CMYK) {
      for (int c = 0; c < 4; ++c) p[c] = static_cast<uint8_t>(ink[c]);
    } else if (color == INKBAND_COLOR_RGB) {
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::max(0, 255 - ink[c] - ink[3]));
    } else {
      p[0] = static_cast<uint8_t>(255 - std::max({ink[0], ink[1], ink[2], ink[3]}));
    }
  }
  return row;
}

// One page of `rows` rows through a pipeline and an open job; every
// seventh row goes as a blank line.
void SendPage(StreamJob *job, const PrintParams &params, InkbandPipeline *pipeline, int16_t color,
              int32_t width, int32_t rows) {
  job->StartPage(params);
  ASSERT_EQ(inkband_pipeline_start_page(pipeline), INKBAND_PIPELINE_OK);
  for (int32_t y = 0; y < rows; ++y) {
    RasterLine line;
    if (y % 7 == 6) {
      ASSERT_EQ(inkband_pipeline_blank_line(pipeline, y, &line), INKBAND_PIPELINE_OK);
    } else {
      const std::vector<uint8_t> row = PageRow(width, color, y);
      ASSERT_EQ(inkband_pipeline_convert_line(pipeline, row.data(), y, &line), INKBAND_PIPELINE_OK);
    }
    job->Send(&line);
  }
  job->EndPage();
}

std::vector<uint8_t> Stream(const Job &fixture, int16_t color, int16_t dither, int32_t width, int32_t rows) {
  const PrintParams params = MakePrintParams(fixture, width);
  const InkbandPageFormat format = inkband_select_format(&params);
  PipelineHandle pipeline;
  Create(Settings(&format, width, color, dither), &pipeline);
  StreamJob job;
  job.Open(params);
  SendPage(&job, params, pipeline, color, width, rows);
  return job.stream;
}

TEST(PipelineStreamTest, LibraryAcceptsEveryLine) {
  for (const Job &fixture : EveryInkSet()) {
    for (int16_t dither : {INKBAND_DITHER_DIFFUSION, INKBAND_DITHER_ORDERED}) {
      for (int16_t color : {INKBAND_COLOR_GRAY, INKBAND_COLOR_RGB, INKBAND_COLOR_CMYK}) {
        SCOPED_TRACE(std::string(fixture.name) + " dither " + std::to_string(dither) + " color " +
                     std::to_string(color));
        const std::vector<uint8_t> stream = Stream(fixture, color, dither, 301, 80);
        EXPECT_GT(stream.size(), 100u);
        if (HasFatalFailure()) return;
      }
    }
  }
}

TEST(PipelineStreamTest, SamePageSameStream) {
  for (int16_t dither : {INKBAND_DITHER_DIFFUSION, INKBAND_DITHER_ORDERED}) {
    const Job fixture = {.name = "set5", .media = 7};
    EXPECT_EQ(Stream(fixture, INKBAND_COLOR_RGB, dither, 203, 50),
              Stream(fixture, INKBAND_COLOR_RGB, dither, 203, 50));
  }
}

// A two-page job of ink set 5 (C M Y K k: three-level, 1-bit, light and
// dark black) from RGB rows: error diffusion on page one, ordered dither on
// page two.
std::string GoldenJob() {
  constexpr int32_t kWidth = 64, kRows = 40;
  const Job fixture = {.name = "set5", .media = 7, .resolution = 300};
  const PrintParams params = MakePrintParams(fixture, kWidth);
  const InkbandPageFormat format = inkband_select_format(&params);
  StreamJob job;
  job.Open(params);
  std::string text;
  for (int16_t dither : {INKBAND_DITHER_DIFFUSION, INKBAND_DITHER_ORDERED}) {
    PipelineHandle pipeline;
    Create(Settings(&format, kWidth, INKBAND_COLOR_RGB, dither), &pipeline);
    job.stream.clear();
    SendPage(&job, params, pipeline, INKBAND_COLOR_RGB, kWidth, kRows);
    text += std::string("# page, ") + (dither == INKBAND_DITHER_DIFFUSION ? "diffusion" : "ordered") + "\n";
    text += Hex(job.stream);
  }
  return text;
}

TEST(PipelineStreamTest, MatchesGolden) {
  const std::string path = std::string(INKBAND_PIPELINE_GOLDEN_DIR) + "/pipeline_set5_rgb.hex";
  const std::string actual = GoldenJob();
  if (std::getenv("INKBAND_UPDATE_GOLDEN") != nullptr) std::ofstream(path) << actual;
  std::ifstream file(path);
  ASSERT_TRUE(file) << "missing fixture " << path;
  std::stringstream expected;
  expected << file.rdbuf();
  EXPECT_EQ(actual, expected.str());
}

}  // namespace
}  // namespace inkband::pipeline::test
