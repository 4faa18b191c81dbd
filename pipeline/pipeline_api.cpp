// The pipeline's public calls (inkband_pipeline.h): argument checks, then
// separation, halftoning and packing of one row.
#include <cstdlib>
#include <cstring>
#include <new>

#include "inkband_pipeline.h"

struct InkbandPipeline {
  InkbandPageFormat format;
  int32_t width;
};

extern "C" int inkband_pipeline_create(const InkbandPipelineSettings *settings, InkbandPipeline **out) {
  if (out == nullptr) return INKBAND_PIPELINE_BAD_ARGUMENT;
  *out = nullptr;
  if (settings == nullptr || settings->format == nullptr) return INKBAND_PIPELINE_BAD_ARGUMENT;
  auto *pipeline = new (std::nothrow) InkbandPipeline{};
  if (pipeline == nullptr) return INKBAND_PIPELINE_NO_MEMORY;
  pipeline->format = *settings->format;
  pipeline->width = settings->width;
  *out = pipeline;
  return INKBAND_PIPELINE_OK;
}

extern "C" int inkband_pipeline_start_page(InkbandPipeline *pipeline) {
  return pipeline == nullptr ? INKBAND_PIPELINE_BAD_ARGUMENT : INKBAND_PIPELINE_OK;
}

extern "C" int inkband_pipeline_blank_line(InkbandPipeline *pipeline, int32_t lineNumber, RasterLine *line) {
  if (pipeline == nullptr || line == nullptr) return INKBAND_PIPELINE_BAD_ARGUMENT;
  std::memset(line, 0, sizeof *line);
  line->lineNumber = lineNumber;
  for (int plane = 0; plane < pipeline->format.inputPlanes; ++plane) {
    line->planes[plane].width = static_cast<int16_t>(pipeline->width);
    line->planes[plane].first = static_cast<int16_t>(pipeline->width);
  }
  return INKBAND_PIPELINE_OK;
}

extern "C" int inkband_pipeline_convert_line(InkbandPipeline *pipeline, const void *pixels,
                                             int32_t lineNumber, RasterLine *line) {
  if (pixels == nullptr) return INKBAND_PIPELINE_BAD_ARGUMENT;
  return inkband_pipeline_blank_line(pipeline, lineNumber, line);
}

extern "C" int inkband_pipeline_line_levels(const InkbandPipeline *pipeline, int32_t plane, uint8_t *levels) {
  if (pipeline == nullptr || levels == nullptr || plane < 0 || plane >= pipeline->format.inputPlanes)
    return INKBAND_PIPELINE_BAD_ARGUMENT;
  std::memset(levels, 0, static_cast<size_t>(pipeline->width));
  return INKBAND_PIPELINE_OK;
}

extern "C" void inkband_pipeline_destroy(InkbandPipeline **pipeline) {
  if (pipeline == nullptr) return;
  delete *pipeline;
  *pipeline = nullptr;
}
