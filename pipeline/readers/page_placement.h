// Page placement: puts each image of a reader on a page at the printer's
// resolution (size, printable margins, fit, center, the image's own
// resolution) and yields printer rows, resampling with a window of rows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "image_reader.h"
#include "media_sizes.h"

namespace inkband::readers {

struct PlacementOptions {
  // nullptr: no page; the line is as wide as the (scaled) image and the
  // page as tall. Otherwise the line spans the page's printable width and the
  // page its printable height; the image starts at the printable area's top
  // left corner (or is centered) and what lies past the area is cut off.
  const MediaSize *page = nullptr;
  int32_t printerXDpi = 600;  // dots an inch across
  int32_t printerYDpi = 600;  // rows an inch
  bool fit = false;           // scale to the printable area keeping the aspect (needs a page)
  bool center = false;        // center in the printable area (needs a page)
  // How big an image pixel is. Default: one image pixel per printer dot.
  // With useImageResolution the file's resolution (PNG pHYs, JPEG density,
  // the raster header's HWResolution) sets the size; imageXDpi/imageYDpi > 0
  // give a resolution for images whose file has none (PNM) or override it.
  bool useImageResolution = false;
  double imageXDpi = 0;
  double imageYDpi = 0;
};

// One placed page.
struct PageInfo {
  ImageInfo image;        // the source image as the reader gave it
  int32_t width = 0;      // printer dots a row
  int32_t height = 0;     // printer rows
  int channels = 0;       // as the image's
  int bits = 0;           // as the image's
  int32_t imageLeft = 0;  // where the scaled image lies on the page, dots/rows;
  int32_t imageTop = 0;   // it may reach past the page (cut off)
  int32_t imageWidth = 0;
  int32_t imageHeight = 0;
};

inline size_t RowBytes(const PageInfo &page) {
  return static_cast<size_t>(page.width) * static_cast<size_t>(page.channels) * (page.bits == 16 ? 2 : 1);
}

// The geometry of one page for `image` under `options` (no rows read).
// False with a message when the page would be wider than a raster line
// (32767 dots) or the image's own resolution is out of 1..10000 dpi.
bool PlacePage(const ImageInfo &image, const PlacementOptions &options, PageInfo *page, std::string *error);

struct PagePlacement;
struct PagePlacementDeleter {
  void operator()(PagePlacement *placement) const;
};
using PagePlacementPtr = std::unique_ptr<PagePlacement, PagePlacementDeleter>;

// Wraps `reader` (which must outlive the placement). Refuses options that
// make no sense (fit or center without a page, resolutions out of 1..10000)
// with a message.
PagePlacementPtr OpenPagePlacement(ImageReader &reader, const PlacementOptions &options, std::string *error);

// Starts the next page (the reader's next image). False at the end (error
// empty) or on a fault (a scaled page wider than 32767 dots, a reader fault).
bool NextPage(PagePlacement &placement, PageInfo *page, std::string *error);

// Writes the next printer row (RowBytes(page) bytes, white paper outside the
// image). False with a message on a reader fault or past the last row.
bool ReadPageRow(PagePlacement &placement, void *row, std::string *error);

}  // namespace inkband::readers
