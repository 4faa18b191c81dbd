// What the format readers share: the forward-only byte source, the reader
// constructors, and the sample conversions every format needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "image_reader.h"

namespace inkband::readers {

// Bytes of a FILE* read forward only; the signature bytes that detection
// took are handed out again first.
struct ByteSource {
  std::FILE *file = nullptr;
  unsigned char pending[8] = {};
  size_t pendingSize = 0;
  size_t pendingAt = 0;
  uint64_t offset = 0;  // bytes handed out so far
};

// Reads up to `size` bytes; fewer only at the end of the file or on a read
// error (std::ferror tells which).
size_t ReadBytes(ByteSource &source, void *buffer, size_t size);
int GetByte(ByteSource &source);  // EOF at the end

std::unique_ptr<ImageReader> MakePngReader(ByteSource source, std::string name, const ReaderLimits &limits);
std::unique_ptr<ImageReader> MakePnmReader(ByteSource source, std::string name, const ReaderLimits &limits);
std::unique_ptr<ImageReader> MakeJpegReader(ByteSource source, std::string name, const ReaderLimits &limits);
std::unique_ptr<ImageReader> MakeCupsRasterReader(ByteSource source, std::string name,
                                                  const ReaderLimits &limits);

// The refusal every reader gives for a size past the limits, or empty when
// the size is within them: "the image is 40000 pixels wide; the limit is 32767".
std::string CheckImageSize(uint64_t width, uint64_t height, const ReaderLimits &limits);

// A reader's fault as callers see it: "photo.pam: image 2: cause", the
// image (or raster page) named from the second one on.
inline std::string ReaderFault(const std::string &name, const char *unit, int32_t index,
                               const std::string &cause) {
  return name + (index > 1 ? ": " + std::string(unit) + " " + std::to_string(index) : "") + ": " + cause;
}

// The causes every reader gives for a call it cannot serve.
inline constexpr char kPastEarlierFault[] = "the stream cannot be read past an earlier fault";
inline constexpr char kEveryRowRead[] = "every row of the image was read";

// A light value (0 black .. full white) composited through `alpha` (full =
// opaque) onto white paper; `full` is 255 or 65535.
inline uint32_t LightOverWhite(uint32_t value, uint32_t alpha, uint32_t full) {
  return static_cast<uint32_t>((uint64_t{value} * alpha + uint64_t{full} * (full - alpha) + full / 2) / full);
}

// An ink amount (0 none) composited through `alpha` onto white paper.
inline uint32_t InkOverWhite(uint32_t value, uint32_t alpha, uint32_t full) {
  return static_cast<uint32_t>((uint64_t{value} * alpha + full / 2) / full);
}

}  // namespace inkband::readers
