// The job's stream: pipeline rows to raster lines, raster lines to output
// lists, each list's pieces to the sink before OutputComplete.
#include "page_output.h"

namespace inkband::app {

namespace {

// Keeps only the first fault, so a later failure caused by an earlier one cannot overwrite its
// message. It returns false so that callers can end with `return Fail(...)` or `ok || Fail(...)`.
bool Fail(JobOutput *out, std::string message) {
  if (out->error.empty()) out->error = std::move(message);
  return false;
}

// Completes the list even when the device refused a piece, so that the page
// can still be ended and the context closed.
bool SendList(JobOutput *out) {
  // The loop stops at the first piece the sink refuses. The rest of the list is dropped, but
  // OutputComplete still runs.
  bool sent = true;
  for (int i = 0; sent && i < out->list->count; ++i) {
    const OutputEntry &entry = out->list->entries[i];
    sent = out->sink(entry.data, entry.length);
  }
  const int16_t status = OutputComplete(&out->handle);
  // When the device refused a piece, its message is stored first. Because Fail keeps the first
  // message, a failing OutputComplete status is then never reported.
  if (!sent) return Fail(out, "the printer's device refused the stream");
  return status == OUTPUT_OK || Fail(out, "OutputComplete refused: status " + std::to_string(status));
}

}  // namespace

bool StartJobOutput(JobOutput *out, const DriverRow &row, int printQuality, const char *mediaType, int dpi,
                    int lineWidth, StreamSink sink) {
  // The job's widest line must fit the pipeline's limit, kMaxLineWidth.
  if (lineWidth < 1 || lineWidth > kMaxLineWidth)
    return Fail(out, "a page " + std::to_string(lineWidth) + " pixels wide is beyond the printer's lines");
  if (dpi != 300 && dpi != 600) return Fail(out, std::to_string(dpi) + " dpi is not offered (300 or 600)");
  out->params = MakeJobParams(row, printQuality, mediaType, dpi, lineWidth);
  // The ink set is derived from the params, not copied from the row. If quality, media type and
  // dpi together land on another ink set, the job is refused before any context is opened.
  out->format = inkband_select_format(&out->params);
  if (out->format.inkSet != row.inkSet)
    return Fail(out, "the job's choices select no ink set of this printer");
  // Draft quality prints with ordered dither. Every other print-quality value prints with
  // diffusion.
  out->dither = printQuality == IPP_QUALITY_DRAFT ? INKBAND_DITHER_ORDERED : INKBAND_DITHER_DIFFUSION;
  out->sink = std::move(sink);
  if (OutputOpen(&out->handle) != OUTPUT_OPENED) return Fail(out, "no memory for an output context");
  const int16_t status = OutputInitTwo(&out->handle, &out->params, static_cast<int16_t>(sizeof out->params));
  if (status != OUTPUT_OK) return Fail(out, "the job set-up was refused: status " + std::to_string(status));
  return true;
}

bool StartPageOutput(JobOutput *out, int width, int color) {
  if (out->handle == nullptr) return Fail(out, "no job is open");
  if (out->pageOpen) return Fail(out, "a page is open already");
  if (width < 1 || width > out->params.lineWidth)
    return Fail(out, "a page " + std::to_string(width) + " pixels wide exceeds the job's " +
                         std::to_string(out->params.lineWidth));
  if (color != INKBAND_COLOR_GRAY && color != INKBAND_COLOR_RGB)
    return Fail(out, "rows of " + std::to_string(color) + " samples a pixel are not taken");
  // One pipeline serves consecutive pages of the same width and colour. For example, a 2400-pixel
  // gray page followed by a 2400-pixel RGB page destroys the old pipeline and builds a new one.
  if (out->pipeline == nullptr || out->pipelineWidth != width || out->pipelineColor != color) {
    inkband_pipeline_destroy(&out->pipeline);
    InkbandPipelineSettings settings{};
    settings.format = &out->format;
    settings.width = width;
    settings.color = static_cast<int16_t>(color);
    settings.bitsPerSample = 8;
    settings.dither = static_cast<int16_t>(out->dither);
    if (inkband_pipeline_create(&settings, &out->pipeline) != INKBAND_PIPELINE_OK)
      return Fail(out, "the pipeline could not be set up for the page");
    out->pipelineWidth = width;
    out->pipelineColor = color;
  }
  // This runs for each page, including one that reuses the previous page's pipeline.
  inkband_pipeline_start_page(out->pipeline);
  const int16_t status = OutputInitPart(&out->handle, &out->params);
  if (status != OUTPUT_OK) return Fail(out, "the page set-up was refused: status " + std::to_string(status));
  // These fields are set only after every step has succeeded. A failed start therefore leaves no
  // open page, and EndPageOutput then does nothing.
  out->pageWidth = width;
  out->nextRow = 0;
  out->pageOpen = true;
  return true;
}

bool WriteRowOutput(JobOutput *out, const uint8_t *pixels) {
  if (!out->pageOpen) return Fail(out, "a row came outside a page");
  RasterLine line{};
  inkband_pipeline_convert_line(out->pipeline, pixels, out->nextRow, &line);
  const int16_t status = OutputProduceTwo(&out->handle, &line, &out->list);
  if (status != OUTPUT_OK) {
    return Fail(
        out,
        "row " + std::to_string(out->nextRow) + " was refused: status " + std::to_string(status) +
            (status == OUTPUT_BAD_ARGUMENT ? " (its band would overflow the printer's band buffer)" : ""));
  }
  // nextRow advances only for a row the output layer accepted. Error messages therefore name the
  // refused row by its zero-based index.
  ++out->nextRow;
  return SendList(out);
}

bool EndPageOutput(JobOutput *out) {
  if (!out->pageOpen) return true;
  // pageOpen is cleared before the flush. A failed flush is therefore not tried again by
  // EndJobOutput.
  out->pageOpen = false;
  const int16_t status = OutputFlush(&out->handle, &out->list);
  if (status != OUTPUT_OK) return Fail(out, "the page end was refused: status " + std::to_string(status));
  // Only pages whose flush succeeded are counted, even if sending their last list then fails.
  ++out->pages;
  return SendList(out);
}

bool EndJobOutput(JobOutput *out) {
  // With no handle, there is neither an open job nor an open page, so the result is true.
  const bool ended = out->handle == nullptr || EndPageOutput(out);
  OutputClose(&out->handle);
  inkband_pipeline_destroy(&out->pipeline);
  // Zero width and colour force the next StartPageOutput to build a fresh pipeline.
  out->pipelineWidth = out->pipelineColor = 0;
  // The list lived inside the context that was just closed.
  out->list = nullptr;
  return ended;
}

}  // namespace inkband::app
