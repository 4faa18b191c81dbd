// Streaming image readers: PNG, PNM/PAM, JPEG, CUPS raster and PWG raster,
// one row at a time from a FILE* that is read forward only (pipes work).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace inkband::readers {

// One image (one page of a raster stream) as the rows will come.
// Samples are interleaved, `bits` wide (8: uint8_t, 16: native uint16_t).
// Gray and RGB samples are light values (0 black, full scale white); CMYK
// samples are ink amounts (0 no ink). Alpha is already composited onto white
// paper; palettes are expanded; 1-bit and other depths are widened to 8 bits
// (16 when the file's maximum value needs more than 8).
struct ImageInfo {
  int32_t width = 0;   // pixels a row
  int32_t height = 0;  // rows
  int channels = 0;    // 1 gray, 3 RGB, 4 CMYK
  int bits = 0;        // 8 or 16
  double xDpi = 0;     // the image's own resolution, 0 when the file gives none
  double yDpi = 0;
  const char *format = "";  // "PNG", "PBM", "PGM", "PPM", "PAM", "JPEG", "CUPS raster", "PWG raster"
  int32_t index = 0;        // 1 for the first image of the stream
  // The page header fields a CUPS printer filter takes its settings from;
  // filled for CUPS raster only (PWG raster uses these fields otherwise).
  struct RasterSettings {
    bool present = false;
    bool hasIntegers = false;   // a v1 header ends before cupsInteger
    uint32_t colorSpace = 0;    // cupsColorSpace
    uint32_t mediaType = 0;     // cupsMediaType
    uint32_t integers[3] = {};  // cupsInteger[0 .. 2]
  } raster;
};

// Bounds checked against every header before anything is allocated from it.
struct ReaderLimits {
  int32_t maxWidth = 32767;     // pixels; a raster line's range is a signed 16-bit value
  int32_t maxHeight = 1 << 24;  // rows
  // Progressive JPEG and interlaced PNG hold the whole image in memory (JPEG
  // as coefficients, PNG as decoded rows): larger ones are refused.
  uint64_t maxWholeImageBytes = uint64_t{256} << 20;
};

// Bytes of one row as ReadRow writes it.
inline size_t RowBytes(const ImageInfo &info) {
  return static_cast<size_t>(info.width) * static_cast<size_t>(info.channels) * (info.bits == 16 ? 2 : 1);
}

// One open input. Formats implement it (one file each); callers use the free
// functions below.
class ImageReader {
 public:
  virtual ~ImageReader() = default;
  virtual bool Next(ImageInfo *info, std::string *error) = 0;
  virtual bool Read(void *row, std::string *error) = 0;
};

// Detects the format from the first bytes of `file` (PNG signature, P1-P7,
// JPEG SOI, CUPS raster v1/v2/v3 sync words in either byte order, PWG
// raster) and returns a reader, or nullptr and one sentence in *error
// ("photo.bin: not an image: unknown signature 00 01 02 03"). `name` is used
// in messages ("-" for standard input). The caller keeps `file` open while
// the reader lives and closes it afterwards.
std::unique_ptr<ImageReader> OpenImageReader(std::FILE *file, std::string name, const ReaderLimits &limits,
                                             std::string *error);

// Starts the next image. Returns false at the end of the stream (error
// empty) or on a fault (error says which file, which image and why). Rows
// of the previous image that were not read are skipped.
bool NextImage(ImageReader &reader, ImageInfo *info, std::string *error);

// Reads the next row of the current image into `row` (RowBytes(info)
// bytes, owned by the caller). Returns false with a message on a fault or
// when every row was read already.
bool ReadRow(ImageReader &reader, void *row, std::string *error);

}  // namespace inkband::readers
