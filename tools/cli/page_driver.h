// Printing images through the library's public interface, as a driver does:
// OutputOpen and OutputInitTwo for the job; per page OutputInitPart, one
// OutputProduceTwo + OutputComplete a raster line, OutputFlush +
// OutputComplete; OutputClose. Every output list's pieces go to the sink in
// list order before the completion call.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "inkband.h"
#include "inkband_page.h"
#include "print_setup.h"

namespace inkband::cli {

// Takes the next piece of the stream; false, with the cause in *error, when
// it cannot be written.
using StreamSink = std::function<bool(std::span<const uint8_t>, std::string *error)>;

// One print job on one library context; closed when destroyed.
struct Job {
  OutputContext *handle = nullptr;
  OutputList *list = nullptr;
  PrintSetup setup;
  InkbandPageFormat format = {};  // the planes every page of the job takes
  int lineWidth = 0;              // pixels; every page is at most this wide
  StreamSink sink;
  int pages = 0;          // pages started
  bool pageOpen = false;  // between StartPage and EndPage

  Job() = default;
  Job(const Job &) = delete;
  Job &operator=(const Job &) = delete;
  ~Job() { OutputClose(&handle); }
};

// What a status of the public interface means, e.g. "-128 (bad argument)".
std::string StatusText(int16_t status);

// Opens a context and sets up the job. lineWidth: the widest page's pixels,
// 0 .. INKBAND_PIPELINE_MAX_WIDTH; the library sizes its line buffers by it.
bool StartJob(Job *job, const PrintOptions &options, int lineWidth, StreamSink sink, std::string *error);

// The steps of one page: StartPage, SubmitLine for every raster line from
// the top, EndPage. A fault in any step leaves the page open; EndPage then
// still ends it, so that what was written so far decodes.
bool StartPage(Job *job, std::string *error);
bool SubmitLine(Job *job, RasterLine *line, std::string *error);
bool EndPage(Job *job, std::string *error);

}  // namespace inkband::cli
