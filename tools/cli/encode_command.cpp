// The encode command: reader -> page placement -> pipeline -> library, a
// page at a time; pages go out as they are finished.
#include "encode_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include "image_reader.h"
#include "inkband_pipeline.h"
#include "media_sizes.h"
#include "option_guide.h"
#include "output_file.h"
#include "page_driver.h"
#include "page_placement.h"
#include "row_printing.h"

namespace inkband::cli {

namespace {

constexpr int kFailure = 1;

int Report(const std::string &subject, const std::string &cause) {
  // Reader messages already name their file.
  const bool named = subject.empty() || cause.rfind(subject + ":", 0) == 0;
  std::cerr << "inkband: " << (named ? "" : subject + ": ") << cause << "\n";
  return kFailure;
}

struct FileCloser {
  void operator()(std::FILE *file) const {
    if (file != stdin) std::fclose(file);
  }
};

struct Source {
  std::string name;  // as given; "-" is standard input
  std::unique_ptr<std::FILE, FileCloser> file;
  std::unique_ptr<readers::ImageReader> reader;
};

// "inkband: page 3, 45%" on a terminal, rewritten in place.
struct Progress {
  bool shown = false;
  int page = 0;
  int percent = -1;

  void Show(int pageNumber, int32_t row, int32_t rows) {
    const int now = rows > 0 ? static_cast<int>(int64_t{row + 1} * 100 / rows) : 100;
    if (now == percent && pageNumber == page) return;
    page = pageNumber;
    percent = now;
    std::fprintf(stderr, "\rinkband: page %d, %d%%\033[K", page, percent);
    std::fflush(stderr);
    shown = true;
  }
  void Clear() {
    if (shown) std::fputs("\r\033[K", stderr);
    shown = false;
  }
};

// Rows are read in large blocks: a pipe from a renderer otherwise moves a
// page in 4 KiB reads (stdio's block for pipes) and 64 KiB pipe loads, and
// the two processes take turns instead of running side by side.
constexpr size_t kReadBuffer = size_t{1} << 20;  // bytes; standard input only, so once a job

void UseLargeReads(std::FILE *file) {
  std::setvbuf(file, nullptr, _IOFBF, kReadBuffer);
  // A larger pipe, where the system allows it; nothing changes otherwise.
  (void)fcntl(fileno(file), F_SETPIPE_SZ, static_cast<int>(kReadBuffer));
}

}  // namespace

int32_t JobLineWidth(const EncodeOptions &options) {
  const MediaSize *size = options.page.empty() ? nullptr : FindMediaSize(options.page);
  if (size == nullptr) return INKBAND_PIPELINE_MAX_WIDTH;
  return std::min<int32_t>(
      INKBAND_PIPELINE_MAX_WIDTH,
      HundredthsToDots(size->width - size->left - size->right, options.print.resolution));
}

int RunEncode(const std::vector<std::string> &inputs, const std::string &output,
              const EncodeOptions &options) {
  if (std::ranges::count(inputs, std::string("-")) > 1)
    return Report("-", "standard input can be read only once");
  readers::PlacementOptions placement;
  if (!options.page.empty()) {
    placement.page = FindMediaSize(options.page);
    if (placement.page == nullptr) return Report(options.page, "not a page size");
  }
  placement.printerXDpi = options.print.resolution;
  placement.printerYDpi = options.print.resolution;
  placement.fit = options.fit;
  placement.center = options.center;

  // Every input is opened and its format recognised before anything is
  // written; the images themselves are read as they are printed.
  std::vector<Source> sources(inputs.size());
  std::string error;
  const readers::ReaderLimits limits;
  for (size_t i = 0; i < inputs.size(); ++i) {
    Source &source = sources[i];
    source.name = inputs[i];
    source.file.reset(source.name == "-" ? stdin : std::fopen(source.name.c_str(), "rb"));
    if (!source.file) return Report(source.name, std::string("cannot open: ") + std::strerror(errno));
    if (source.name == "-") UseLargeReads(source.file.get());
    source.reader = readers::OpenImageReader(source.file.get(), source.name, limits, &error);
    if (!source.reader) return Report(source.name, error);
  }

  OutputFile file;
  if (!OpenOutput(output, &file, &error)) return Report(output, error);
  Job job;
  const auto sink = [&file](std::span<const uint8_t> piece, std::string *cause) {
    return WriteOutput(&file, piece, cause);
  };
  if (!StartJob(&job, options.print, JobLineWidth(options), sink, &error)) return Report("", error);

  Progress progress;
  const bool showProgress = options.progress && isatty(STDERR_FILENO) != 0;
  // Into a file nothing appears unless every page is printed. Into a device,
  // a FIFO or standard output every page goes out when it is finished, and
  // a fault ends the page it struck, so that the stream still decodes.
  const auto fail = [&](const std::string &subject, const std::string &cause) {
    progress.Clear();
    if (WritesInPlace(file)) {
      std::string ignored;
      if (EndPage(&job, &ignored)) FlushOutput(&file, &ignored);
    }
    return Report(subject, cause);
  };

  PipelineCache pipeline;
  for (Source &source : sources) {
    readers::PagePlacementPtr pages = readers::OpenPagePlacement(*source.reader, placement, &error);
    if (!pages) return fail(source.name, error);
    int images = 0;
    readers::PageInfo page;
    while (readers::NextPage(*pages, &page, &error)) {
      ++images;
      const std::string where = images > 1 ? "image " + std::to_string(images) + ": " : "";
      const RowFormat rows = {page.width, page.height, page.channels, page.bits};
      bool readerFault = false;  // reader messages name the file and the image
      const RowSource read = [&](void *row, std::string *cause) {
        readerFault = !readers::ReadPageRow(*pages, row, cause);
        return !readerFault;
      };
      LineObserver observer;
      if (showProgress) {
        observer = [&](int32_t line, const InkbandPipeline *) {
          progress.Show(job.pages, line, rows.height);
        };
      }
      if (!PrintRows(&job, &pipeline, options.dither, rows, read, observer, &error))
        return fail(source.name, readerFault ? error : where + error);
      if (WritesInPlace(file) && !FlushOutput(&file, &error)) return fail(output, error);
    }
    if (!error.empty()) return fail(source.name, error);
    if (images == 0) return fail(source.name, "holds no image");
  }
  progress.Clear();
  if (!CommitOutput(&file, &error)) return Report(output, error);
  std::ostream &log = output == "-" ? std::cerr : std::cout;
  log << "inkband: wrote " << (output == "-" ? "standard output" : output) << ": " << job.pages
      << (job.pages == 1 ? " page, " : " pages, ") << DescribeQuality(job.setup.options.quality) << ", "
      << DescribeMedia(job.setup.options.media) << ", " << DescribeSetup(job.setup) << "\n";
  return 0;
}

}  // namespace inkband::cli
