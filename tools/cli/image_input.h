// Reading the images the tool prints: PNG through libpng, and PBM, PGM, PPM
// and PAM (plain and raw, one or several images a stream), from files or
// standard input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace inkband::cli {

// Gray and RGB samples are light values (255 white); CMYK samples are ink
// amounts (255 full ink), as Ghostscript's CMYK devices write them.
enum class ColorModel : uint8_t { kGray, kRgb, kCmyk };

int Channels(ColorModel model);  // 1, 3 or 4

// One page image: 8-bit samples, rows from the top, channels interleaved.
// Alpha is already composed onto white paper.
struct Image {
  int width = 0;
  int height = 0;
  ColorModel model = ColorModel::kGray;
  std::vector<uint8_t> samples;  // width * height * Channels(model)
};

constexpr int kMaxImageWidth = 32767;  // a raster line's pixel range is a signed 16-bit value
constexpr int kMaxImageHeight = 1 << 24;
constexpr int64_t kMaxImageSamples = int64_t{1} << 31;  // 2 GiB of 8-bit samples

enum class ImageFormat : uint8_t { kPng, kPbm, kPgm, kPpm, kPam };

// What the header of one image says, and where its raster starts.
struct ImageHeader {
  ImageFormat format = ImageFormat::kPng;
  bool plain = false;  // P1, P2, P3: decimal numbers instead of bytes
  int width = 0;
  int height = 0;
  int depth = 0;       // samples a pixel in the file, alpha included
  int maxValue = 255;  // largest sample value
  ColorModel model = ColorModel::kGray;
  bool alpha = false;
  long raster = 0;  // file offset of the first raster byte (PNG: of the file)
};

struct FileCloser {
  void operator()(FILE *file) const { std::fclose(file); }
};

// An opened input and the images found in it.
struct ImageInput {
  std::string name;  // as given; "-" is standard input
  std::unique_ptr<FILE, FileCloser> file;
  std::vector<ImageHeader> images;
};

// Opens `path` ("-" reads standard input into a temporary file, so that it
// can be read twice) and lists its images, checking every header and that
// every raster is complete. On failure returns false and one sentence in
// *error ("image 2: the raster ends after 100 of 4800 bytes").
bool OpenImageInput(const std::string &path, ImageInput *input, std::string *error);

// Reads image `index` of an opened input.
bool ReadImage(ImageInput *input, size_t index, Image *image, std::string *error);

// Reads every image of `path`.
bool ReadAllImages(const std::string &path, std::vector<Image> *images, std::string *error);

}  // namespace inkband::cli
