// The page loop on the raster pipeline: one row buffer, one pipeline call
// and one library call a row.
#include "row_printing.h"

#include <algorithm>
#include <cstring>

namespace inkband::cli {

namespace {

bool Fail(std::string *error, std::string message) {
  *error = std::move(message);
  return false;
}

// The pipeline for `settings`, made once and kept while pages agree: the
// same page format (a new job may choose other planes) and the same rows.
bool UsePipeline(PipelineCache *cache, const InkbandPageFormat &format, const InkbandPipelineSettings &wanted,
                 std::string *error) {
  // The cached pipeline is reused only if the page format matches byte for byte and width,
  // channels, depth and dither agree; any other difference, or no pipeline yet, rebuilds it.
  if (cache->pipeline != nullptr && std::memcmp(&cache->format, &format, sizeof format) == 0 &&
      cache->settings.width == wanted.width && cache->settings.color == wanted.color &&
      cache->settings.bitsPerSample == wanted.bitsPerSample && cache->settings.dither == wanted.dither) {
    return true;
  }
  // The old pipeline is destroyed before the new one is made, so a failed create leaves no stale
  // pipeline behind; the next call then rebuilds.
  inkband_pipeline_destroy(&cache->pipeline);
  cache->format = format;
  cache->settings = wanted;
  // The settings point at the cache's own copy of the format, so that pointer stays valid only
  // while the cache does not move; this is why PipelineCache cannot be copied.
  cache->settings.format = &cache->format;
  // Out-of-memory gets its own message; any other refusal reports the page's width, channels and
  // bits so the caller can see which combination the pipeline rejected.
  const int status = inkband_pipeline_create(&cache->settings, &cache->pipeline);
  if (status == INKBAND_PIPELINE_NO_MEMORY) return Fail(error, "out of memory for a line of the pipeline");
  if (status != INKBAND_PIPELINE_OK) {
    return Fail(error, "the raster pipeline refused a page of " + std::to_string(wanted.width) + " pixels, " +
                           std::to_string(wanted.color) + " channels of " +
                           std::to_string(wanted.bitsPerSample) + " bits");
  }
  return true;
}

}  // namespace

bool PrintRows(Job *job, PipelineCache *cache, int dither, const RowFormat &rows, const RowSource &source,
               const LineObserver &observer, std::string *error) {
  // Each row must fit the job's line width, which PrintImages sets to the widest image; a zero or
  // negative width is refused here before any pipeline work.
  if (rows.width < 1 || rows.width > job->lineWidth) {
    return Fail(error, "the page is " + std::to_string(rows.width) + " pixels wide; the job's lines hold " +
                           std::to_string(job->lineWidth));
  }
  InkbandPipelineSettings settings = {};
  settings.width = rows.width;
  settings.color = static_cast<int16_t>(rows.channels);
  settings.bitsPerSample = static_cast<int16_t>(rows.bits);
  settings.dither = static_cast<int16_t>(dither);
  // The pipeline is prepared and its page started before the job's page starts, so a refusal there
  // opens no page in the job.
  if (!UsePipeline(cache, job->format, settings, error)) return false;
  if (inkband_pipeline_start_page(cache->pipeline) != INKBAND_PIPELINE_OK)
    return Fail(error, "the raster pipeline refused the page start");
  if (!StartPage(job, error)) return false;

  // One row of the caller's samples; 16-bit samples in uint16_t units.
  std::vector<uint16_t> row((static_cast<size_t>(rows.width) * rows.channels * (rows.bits / 8) + 1) / 2);
  for (int32_t y = 0; y < rows.height; ++y) {
    if (!source(row.data(), error)) return false;
    RasterLine line;
    // The line is zeroed before each conversion, so no field from the previous row carries over
    // into one the pipeline does not set.
    std::memset(&line, 0, sizeof line);
    if (inkband_pipeline_convert_line(cache->pipeline, row.data(), y, &line) != INKBAND_PIPELINE_OK)
      return Fail(error, "the raster pipeline refused row " + std::to_string(y));
    if (!SubmitLine(job, &line, error)) return false;
    // The observer runs only after SubmitLine succeeds, while the pipeline still holds this row's
    // levels; the next conversion replaces them.
    if (observer) observer(y, cache->pipeline);
  }
  return EndPage(job, error);
}

bool PrintImages(const std::vector<MemoryImage> &images, const PrintOptions &options, int dither,
                 std::vector<uint8_t> *stream, std::string *error, const LineObserver &observer) {
  int32_t lineWidth = 0;
  // Every page shares one job, so its lines are sized for the widest image and narrower pages fit
  // inside them.
  for (const MemoryImage &image : images) lineWidth = std::max(lineWidth, image.format.width);
  Job job;
  // The sink appends every piece the job emits to `stream` and never fails.
  const auto sink = [stream](std::span<const uint8_t> piece, std::string *) {
    stream->insert(stream->end(), piece.begin(), piece.end());
    return true;
  };
  if (!StartJob(&job, options, lineWidth, sink, error)) return false;
  PipelineCache cache;
  for (size_t page = 0; page < images.size(); ++page) {
    const MemoryImage &image = images[page];
    // One row's bytes, which must match what PrintRows reads: 1200 pixels x 4 channels x 1 byte
    // gives 4800.
    const size_t rowBytes =
        static_cast<size_t>(image.format.width) * image.format.channels * (image.format.bits / 8);
    const uint8_t *next = image.samples.data();
    // The source copies consecutive rows out of the image's samples; `next` is captured by
    // reference and advances one row per call, starting at the first sample for each page.
    const RowSource source = [&](void *row, std::string *) {
      std::memcpy(row, next, rowBytes);
      next += rowBytes;
      return true;
    };
    if (!PrintRows(&job, &cache, dither, image.format, source, observer, error)) {
      // The page number, counted from 1, is added only when there are several images, since a
      // single page needs no prefix.
      if (images.size() > 1) *error = "page " + std::to_string(page + 1) + ": " + *error;
      return false;
    }
  }
  return true;
}

}  // namespace inkband::cli
