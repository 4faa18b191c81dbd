// The job and page driver: separation, quantization and packing of every
// raster line, and the calls of the public interface in a driver's order.
#include "page_driver.h"

#include "inkband_pipeline.h"

namespace inkband::cli {

namespace {

// Stores the message in *error and returns false, so a failed check can end its function in a
// single return expression.
bool Fail(std::string *error, std::string message) {
  *error = std::move(message);
  return false;
}

// Sends each entry of the current output list to the sink in list order. The first piece the sink
// refuses stops the loop, so later pieces are not sent.
bool SendList(Job *job, std::string *error) {
  for (int i = 0; i < job->list->count; ++i) {
    const OutputEntry &entry = job->list->entries[i];
    if (!job->sink(std::span<const uint8_t>(entry.data, entry.length), error)) return false;
  }
  return true;
}

// Completion comes after SendList has handed every piece to the sink. Any status other than
// OUTPUT_OK becomes false, with the status text in *error.
bool Complete(Job *job, std::string *error) {
  const int16_t status = OutputComplete(&job->handle);
  return status == OUTPUT_OK || Fail(error, "OutputComplete failed: status " + StatusText(status));
}

}  // namespace

// Known codes get their words. Any other code keeps "unknown status" but still shows its number.
std::string StatusText(int16_t status) {
  const char *meaning = "unknown status";
  switch (status) {
    case OUTPUT_OK: meaning = "success"; break;
    case OUTPUT_OPENED: meaning = "opened"; break;
    case OUTPUT_OPEN_FAILED: meaning = "open failed"; break;
    case OUTPUT_NOT_ALLOWED: meaning = "not allowed"; break;
    case OUTPUT_BAD_ARGUMENT: meaning = "bad argument"; break;
    case OUTPUT_NO_MEMORY: meaning = "out of memory"; break;
    case OUTPUT_OUT_OF_ORDER: meaning = "call out of order"; break;
    default: break;
  }
  return std::to_string(status) + " (" + meaning + ")";
}

// The options and the width are checked before OutputOpen, so a refusal at either step leaves
// job->handle as it was. The sink and the width are stored before the context opens because later
// page and line calls read them.
bool StartJob(Job *job, const PrintOptions &options, int lineWidth, StreamSink sink, std::string *error) {
  if (!ResolvePrintSetup(options, &job->setup)) {
    return Fail(error, "quality " + std::to_string(options.quality) + " on media " +
                           std::to_string(options.media) +
                           " names no ink set (quality 15, 10 or 5 on media 0 print C M Y K; see --help)");
  }
  if (lineWidth < 0 || lineWidth > INKBAND_PIPELINE_MAX_WIDTH) {
    return Fail(error, "a line of " + std::to_string(lineWidth) + " pixels is beyond the printer's " +
                           std::to_string(INKBAND_PIPELINE_MAX_WIDTH));
  }
  job->lineWidth = lineWidth;
  job->sink = std::move(sink);
  const int16_t opened = OutputOpen(&job->handle);
  if (opened != OUTPUT_OPENED)
    return Fail(error, "cannot open an output context: status " + StatusText(opened));
  // job->format is taken from the same params record that OutputInitTwo receives, so the tool's
  // idea of the planes matches the job the library sets up.
  const PrintParams params = MakePrintParams(options, static_cast<int16_t>(lineWidth));
  job->format = inkband_select_format(&params);
  const int16_t status = OutputInitTwo(&job->handle, &params, static_cast<int16_t>(sizeof params));
  if (status != OUTPUT_OK)
    return Fail(error, "the library refused the job set-up: status " + StatusText(status));
  return true;
}

bool StartPage(Job *job, std::string *error) {
  // Rebuilds the params from the options that ResolvePrintSetup stored in job->setup during
  // StartJob, so each page gets the same quality, media and line width as the job.
  const PrintParams params = MakePrintParams(job->setup.options, static_cast<int16_t>(job->lineWidth));
  const int16_t status = OutputInitPart(&job->handle, &params);
  if (status != OUTPUT_OK)
    return Fail(error, "the library refused the page set-up: status " + StatusText(status));
  // The page is counted and marked open only after the library accepts it. A refused page is
  // neither counted nor flushed by EndPage.
  ++job->pages;
  job->pageOpen = true;
  return true;
}

bool SubmitLine(Job *job, RasterLine *line, std::string *error) {
  // The library fills job->list with the stream pieces for this line. They are sent and completed
  // here before the next line can be produced.
  const int16_t status = OutputProduceTwo(&job->handle, line, &job->list);
  if (status != OUTPUT_OK) {
    return Fail(error, "the library refused raster line " + std::to_string(line->lineNumber) + ": status " +
                           StatusText(status) +
                           (status == OUTPUT_BAD_ARGUMENT
                                ? "; its band would overflow the printer's band buffer: print a narrower "
                                  "image or use a resolution of one line a band (360, 720 or 1200)"
                                : ""));
  }
  // && short-circuits: if the sink refuses a piece, OutputComplete is not called for this list.
  return SendList(job, error) && Complete(job, error);
}

bool EndPage(Job *job, std::string *error) {
  // With no open page this returns true and makes no library call. pageOpen is cleared before the
  // flush, so a failed flush is not repeated by a second EndPage.
  if (!job->pageOpen) return true;
  job->pageOpen = false;
  const int16_t status = OutputFlush(&job->handle, &job->list);
  if (status != OUTPUT_OK)
    return Fail(error, "the library refused the page end: status " + StatusText(status));
  return SendList(job, error) && Complete(job, error);
}

}  // namespace inkband::cli
