// Format detection by signature and the calls every reader shares.
#include "image_reader.h"

#include <cerrno>
#include <cstring>

#include "reader_formats.h"

namespace inkband::readers {

// Hands out the bytes OpenImageReader already read for detection first, then reads the rest from
// the file, so each format reader sees the stream from its first byte. Offset counts the bytes
// delivered either way. A result below size means the end of the file or a read fault.
size_t ReadBytes(ByteSource &source, void *buffer, size_t size) {
  auto *out = static_cast<unsigned char *>(buffer);
  size_t done = 0;
  while (done < size && source.pendingAt < source.pendingSize)
    out[done++] = source.pending[source.pendingAt++];
  if (done < size) done += std::fread(out + done, 1, size - done, source.file);
  source.offset += done;
  return done;
}

// Returns the byte as 0 to 255, or EOF when ReadBytes delivers nothing, so a caller can tell the
// end of the stream from a 0xFF byte.
int GetByte(ByteSource &source) {
  unsigned char byte = 0;
  return ReadBytes(source, &byte, 1) == 1 ? byte : EOF;
}

// An empty string accepts the size; otherwise one sentence names the first bound broken. The
// arguments are 64-bit so that unsigned header fields from any reader compare without being cut
// short.
std::string CheckImageSize(uint64_t width, uint64_t height, const ReaderLimits &limits) {
  if (width == 0 || height == 0) {
    return "the image is empty (" + std::to_string(width) + " x " + std::to_string(height) + " pixels)";
  }
  if (width > static_cast<uint64_t>(limits.maxWidth)) {
    return "the image is " + std::to_string(width) + " pixels wide; the limit is " +
           std::to_string(limits.maxWidth);
  }
  if (height > static_cast<uint64_t>(limits.maxHeight)) {
    return "the image is " + std::to_string(height) + " rows high; the limit is " +
           std::to_string(limits.maxHeight);
  }
  return {};
}

namespace {

// Lowercase hex, two digits a byte, separated by spaces: the bytes 0x00 0xAB give "00 ab".
std::string HexBytes(const unsigned char *bytes, size_t size) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    if (i > 0) text += ' ';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

enum class Format { kUnknown, kPng, kPnm, kJpeg, kCupsRaster };

Format Detect(const unsigned char *bytes, size_t size) {
  static constexpr unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size >= 8 && std::memcmp(bytes, kPng, 8) == 0) return Format::kPng;
  // Only two bytes are looked at: any 'P' followed by '1' to '7' is handed to the PNM reader.
  if (size >= 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7') return Format::kPnm;
  if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return Format::kJpeg;
  if (size >= 4) {
    // Sync words in the writer's byte order: "RaSt" "RaS2" "RaS3" or reversed.
    const bool forward = bytes[0] == 'R' && bytes[1] == 'a' && bytes[2] == 'S';
    // In the reversed order the version letter comes first, so the bytes read "tSaR" for a v1
    // stream written in the other byte order.
    const bool reversed = bytes[3] == 'R' && bytes[2] == 'a' && bytes[1] == 'S';
    const unsigned char version = forward ? bytes[3] : bytes[0];
    if ((forward || reversed) && (version == 't' || version == '2' || version == '3'))
      return Format::kCupsRaster;
  }
  return Format::kUnknown;
}

}  // namespace

std::unique_ptr<ImageReader> OpenImageReader(std::FILE *file, std::string name, const ReaderLimits &limits,
                                             std::string *error) {
  error->clear();
  if (limits.maxWidth < 1 || limits.maxHeight < 1) {
    *error = name + ": the reader limits must allow at least one pixel";
    return nullptr;
  }
  ByteSource source;
  source.file = file;
  // The detection prefix is read once into pending and kept there. A pipe cannot be rewound, so
  // the chosen reader gets these bytes back through ReadBytes.
  source.pendingSize = std::fread(source.pending, 1, sizeof source.pending, file);
  if (source.pendingSize == 0) {
    *error = name + (std::ferror(file) ? ": cannot read: " + std::string(std::strerror(errno))
                                       : ": the file is empty");
    return nullptr;
  }
  // The ByteSource goes to the reader by value with its pending bytes, so nothing read here is
  // lost.
  switch (Detect(source.pending, source.pendingSize)) {
    case Format::kPng: return MakePngReader(source, std::move(name), limits);
    case Format::kPnm: return MakePnmReader(source, std::move(name), limits);
    case Format::kJpeg: return MakeJpegReader(source, std::move(name), limits);
    case Format::kCupsRaster: return MakeCupsRasterReader(source, std::move(name), limits);
    case Format::kUnknown: break;
  }
  *error = name +
           ": not an image this reader knows (PNG, PNM/PAM, JPEG, CUPS or PWG raster): it starts with " +
           HexBytes(source.pending, source.pendingSize);
  return nullptr;
}

bool NextImage(ImageReader &reader, ImageInfo *info, std::string *error) {
  // Clearing first keeps the rule that a false return with an empty error means the end of the
  // stream, not a fault.
  error->clear();
  return reader.Next(info, error);
}

bool ReadRow(ImageReader &reader, void *row, std::string *error) {
  error->clear();
  return reader.Read(row, error);
}

}  // namespace inkband::readers
