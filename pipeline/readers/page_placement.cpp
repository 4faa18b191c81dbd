// Page placement: the geometry of each page and its rows, streamed through
// the resampler when the image changes size.
#include "page_placement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "row_resampler.h"

namespace inkband::readers {
namespace {

constexpr int32_t kMaxLineDots = 32767;    // a raster line's range is a signed 16-bit value
constexpr int32_t kMaxPageRows = 1 << 24;  // as the readers' default height limit
constexpr double kMaxDpi = 10000;

bool DpiInRange(double dpi) { return dpi >= 1 && dpi <= kMaxDpi; }

}  // namespace

// Holds the state between NextPage and ReadPageRow. Each NextPage sets page and the buffers
// afresh, and started stays false until the first one succeeds, so ReadPageRow refuses rows before
// that.
struct PagePlacement {
  ImageReader *reader = nullptr;
  PlacementOptions options;
  PageInfo page;
  bool started = false;
  bool direct = false;  // the image keeps its size: rows are copied
  // rowsMade counts page rows written; sourceRowsRead counts reader rows consumed in direct mode.
  int32_t rowsMade = 0;
  int32_t sourceRowsRead = 0;
  std::vector<uint8_t> imageRow;  // one scaled (or source) row, page.imageWidth wide
  RowResampler resampler;
};

void PagePlacementDeleter::operator()(PagePlacement *placement) const { delete placement; }

bool PlacePage(const ImageInfo &image, const PlacementOptions &options, PageInfo *page, std::string *error) {
  *page = PageInfo{};
  page->image = image;
  page->channels = image.channels;
  page->bits = image.bits;
  // The image's pixel size, in dots at the printer's resolution.
  double imageXDpi = options.printerXDpi;
  double imageYDpi = options.printerYDpi;
  if (options.imageXDpi > 0 && options.imageYDpi > 0) {
    imageXDpi = options.imageXDpi;
    imageYDpi = options.imageYDpi;
  } else if (options.useImageResolution && image.xDpi > 0 && image.yDpi > 0) {
    if (!DpiInRange(image.xDpi) || !DpiInRange(image.yDpi)) {
      *error = "the image's own resolution (" + std::to_string(std::lround(image.xDpi)) + " x " +
               std::to_string(std::lround(image.yDpi)) + " dpi) is out of 1 to 10000 dpi";
      return false;
    }
    imageXDpi = image.xDpi;
    imageYDpi = image.yDpi;
  }
  // Image pixels become printer dots: a 1200-pixel row at 300 dpi on a 600-dpi printer is 1200 *
  // 600 / 300 = 2400 dots.
  double width = image.width * options.printerXDpi / imageXDpi;  // dots
  double height = image.height * options.printerYDpi / imageYDpi;
  if (options.page != nullptr) {
    const MediaSize &media = *options.page;
    page->width = HundredthsToDots(media.width - media.left - media.right, options.printerXDpi);
    page->height = HundredthsToDots(media.height - media.top - media.bottom, options.printerYDpi);
    if (options.fit) {
      // The smaller ratio keeps the aspect and the whole image on the printable area. A 2400 x
      // 2400 image on 4800 x 6000 dots gets min(2, 2.5) = 2, so it becomes 4800 x 4800. Fitting
      // enlarges as well as shrinks.
      const double factor = std::min(page->width / width, page->height / height);
      width *= factor;
      height *= factor;
    }
  }
  // At least one dot, so a tiny scale never gives an empty image. The value is clamped to 2^30
  // before the cast, so a huge scale reaches the limit check below as a large number rather than a
  // wrapped one.
  page->imageWidth = std::max<int32_t>(1, static_cast<int32_t>(std::min(std::lround(width), 1L << 30)));
  page->imageHeight = std::max<int32_t>(1, static_cast<int32_t>(std::min(std::lround(height), 1L << 30)));
  if (options.page == nullptr) {
    page->width = page->imageWidth;
    page->height = page->imageHeight;
  } else if (options.center) {
    // An image larger than the area gets a negative offset and is cut on both sides: 5000 dots on
    // a 4800-dot line start at -100.
    page->imageLeft = (page->width - page->imageWidth) / 2;
    page->imageTop = (page->height - page->imageHeight) / 2;
  }
  // The scaled image's rows and columns are worked out whole even where the
  // page cuts them off: they are held to a raster line's width and a page's
  // rows too.
  if (page->imageWidth > kMaxLineDots || page->imageHeight > kMaxPageRows) {
    *error = "the image would be scaled to " + std::to_string(page->imageWidth) + " x " +
             std::to_string(page->imageHeight) + " dots; the limit is " + std::to_string(kMaxLineDots) +
             " x " + std::to_string(kMaxPageRows);
    return false;
  }
  if (page->width > kMaxLineDots) {
    *error = "the page would be " + std::to_string(page->width) + " dots wide; a raster line holds at most " +
             std::to_string(kMaxLineDots);
    return false;
  }
  if (page->height > kMaxPageRows) {
    *error = "the page would be " + std::to_string(page->height) + " rows high; the limit is " +
             std::to_string(kMaxPageRows);
    return false;
  }
  return true;
}

PagePlacementPtr OpenPagePlacement(ImageReader &reader, const PlacementOptions &options, std::string *error) {
  error->clear();
  // With both fit and center set, the message names fitting.
  if ((options.fit || options.center) && options.page == nullptr) {
    *error = std::string(options.fit ? "fitting" : "centering") + " an image needs a page size";
    return nullptr;
  }
  if (options.printerXDpi < 1 || options.printerXDpi > kMaxDpi || options.printerYDpi < 1 ||
      options.printerYDpi > kMaxDpi) {
    *error = "the printer resolution must be 1 to 10000 dpi";
    return nullptr;
  }
  // A resolution counts as given when either value is nonzero, and then both must be in range, so
  // giving just one is refused.
  const bool imageDpiGiven = options.imageXDpi != 0 || options.imageYDpi != 0;
  if (imageDpiGiven && (!DpiInRange(options.imageXDpi) || !DpiInRange(options.imageYDpi))) {
    *error = "an image resolution must be 1 to 10000 dpi";
    return nullptr;
  }
  PagePlacementPtr placement(new PagePlacement);
  placement->reader = &reader;
  placement->options = options;
  return placement;
}

bool NextPage(PagePlacement &placement, PageInfo *page, std::string *error) {
  error->clear();
  ImageInfo image;
  if (!NextImage(*placement.reader, &image, error)) return false;
  if (!PlacePage(image, placement.options, &placement.page, error)) {
    *error = "image " + std::to_string(image.index) + ": " + *error;
    return false;
  }
  const PageInfo &placed = placement.page;
  // Direct mode skips the resampler and reads source rows straight into imageRow.
  placement.direct = placed.imageWidth == image.width && placed.imageHeight == image.height;
  if (!placement.direct && !StartResampler(&placement.resampler, image.width, image.height, placed.imageWidth,
                                           placed.imageHeight, image.channels, image.bits, error)) {
    *error = "image " + std::to_string(image.index) + ": " + *error;
    return false;
  }
  // imageRow holds one row of the scaled image, not of the page; ReadPageRow copies its visible
  // part.
  placement.imageRow.assign(static_cast<size_t>(placed.imageWidth) * static_cast<size_t>(image.channels) *
                                (image.bits == 16 ? 2u : 1u),
                            0);
  placement.rowsMade = 0;
  placement.sourceRowsRead = 0;
  placement.started = true;
  *page = placed;
  return true;
}

bool ReadPageRow(PagePlacement &placement, void *row, std::string *error) {
  error->clear();
  const PageInfo &page = placement.page;
  if (!placement.started || placement.rowsMade >= page.height) {
    *error = "every row of the page was read";
    return false;
  }
  const size_t sampleBytes = page.bits == 16 ? 2 : 1;
  const size_t channels = static_cast<size_t>(page.channels);
  // White paper: full light for gray and RGB, no ink for CMYK.
  const bool ink = page.channels == 4;
  if (ink) {
    std::memset(row, 0, RowBytes(page));
  } else if (page.bits == 16) {
    std::fill_n(static_cast<uint16_t *>(row), static_cast<size_t>(page.width) * channels, uint16_t{65535});
  } else {
    std::memset(row, 255, RowBytes(page));
  }
  // Maps the page row to a scaled image row: with imageTop -50, the first page row is image row
  // 50. Rows outside the image stay paper and read nothing.
  const int32_t imageRow = placement.rowsMade - page.imageTop;
  ++placement.rowsMade;
  if (imageRow < 0 || imageRow >= page.imageHeight) return true;
  // Make the scaled image row (the rows above the page, if any, are passed
  // through on the way).
  if (placement.direct) {
    // Image rows above the first visible one are read into the same buffer and overwritten; the
    // row wanted is the last one read.
    while (placement.sourceRowsRead <= imageRow) {
      if (!ReadRow(*placement.reader, placement.imageRow.data(), error)) return false;
      ++placement.sourceRowsRead;
    }
  } else {
    auto fetch = [&](void *sourceRow, std::string *fetchError) {
      return ReadRow(*placement.reader, sourceRow, fetchError);
    };
    // produced counts the scaled rows made so far; rows cut off above the page are made and
    // dropped the same way.
    while (placement.resampler.produced <= imageRow) {
      if (!ResampleNextRow(placement.resampler, placement.imageRow.data(), fetch, error)) return false;
    }
  }
  // Copy the part of the image row that lies on the page.
  const int32_t from = std::max(0, -page.imageLeft);
  const int32_t to = std::min(page.imageWidth, page.width - page.imageLeft);
  if (to > from) {
    const size_t pixelBytes = channels * sampleBytes;
    std::memcpy(static_cast<uint8_t *>(row) + static_cast<size_t>(page.imageLeft + from) * pixelBytes,
                placement.imageRow.data() + static_cast<size_t>(from) * pixelBytes,
                static_cast<size_t>(to - from) * pixelBytes);
  }
  return true;
}

}  // namespace inkband::readers
