// Small images written in the tests themselves (libpng, libjpeg, libcups,
// Netpbm text) and a way to read them back through the readers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "image_reader.h"

namespace inkband::readers::testing {

using Bytes = std::vector<uint8_t>;

// A test pattern sample: channel c of pixel (x, y), full scale `full`.
inline uint32_t Pattern(int x, int y, int c, uint32_t full) {
  return static_cast<uint32_t>((x * 37 + y * 91 + c * 53) % 251) * full / 250;
}

struct PngSpec {
  int width = 5;
  int height = 3;
  int colorType = 0;  // PNG_COLOR_TYPE_*
  int bitDepth = 8;
  bool interlaced = false;
  uint32_t pixelsPerMetre = 0;  // pHYs when > 0
};
Bytes WritePng(const PngSpec &fixture);

struct JpegSpec {
  int width = 16;
  int height = 8;
  int components = 3;          // 1 gray, 3 RGB (stored YCbCr), 4 CMYK
  bool adobeInverted = false;  // CMYK stored as 255 - ink, with an Adobe marker
  bool progressive = false;
  int densityUnit = 0;  // 1 dpi, 2 dots a centimetre
  int density = 0;
  uint8_t flat = 0;  // > 0: every sample this value; else the pattern
};
Bytes WriteJpeg(const JpegSpec &fixture);

struct RasterSpec {
  char mode = 'c';  // 'c' CUPS v2 compressed, 'u' CUPS v3 uncompressed, 'p' PWG
  unsigned width = 7;
  unsigned height = 4;
  unsigned colorSpace = 0;  // cups_cspace_t
  unsigned bitsPerColor = 8;
  unsigned channels = 1;
  unsigned dpi = 300;
  int pages = 1;
};
Bytes WriteRaster(const RasterSpec &fixture);
// The page header bytes a libcups writer emits for `fixture` (after the sync word).
Bytes RasterHeader(const RasterSpec &fixture);

struct ReadImage {
  ImageInfo info;
  std::vector<Bytes> rows;
};

// Reads every image of `bytes` through OpenImageReader. Returns the images
// read and the first error (empty when the stream ended cleanly).
std::vector<ReadImage> ReadAll(const Bytes &bytes, std::string *error, ReaderLimits limits = {});

// A temporary FILE* holding `bytes`, at its start.
std::FILE *OpenBytes(const Bytes &bytes);

inline Bytes ToBytes(const std::string &text) { return Bytes(text.begin(), text.end()); }

}  // namespace inkband::readers::testing
