// rastertoinkband: the CUPS filter from CUPS or PWG raster pages to the
// printer stream, a page at a time, each row halftoned by the raster pipeline
// and driven through the ten entry points.
//
//   rastertoinkband job user title copies options [file]
//
// A page whose print options differ from the job's, or that is wider than
// the job's lines, ends the job (its library context) and starts a new one:
// the library takes its settings once a job, and the stream carries each
// page's own set-up pair, so the pages simply follow each other on stdout.
#include <signal.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <span>
#include <string>

#include "image_reader.h"
#include "page_settings.h"
#include "row_printing.h"

namespace {

using inkband::cli::Job;
using inkband::cli::PipelineCache;
using inkband::cli::PrintOptions;
using inkband::readers::ImageInfo;

// Set by SIGTERM (a cancelled job); the row loop sees it between rows.
volatile std::sig_atomic_t cancelled = 0;

void CancelJob(int) { cancelled = 1; }

// Everything the filter holds for the job.
struct Filter {
  std::FILE *input = nullptr;
  std::unique_ptr<inkband::readers::ImageReader> reader;
  inkband::filter::JobOptions jobOptions;
  std::unique_ptr<Job> job;  // the library context of the pages so far
  PipelineCache cache;       // made anew when the page format, width, colour or depth changes
  PrintOptions options;      // the current job's
  int pagesWritten = 0;
  int32_t rowsRead = 0;  // of the current page
};

bool WriteToStdout(std::span<const uint8_t> piece, std::string *error) {
  if (std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size()) return true;
  *error = std::string("cannot write the stream: ") + std::strerror(errno);
  return false;
}

// Opens the raster and reads the job's options.
bool Setup(Filter *filter, int argc, char **argv, std::string *error) {
  struct sigaction action = {};
  action.sa_handler = CancelJob;
  action.sa_flags = SA_RESTART;  // reads and writes go on; the row loop stops
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  if (!inkband::filter::ParseJobOptions(argv[5], &filter->jobOptions, error)) return false;
  const char *name = argc == 7 ? argv[6] : "-";
  filter->input = argc == 7 ? std::fopen(argv[6], "rb") : stdin;
  if (filter->input == nullptr) {
    *error = std::string(argv[6]) + ": " + std::strerror(errno);
    return false;
  }
  filter->reader = inkband::readers::OpenImageReader(filter->input, name, {}, error);
  return filter->reader != nullptr;
}

// The page's options; a new job when they or the page's width need one.
bool StartPage(Filter *filter, const ImageInfo &page, std::string *error) {
  PrintOptions options;
  if (!inkband::filter::MakePageOptions(page, filter->jobOptions, &options, error)) return false;
  std::fprintf(stderr,
               "DEBUG: page %d: %s, %d x %d pixels, %d channels of %d bits; resolution %d, quality %d, media "
               "%d, one plane %d, light black %d, level mode %d\n",
               page.index, page.format, page.width, page.height, page.channels, page.bits, options.resolution,
               options.quality, options.media, options.singlePlane, options.kPlane, options.levelMode);
  if (filter->job != nullptr && inkband::filter::SameOptions(options, filter->options) &&
      page.width <= filter->job->lineWidth) {
    return true;
  }
  if (filter->job != nullptr) std::fprintf(stderr, "DEBUG: page %d starts a new job\n", page.index);
  filter->job = std::make_unique<Job>();
  filter->options = options;
  return inkband::cli::StartJob(filter->job.get(), options, page.width, WriteToStdout, error);
}

// After the raster ends early: a cancel may be on its way. cupsd signals the
// filters one after another, so the one in front of us can die and close the
// pipe before our own SIGTERM arrives. Waits up to a tenth of a second for it.
void AwaitCancel() {
  for (int i = 0; i < 20 && !cancelled; ++i) {
    timespec pause = {0, 5'000'000};
    nanosleep(&pause, nullptr);  // a signal ends the pause early
  }
}

// One row of the page from the raster; refuses once the job is cancelled,
// so that the page ends after the line the library took last.
bool OutputLine(Filter *filter, void *row, std::string *error) {
  if (cancelled) {
    *error = "cancelled";
    return false;
  }
  if (!inkband::readers::ReadRow(*filter->reader, row, error)) return false;
  ++filter->rowsRead;
  return true;
}

// Ends the page through the page-end calls, whatever happened in it, so that
// the stream never stops inside a band.
bool EndPage(Filter *filter, std::string *error) {
  std::string endError;
  const bool ended = filter->job == nullptr || inkband::cli::EndPage(filter->job.get(), &endError);
  if (std::fflush(stdout) != 0 && ended)
    endError = std::string("cannot write the stream: ") + std::strerror(errno);
  if (ended && endError.empty()) return true;
  if (error->empty()) *error = endError;
  return false;
}

void Shutdown(Filter *filter) {
  filter->job.reset();
  filter->reader.reset();
  if (filter->input != nullptr && filter->input != stdin) std::fclose(filter->input);
  filter->input = nullptr;
}

// Prints every page; false with the cause in *error.
bool PrintPages(Filter *filter, std::string *error) {
  ImageInfo page;
  while (!cancelled && inkband::readers::NextImage(*filter->reader, &page, error)) {
    if (!StartPage(filter, page, error)) return false;
    std::fprintf(stderr, "INFO: Printing page %d\n", page.index);
    inkband::cli::RowFormat rows;
    rows.width = page.width;
    rows.height = page.height;
    rows.channels = page.channels;
    rows.bits = page.bits;
    filter->rowsRead = 0;
    const bool printed = inkband::cli::PrintRows(
        filter->job.get(), &filter->cache, INKBAND_DITHER_DIFFUSION, rows,
        [filter](void *row, std::string *rowError) { return OutputLine(filter, row, rowError); }, {}, error);
    if (!printed) {
      // A cancel while the raster was read shows as a read fault: a cancel.
      if (!cancelled) AwaitCancel();
      if (cancelled) error->clear();
      EndPage(filter, error);
      if (!cancelled) return false;
      std::fprintf(stderr, "PAGE: %d 1\n", ++filter->pagesWritten);
      std::fprintf(stderr, "INFO: Page %d cancelled after %d of %d rows\n", page.index, filter->rowsRead,
                   page.height);
      return true;
    }
    if (!EndPage(filter, error)) return false;
    std::fprintf(stderr, "PAGE: %d 1\n", ++filter->pagesWritten);
  }
  // A cancel while the next page header was read shows as a read fault too.
  if (!cancelled && !error->empty()) AwaitCancel();
  if (cancelled) error->clear();
  return error->empty();
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 6 || argc > 7) {
    std::fprintf(stderr, "Usage: %s job user title copies options [file]\n", argv[0]);
    return 1;
  }
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  // argv[4], the copies, is not read: the PPDs ask for manual copies, so the
  // raster holds every copy already.
  Filter filter;
  std::string error;
  bool ok = Setup(&filter, argc, argv, &error) && PrintPages(&filter, &error);
  if (ok && cancelled) {
    std::fprintf(stderr, "INFO: Job cancelled after %d pages\n", filter.pagesWritten);
  } else if (ok && filter.pagesWritten == 0) {
    error = "the raster holds no page";
    ok = false;
  }
  Shutdown(&filter);
  if (!ok) {
    std::fprintf(stderr, "ERROR: %s\n", error.c_str());
    return 1;
  }
  if (!cancelled) std::fprintf(stderr, "INFO: Ready to print.\n");
  return 0;
}
