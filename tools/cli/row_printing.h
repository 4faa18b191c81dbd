// Pages from image rows: each row separated, halftoned and packed by the
// raster pipeline (inkband_pipeline.h) and handed to the job's library
// context at once; nothing is kept beyond the current row.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "inkband_pipeline.h"
#include "page_driver.h"

namespace inkband::cli {

// What one page's rows hold. Samples interleaved, `bits` wide (8: uint8_t,
// 16: native uint16_t); gray and RGB are light values, CMYK ink amounts.
struct RowFormat {
  int32_t width = 0;   // pixels a row, 1 .. the job's line width
  int32_t height = 0;  // rows
  int channels = 1;    // 1 gray, 3 RGB, 4 CMYK
  int bits = 8;        // 8 or 16
};

// Writes the page's next row into `row` (width * channels samples); false,
// with one sentence in *error, on a fault.
using RowSource = std::function<bool(void *row, std::string *error)>;

// Sees every raster line once the library has taken it; the pipeline still
// holds the line's halftoned levels (inkband_pipeline_line_levels).
using LineObserver = std::function<void(int32_t line, const InkbandPipeline *pipeline)>;

// The job's pipeline, made anew only when a page's width, colour or depth
// differs from the last page's (its tables are built once per pipeline).
struct PipelineCache {
  InkbandPipeline *pipeline = nullptr;
  InkbandPipelineSettings settings = {};
  InkbandPageFormat format = {};

  PipelineCache() = default;
  PipelineCache(const PipelineCache &) = delete;
  PipelineCache &operator=(const PipelineCache &) = delete;
  ~PipelineCache() { inkband_pipeline_destroy(&pipeline); }
};

// Prints one page of `rows` as the job's next page. A fault leaves the page
// open for EndPage.
bool PrintRows(Job *job, PipelineCache *cache, int dither, const RowFormat &rows, const RowSource &source,
               const LineObserver &observer, std::string *error);

// A whole image in memory: the sample page and the tests.
struct MemoryImage {
  RowFormat format;
  std::vector<uint8_t> samples;  // rows of width * channels samples, each bits / 8 bytes
};

// Prints `images` as one job into `stream`, the job's lines as wide as the
// widest image.
bool PrintImages(const std::vector<MemoryImage> &images, const PrintOptions &options, int dither,
                 std::vector<uint8_t> *stream, std::string *error, const LineObserver &observer = {});

}  // namespace inkband::cli
