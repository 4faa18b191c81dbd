// Helpers of the pipeline tests: print parameters for every ink set, a
// pipeline that frees itself, synthetic image rows and a job that sends
// converted lines through the ten entry points.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "inkband.h"
#include "inkband_page.h"
#include "inkband_pipeline.h"

namespace inkband::pipeline::test {

// The print-parameter fields that choose an ink set and its depths.
struct Job {
  const char *name;
  int16_t quality = 10;
  int16_t media = 0;
  int16_t resolution = 600;
  int16_t singlePlane = 0;
  int16_t kPlane = 0;
};

// One job per ink set and depth combination the selection gives.
inline const std::vector<Job> &EveryInkSet() {
  static const std::vector<Job> jobs = {
      {.name = "set1_k", .singlePlane = 1}, {.name = "set3_one_bit", .quality = 15, .resolution = 300},
      {.name = "set3_deep", .quality = 5},  {.name = "set3_three_level"},
      {.name = "set4_deep", .media = 15},   {.name = "set4_three_level", .kPlane = 1},
      {.name = "set5", .media = 7},         {.name = "set7_eight_plane", .quality = 0, .media = 51},
  };
  return jobs;
}

inline PrintParams MakePrintParams(const Job &job, int32_t width) {
  PrintParams params;
  std::memset(&params, 0, sizeof params);
  params.qualityCode = job.quality;
  params.mediaCode = job.media;
  params.resolution = job.resolution;
  params.singlePlaneRequest = job.singlePlane;
  params.kPlaneRequest = job.kPlane;
  params.lineWidth = static_cast<int16_t>(width);
  return params;
}

inline InkbandPageFormat FormatOf(const Job &job) {
  const PrintParams params = MakePrintParams(job, 0);
  return inkband_select_format(&params);
}

// A format of one plane `letter` at a depth, as no selection gives it: to
// test each depth alone.
inline InkbandPageFormat OnePlaneFormat(int bits, int maxValue, bool threeLevel = false) {
  InkbandPageFormat format;
  std::memset(&format, 0, sizeof format);
  format.inkSet = INKBAND_INK_SET_K;
  format.inputPlanes = format.outputPlanes = 1;
  format.linesPerBand = 1;
  format.input[0] = {'K', static_cast<uint8_t>(bits), static_cast<uint8_t>(threeLevel ? 1 : 0),
                     static_cast<uint8_t>(maxValue)};
  format.output[0] = format.input[0];
  return format;
}

struct PipelineHandle {
  InkbandPipeline *pipeline = nullptr;
  PipelineHandle() = default;
  PipelineHandle(const PipelineHandle &) = delete;
  PipelineHandle &operator=(const PipelineHandle &) = delete;
  ~PipelineHandle() { inkband_pipeline_destroy(&pipeline); }
  InkbandPipeline *operator->() const { return pipeline; }
  operator InkbandPipeline *() const { return pipeline; }
};

inline InkbandPipelineSettings Settings(const InkbandPageFormat *format, int32_t width, int16_t color,
                                        int16_t dither, int16_t bits = 8) {
  InkbandPipelineSettings settings;
  std::memset(&settings, 0, sizeof settings);
  settings.format = format;
  settings.width = width;
  settings.color = color;
  settings.bitsPerSample = bits;
  settings.dither = dither;
  return settings;
}

// Creates a pipeline or fails the test.
inline void Create(const InkbandPipelineSettings &settings, PipelineHandle *handle) {
  ASSERT_EQ(inkband_pipeline_create(&settings, &handle->pipeline), INKBAND_PIPELINE_OK);
}

// The levels of `plane` after the last row.
inline std::vector<uint8_t> Levels(const InkbandPipeline *pipeline, int plane, int32_t width) {
  std::vector<uint8_t> levels(static_cast<size_t>(width), 0xEE);
  EXPECT_EQ(inkband_pipeline_line_levels(pipeline, plane, levels.data()), INKBAND_PIPELINE_OK);
  return levels;
}

// Pixel value of a sample: the colour's white is 0xFF for gray and RGB.
inline std::vector<uint8_t> FlatRow(int32_t width, std::initializer_list<uint8_t> pixel) {
  std::vector<uint8_t> row;
  row.reserve(static_cast<size_t>(width) * pixel.size());
  for (int32_t x = 0; x < width; ++x) row.insert(row.end(), pixel.begin(), pixel.end());
  return row;
}

// Sends rows through the pipeline and the ten entry points and keeps the
// printer stream; any refused call fails the test.
struct StreamJob {
  OutputContext *handle = nullptr;
  OutputList *list = nullptr;
  std::vector<uint8_t> stream;

  StreamJob() = default;
  StreamJob(const StreamJob &) = delete;
  StreamJob &operator=(const StreamJob &) = delete;
  ~StreamJob() { OutputClose(&handle); }

  void Keep() {
    for (int i = 0; i < list->count; ++i) {
      stream.insert(stream.end(), list->entries[i].data, list->entries[i].data + list->entries[i].length);
    }
  }
  void Open(const PrintParams &params) {
    ASSERT_EQ(OutputOpen(&handle), OUTPUT_OPENED);
    ASSERT_EQ(OutputInitTwo(&handle, &params, static_cast<int16_t>(sizeof params)), OUTPUT_OK);
  }
  void StartPage(const PrintParams &params) { ASSERT_EQ(OutputInitPart(&handle, &params), OUTPUT_OK); }
  void Send(RasterLine *line) {
    ASSERT_EQ(OutputProduceTwo(&handle, line, &list), OUTPUT_OK) << "line " << line->lineNumber;
    Keep();
    ASSERT_EQ(OutputComplete(&handle), OUTPUT_OK);
  }
  void EndPage() {
    ASSERT_EQ(OutputFlush(&handle, &list), OUTPUT_OK);
    Keep();
    ASSERT_EQ(OutputComplete(&handle), OUTPUT_OK);
  }
};

inline std::string Hex(const std::vector<uint8_t> &bytes, size_t perLine = 32) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
    text += (i + 1) % perLine == 0 || i + 1 == bytes.size() ? '\n' : ' ';
  }
  return text;
}

}  // namespace inkband::pipeline::test
