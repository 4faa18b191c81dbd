// One job's printer stream: image rows in, through the pipeline and the ten
// entry points, out to a sink (the printer's device). Used by PAPPL's raster
// callbacks and by the document filter alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "driver_table.h"
#include "inkband.h"
#include "inkband_page.h"
#include "inkband_pipeline.h"

namespace inkband::app {

// Takes the next piece of stream; false when the device refused it.
using StreamSink = std::function<bool(const uint8_t *data, size_t length)>;

// The widest line a job takes: the widest page of the media table at 600 dpi
// is far inside it, and RasterPlane ranges are signed 16-bit.
constexpr int kMaxLineWidth = INKBAND_PIPELINE_MAX_WIDTH;

struct JobOutput {
  OutputContext *handle = nullptr;  // owned; closed by EndJobOutput
  OutputList *list = nullptr;       // inside the context
  PrintParams params{};
  InkbandPageFormat format{};
  InkbandPipeline *pipeline = nullptr;  // owned; remade when a page's width or colour changes
  int pipelineWidth = 0;
  int pipelineColor = 0;
  int dither = INKBAND_DITHER_DIFFUSION;
  int pageWidth = 0;  // pixels of the open page
  int nextRow = 0;    // rows of the open page handed over
  bool pageOpen = false;
  int pages = 0;  // pages ended
  StreamSink sink;
  std::string error;  // the first fault, one sentence
};

// Opens the context and sets up the job. dpi: 300 or 600. lineWidth: the
// widest page, 1 .. kMaxLineWidth.
bool StartJobOutput(JobOutput *out, const DriverRow &row, int printQuality, const char *mediaType, int dpi,
                    int lineWidth, StreamSink sink);

// Starts a page of `width` pixels (1 .. the job's line width) whose rows
// carry `color` 8-bit samples a pixel (INKBAND_COLOR_GRAY or _RGB).
bool StartPageOutput(JobOutput *out, int width, int color);

// Hands over the page's next row: width x color bytes, light values.
bool WriteRowOutput(JobOutput *out, const uint8_t *pixels);

// Ends the open page through OutputFlush, whatever number of rows it got, so
// the stream always ends at a page boundary. Nothing for no open page.
bool EndPageOutput(JobOutput *out);

// Ends an open page and releases everything; the record can start anew.
bool EndJobOutput(JobOutput *out);

}  // namespace inkband::app
