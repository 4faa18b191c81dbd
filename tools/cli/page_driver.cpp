// The job and page driver: separation, quantization and packing of every
// raster line, and the calls of the public interface in a driver's order.
#include "page_driver.h"

#include <algorithm>
#include <array>

#include "pixel_packing.h"
#include "separation.h"

namespace inkband::cli {

namespace {

bool Fail(std::string *error, std::string message) {
  *error = std::move(message);
  return false;
}

bool SendList(Job *job, std::string *error) {
  for (int i = 0; i < job->list->count; ++i) {
    const OutputEntry &entry = job->list->entries[i];
    if (!job->sink(std::span<const uint8_t>(entry.data, entry.length), error)) return false;
  }
  return true;
}

bool Complete(Job *job, std::string *error) {
  const int16_t status = OutputComplete(&job->handle);
  return status == OUTPUT_OK || Fail(error, "OutputComplete failed: status " + StatusText(status));
}

// The working rows of one page.
struct PageRows {
  std::vector<std::vector<float>> amounts;   // [plane][x], 0 .. 1
  std::vector<std::vector<uint8_t>> levels;  // [plane][x]
  std::vector<std::vector<uint8_t>> bytes;   // [plane], packed at the plane's depth
  std::vector<PlaneQuantizer> quantizers;
};

// Pixel range of the plane's ink: first inked pixel and pixels after the last.
bool InkRange(const std::vector<uint8_t> &levels, int *first, int *trailing) {
  const auto begin = std::find_if(levels.begin(), levels.end(), [](uint8_t v) { return v != 0; });
  if (begin == levels.end()) return false;
  const auto end = std::find_if(levels.rbegin(), levels.rend(), [](uint8_t v) { return v != 0; });
  *first = static_cast<int>(begin - levels.begin());
  *trailing = static_cast<int>(end - levels.rbegin());
  return true;
}

}  // namespace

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

bool StartJob(Job *job, const PrintOptions &options, int lineWidth, StreamSink sink, std::string *error) {
  if (!ResolvePrintSetup(options, &job->setup)) {
    return Fail(error, "quality " + std::to_string(options.quality) + " on media " +
                           std::to_string(options.media) +
                           " names no ink set (quality 15, 10 or 5 on media 0 print C M Y K; see --help)");
  }
  if (lineWidth < 0 || lineWidth > kMaxImageWidth) {
    return Fail(error, "a line of " + std::to_string(lineWidth) + " pixels is beyond the printer's " +
                           std::to_string(kMaxImageWidth));
  }
  job->lineWidth = lineWidth;
  job->sink = std::move(sink);
  const int16_t opened = OutputOpen(&job->handle);
  if (opened != OUTPUT_OPENED)
    return Fail(error, "cannot open an output context: status " + StatusText(opened));
  const PrintParams params = MakePrintParams(options, static_cast<int16_t>(lineWidth));
  const int16_t status = OutputInitTwo(&job->handle, &params, static_cast<int16_t>(sizeof params));
  if (status != OUTPUT_OK)
    return Fail(error, "the library refused the job set-up: status " + StatusText(status));
  return true;
}

bool StartPage(Job *job, std::string *error) {
  const PrintParams params = MakePrintParams(job->setup.options, static_cast<int16_t>(job->lineWidth));
  const int16_t status = OutputInitPart(&job->handle, &params);
  if (status != OUTPUT_OK)
    return Fail(error, "the library refused the page set-up: status " + StatusText(status));
  ++job->pages;
  job->pageOpen = true;
  return true;
}

bool SubmitLine(Job *job, RasterLine *line, std::string *error) {
  const int16_t status = OutputProduceTwo(&job->handle, line, &job->list);
  if (status != OUTPUT_OK) {
    return Fail(error, "the library refused raster line " + std::to_string(line->lineNumber) + ": status " +
                           StatusText(status) +
                           (status == OUTPUT_BAD_ARGUMENT
                                ? "; its band would overflow the printer's band buffer: print a narrower "
                                  "image or use a resolution of one line a band (360, 720 or 1200)"
                                : ""));
  }
  return SendList(job, error) && Complete(job, error);
}

bool EndPage(Job *job, std::string *error) {
  if (!job->pageOpen) return true;
  job->pageOpen = false;
  const int16_t status = OutputFlush(&job->handle, &job->list);
  if (status != OUTPUT_OK)
    return Fail(error, "the library refused the page end: status " + StatusText(status));
  return SendList(job, error) && Complete(job, error);
}

bool PrintPage(Job *job, const Image &image, Dither dither, const LineObserver &observer,
               std::string *error) {
  const PrintSetup &setup = job->setup;
  const int width = image.width;
  if (width < 1 || width > job->lineWidth) {
    return Fail(error, "the page is " + std::to_string(width) + " pixels wide; the job's lines hold " +
                           std::to_string(job->lineWidth));
  }
  if (!StartPage(job, error)) return false;

  const Separation separation = MakeSeparation(setup);
  const int planes = setup.inputPlanes;
  PageRows rows;
  rows.amounts.assign(planes, std::vector<float>(width));
  rows.levels.assign(planes, std::vector<uint8_t>(width));
  rows.bytes.resize(planes);
  for (int plane = 0; plane < planes; ++plane) {
    rows.quantizers.push_back(MakeQuantizer(setup.input[plane].maxLevel, dither, width));
  }

  const int channels = Channels(image.model);
  std::array<float, kMaxPlanes> amounts = {};
  for (int y = 0; y < image.height; ++y) {
    const uint8_t *pixel = &image.samples[static_cast<size_t>(y) * width * channels];
    for (int x = 0; x < width; ++x, pixel += channels) {
      SeparatePixel(separation, image.model, pixel, amounts.data());
      for (int plane = 0; plane < planes; ++plane) rows.amounts[plane][x] = amounts[plane];
    }
    for (int plane = 0; plane < planes; ++plane) {
      QuantizeRow(&rows.quantizers[plane], y, rows.amounts[plane], rows.levels[plane]);
    }
    if (observer) observer(y, rows.levels);

    RasterLine line = {};
    line.lineNumber = y;
    for (int plane = 0; plane < planes; ++plane) {
      RasterPlane &raster = line.planes[plane];
      raster.width = static_cast<int16_t>(width);
      int first = 0;
      int trailing = 0;
      if (!InkRange(rows.levels[plane], &first, &trailing)) {
        raster.first = static_cast<int16_t>(width);  // nothing on this plane
        continue;
      }
      // Three-level planes go as 2-bit pixels of value 0 .. 2; the library
      // packs them five to a byte in place.
      PackLevels(rows.levels[plane], setup.input[plane].bits, &rows.bytes[plane]);
      raster.data = rows.bytes[plane].data();
      raster.first = static_cast<int16_t>(first);
      raster.trailing = static_cast<int16_t>(trailing);
    }
    if (!SubmitLine(job, &line, error)) return false;
  }
  return EndPage(job, error);
}

bool PrintImages(const std::vector<Image> &images, const PrintOptions &options, Dither dither,
                 std::vector<uint8_t> *stream, std::string *error, const LineObserver &observer) {
  int lineWidth = 0;
  for (const Image &image : images) lineWidth = std::max(lineWidth, image.width);
  Job job;
  const auto sink = [stream](std::span<const uint8_t> piece, std::string *) {
    stream->insert(stream->end(), piece.begin(), piece.end());
    return true;
  };
  if (!StartJob(&job, options, lineWidth, sink, error)) return false;
  for (size_t page = 0; page < images.size(); ++page) {
    if (!PrintPage(&job, images[page], dither, observer, error)) {
      if (images.size() > 1) *error = "page " + std::to_string(page + 1) + ": " + *error;
      return false;
    }
  }
  return true;
}

}  // namespace inkband::cli
