// Image reading: PNG through libpng's simplified interface, the Netpbm
// formats (PBM, PGM, PPM, PAM) by their headers and rasters.
#include "image_input.h"

#include <png.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace inkband::cli {

namespace {

// OpenImageInput compares this with the first eight bytes of the file, and only a full eight-byte
// match counts as PNG.
constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Upper bound for a Netpbm header's largest sample value in CheckSize; raw rasters above 255 use
// two bytes a sample.
constexpr int kMaxSampleValue = 65535;
// Bounds each PAM header line read by ReadPamHeader, so a file without new lines cannot grow the
// line string without limit.
constexpr size_t kMaxPamLine = 256;

// Stores the message and returns false, so a check can report and leave in one statement: `return
// Fail(error, ...)`.
bool Fail(std::string *error, std::string message) {
  *error = std::move(message);
  return false;
}

// Scales a sample of 0 .. maxValue to 0 .. 255, rounding.
uint8_t To8Bit(unsigned value, unsigned maxValue) {
  // Rounds to nearest by adding half the divisor before dividing: 32768 of 65535 gives (8355840 +
  // 32767) / 65535 = 128. maxValue is at least 1 after CheckSize, and 65535 * 255 fits in
  // unsigned.
  return static_cast<uint8_t>((value * 255u + maxValue / 2) / maxValue);
}

// Light value `value` composed onto white paper through `alpha` (255 opaque).
uint8_t OverWhite(uint8_t value, uint8_t alpha) {
  // The arithmetic is in int after promotion: value 0 at alpha 128 gives (0 + 255 * 127 + 127) /
  // 255 = 127; alpha 255 returns the value, alpha 0 returns 255.
  return static_cast<uint8_t>((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

// Shows a byte in error messages as two hex digits, adding the character itself when it is
// printable and not a space, for example "0x51 'Q'".
std::string ByteText(int c) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = {'0', 'x', kDigits[(c >> 4) & 15], kDigits[c & 15]};
  if (c > 0x20 && c < 0x7F) text += std::string(" '") + static_cast<char>(c) + "'";
  return text;
}

// Takes 64-bit sizes so that PNG's unsigned 32-bit dimensions are checked before they are narrowed
// to int.
bool CheckSize(int64_t width, int64_t height, int maxValue, std::string *error) {
  if (width < 1 || height < 1) {
    return Fail(error,
                "the image is empty (" + std::to_string(width) + " x " + std::to_string(height) + " pixels)");
  }
  if (width > kMaxImageWidth) {
    return Fail(error, "the image is " + std::to_string(width) +
                           " pixels wide; a raster line holds at most " + std::to_string(kMaxImageWidth));
  }
  if (height > kMaxImageHeight) {
    return Fail(error, "the image is " + std::to_string(height) + " lines high; at most " +
                           std::to_string(kMaxImageHeight) + " are printed");
  }
  // Counts four samples a pixel, the most any colour model here has, and cannot overflow because
  // width and height have already passed their own limits.
  if (width * height * 4 > kMaxImageSamples) {
    return Fail(error, "the image is too large: " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels");
  }
  // PNG callers pass 255, so for them only the dimension checks can fail.
  if (maxValue < 1 || maxValue > kMaxSampleValue) {
    return Fail(error, "the largest sample value must be 1 to 65535, found " + std::to_string(maxValue));
  }
  return true;
}

bool CheckSize(const ImageHeader &header, std::string *error) {
  return CheckSize(header.width, header.height, header.maxValue, error);
}

// ---- PNG ------------------------------------------------------------------

bool ScanPng(ImageInput *input, std::string *error) {
  // A first pass that decodes nothing: it only learns the size and format, records a header, and
  // frees the image; ReadPng starts over later.
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  // OpenImageInput has already read the first eight bytes, and libpng must see the signature
  // again.
  std::rewind(input->file.get());
  if (!png_image_begin_read_from_stdio(&png, input->file.get())) {
    return Fail(error, std::string("not a readable PNG image: ") + png.message);
  }
  if (!CheckSize(png.width, png.height, 255, error)) {
    png_image_free(&png);
    return false;
  }
  ImageHeader header;
  header.format = ImageFormat::kPng;
  // Safe to narrow now that CheckSize has bounded both dimensions.
  header.width = static_cast<int>(png.width);
  header.height = static_cast<int>(png.height);
  header.model = (png.format & PNG_FORMAT_FLAG_COLOR) != 0 ? ColorModel::kRgb : ColorModel::kGray;
  header.alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  png_image_free(&png);
  input->images.push_back(header);
  return true;
}

// Decodes the whole image in one call into 8-bit gray or RGB samples, whichever ScanPng recorded.
bool ReadPng(ImageInput *input, const ImageHeader &header, Image *image, std::string *error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  std::rewind(input->file.get());
  if (!png_image_begin_read_from_stdio(&png, input->file.get())) {
    return Fail(error, std::string("not a readable PNG image: ") + png.message);
  }
  // 16-bit samples without colour-space chunks are taken as sRGB-encoded, as
  // image editors write them, not as linear light.
  png.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  // Neither format carries an alpha flag, so libpng composes any transparency onto the background
  // given to png_image_finish_read.
  png.format = header.model == ColorModel::kRgb ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
  image->width = header.width;
  image->height = header.height;
  image->model = header.model;
  // PNG_IMAGE_SIZE gives the byte count for the format just chosen, with rows packed; the stride
  // of 0 below asks libpng for that same packing.
  image->samples.assign(PNG_IMAGE_SIZE(png), 0);
  const png_color white = {255, 255, 255};  // paper under transparent pixels
  if (!png_image_finish_read(&png, &white, image->samples.data(), 0, nullptr)) {
    std::string message = png.message;
    png_image_free(&png);
    image->samples.clear();
    return Fail(error, "cannot decode the PNG image: " + message);
  }
  return true;
}

// ---- Netpbm headers -------------------------------------------------------

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Skips white space and comments in a PBM/PGM/PPM header or a plain raster.
int SkipSpace(FILE *file) {
  // Returns the first character that is neither white space nor part of a comment, already
  // consumed, or EOF; a '#' comment runs to the end of its line.
  int c = std::getc(file);
  while (c != EOF) {
    if (c == '#') {
      while (c != EOF && c != '\n') c = std::getc(file);
    } else if (!IsSpace(c)) {
      break;
    }
    c = std::getc(file);
  }
  return c;
}

// Reads a decimal number; leaves the character after it consumed in *next.
bool ReadNumber(FILE *file, const char *what, int *value, int *next, std::string *error) {
  // For "640 480\n" the first call reads 640 and leaves the space in *next, the second reads 480
  // and leaves the new line.
  int c = SkipSpace(file);
  if (c == EOF) return Fail(error, std::string("the header ends before the ") + what);
  if (!std::isdigit(c)) return Fail(error, std::string("expected the ") + what + ", found " + ByteText(c));
  long number = 0;
  while (c != EOF && std::isdigit(c)) {
    number = number * 10 + (c - '0');
    // Capping at 2^30 keeps the value within long and int while digits keep arriving.
    if (number > (1L << 30)) return Fail(error, std::string("the ") + what + " is too large");
    c = std::getc(file);
  }
  *value = static_cast<int>(number);
  *next = c;
  return true;
}

// P1 .. P6 after the magic number.
bool ReadPnmHeader(FILE *file, int kind, ImageHeader *header, std::string *error) {
  // Kinds 1 and 4 map to PBM, 2 and 5 to PGM, 3 and 6 to PPM; kinds 1 to 3 have plain text
  // rasters.
  static constexpr ImageFormat kFormats[] = {ImageFormat::kPbm, ImageFormat::kPgm, ImageFormat::kPpm};
  header->format = kFormats[(kind - 1) % 3];
  header->plain = kind <= 3;
  header->depth = header->format == ImageFormat::kPpm ? 3 : 1;
  header->model = header->format == ImageFormat::kPpm ? ColorModel::kRgb : ColorModel::kGray;
  int next = 0;
  if (!ReadNumber(file, "width", &header->width, &next, error)) return false;
  if (!ReadNumber(file, "height", &header->height, &next, error)) return false;
  // PBM headers carry no largest sample value; 1 lets the shared size check and raster code treat
  // bits as samples.
  header->maxValue = 1;
  if (header->format != ImageFormat::kPbm &&
      !ReadNumber(file, "largest sample value", &header->maxValue, &next, error)) {
    return false;
  }
  // Netpbm allows exactly one white-space character between the header and a raw raster; since it
  // is consumed here, the raster starts at the current position, which ScanNetpbm records.
  if (!IsSpace(next)) {
    return Fail(error, "expected one white-space character after the header, found " +
                           (next == EOF ? std::string("the end of the file") : ByteText(next)));
  }
  return CheckSize(*header, error);
}

// P7: "KEY value" lines up to ENDHDR.
bool ReadPamHeader(FILE *file, ImageHeader *header, std::string *error) {
  // Depth and maxValue start at 0, and the seen flags below make each of the four numeric lines
  // required.
  header->format = ImageFormat::kPam;
  header->depth = 0;
  header->maxValue = 0;
  std::string tupleType;
  bool seen[4] = {};
  for (;;) {
    std::string line;
    int c = std::getc(file);
    while (c != EOF && c != '\n') {
      if (line.size() == kMaxPamLine) return Fail(error, "a PAM header line is too long");
      line += static_cast<char>(c);
      c = std::getc(file);
    }
    // A header line must end in a new line; end of file before ENDHDR fails even when the line has
    // text.
    if (c == EOF) return Fail(error, "the PAM header ends before ENDHDR");
    const size_t start = line.find_first_not_of(" \t\r");
    // Blank lines and comment lines are skipped.
    if (start == std::string::npos || line[start] == '#') continue;
    const size_t keyEnd = line.find_first_of(" \t\r", start);
    // The key is the first word; the value is the rest of the line with white space trimmed at
    // both ends.
    const std::string key =
        line.substr(start, keyEnd == std::string::npos ? std::string::npos : keyEnd - start);
    std::string value;
    if (keyEnd != std::string::npos) {
      const size_t valueStart = line.find_first_not_of(" \t\r", keyEnd);
      const size_t valueEnd = line.find_last_not_of(" \t\r");
      if (valueStart != std::string::npos) value = line.substr(valueStart, valueEnd - valueStart + 1);
    }
    // The ENDHDR line's new line is already consumed here, so the raster begins at the current
    // position.
    if (key == "ENDHDR") break;
    if (key == "TUPLTYPE") {
      // Several TUPLTYPE lines are joined with single spaces, so only one line naming a listed
      // type can match below.
      tupleType += tupleType.empty() ? value : " " + value;
      continue;
    }
    static constexpr const char *kNumbers[] = {"WIDTH", "HEIGHT", "DEPTH", "MAXVAL"};
    int *fields[] = {&header->width, &header->height, &header->depth, &header->maxValue};
    bool known = false;
    for (int i = 0; i < 4; ++i) {
      if (key != kNumbers[i]) continue;
      known = true;
      // At most nine digits, so std::stoi cannot overflow; a repeated key overwrites the earlier
      // value.
      if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos) {
        return Fail(error, "PAM header: expected a number after " + key + ", found '" + value + "'");
      }
      *fields[i] = std::stoi(value);
      seen[i] = true;
    }
    if (!known) return Fail(error, "PAM header: unknown line '" + line + "'");
  }
  for (int i = 0; i < 4; ++i) {
    static constexpr const char *kNames[] = {"WIDTH", "HEIGHT", "DEPTH", "MAXVAL"};
    if (!seen[i]) return Fail(error, std::string("PAM header: no ") + kNames[i] + " line");
  }

  struct TupleType {
    std::string_view name;
    int depth;
    ColorModel model;
    bool alpha;
  };
  static constexpr TupleType kTupleTypes[] = {
      {"BLACKANDWHITE", 1, ColorModel::kGray, false},
      {"GRAYSCALE", 1, ColorModel::kGray, false},
      {"RGB", 3, ColorModel::kRgb, false},
      {"CMYK", 4, ColorModel::kCmyk, false},
      {"BLACKANDWHITE_ALPHA", 2, ColorModel::kGray, true},
      {"GRAYSCALE_ALPHA", 2, ColorModel::kGray, true},
      {"RGB_ALPHA", 4, ColorModel::kRgb, true},
  };
  const TupleType *type = nullptr;
  for (const TupleType &known : kTupleTypes) {
    // Without TUPLTYPE the depth decides, where it is unambiguous.
    if (tupleType.empty() ? known.depth == header->depth && header->depth != 4 : known.name == tupleType) {
      type = &known;
      break;
    }
  }
  if (type == nullptr) {
    if (tupleType.empty()) {
      return Fail(error, "PAM header: no TUPLTYPE, and DEPTH " + std::to_string(header->depth) +
                             " does not say what the samples are");
    }
    return Fail(error, "PAM tuple type '" + tupleType +
                           "' is not supported (BLACKANDWHITE, GRAYSCALE, RGB, CMYK, with _ALPHA but CMYK)");
  }
  // Only reachable through a named tuple type, since a type chosen by depth always matches it.
  if (type->depth != header->depth) {
    return Fail(error, "PAM tuple type " + tupleType + " needs DEPTH " + std::to_string(type->depth) +
                           ", found " + std::to_string(header->depth));
  }
  header->model = type->model;
  header->alpha = type->alpha;
  return CheckSize(*header, error);
}

// ---- Netpbm rasters -------------------------------------------------------

int64_t RasterRowBytes(const ImageHeader &header) {
  // Eight pixels a byte, rounded up: width 10 needs 2 bytes. Other formats: width 100, depth 3,
  // maxValue 65535 gives 600 bytes.
  if (header.format == ImageFormat::kPbm) return (header.width + 7) / 8;
  return int64_t{header.width} * header.depth * (header.maxValue > 255 ? 2 : 1);
}

// Converts one row of samples (0 .. maxValue, header.depth a pixel) to the
// image's 8-bit samples.
void StoreRow(const ImageHeader &header, const std::vector<unsigned> &values, uint8_t *out) {
  // The channel count follows the model and excludes alpha, so header.depth can be one more than
  // channels and pixels are stepped by depth.
  const int channels = Channels(header.model);
  const auto max = static_cast<unsigned>(header.maxValue);
  for (int x = 0; x < header.width; ++x) {
    const unsigned *pixel = &values[static_cast<size_t>(x) * header.depth];
    uint8_t *target = out + static_cast<size_t>(x) * channels;
    if (header.format == ImageFormat::kPbm) {
      target[0] = pixel[0] != 0 ? 0 : 255;  // PBM: 1 is black
      continue;
    }
    // Alpha is the last sample of each pixel; gray with alpha {0, 128} at maxValue 255 stores 127.
    const uint8_t alpha = header.alpha ? To8Bit(pixel[header.depth - 1], max) : 255;
    for (int c = 0; c < channels; ++c) {
      const uint8_t value = To8Bit(pixel[c], max);
      target[c] = header.alpha ? OverWhite(value, alpha) : value;
    }
  }
}

bool ReadPlainRow(FILE *file, const ImageHeader &header, std::vector<unsigned> *values, std::string *error) {
  // Fills every entry of values, which holds width times depth samples.
  for (unsigned &value : *values) {
    int c = SkipSpace(file);
    if (c == EOF) return Fail(error, "the plain raster ends early");
    // Plain PBM digits need no separators, so "0101" is four pixels.
    if (header.format == ImageFormat::kPbm) {  // one digit a pixel, spaces optional
      if (c != '0' && c != '1')
        return Fail(error, "expected 0 or 1 in the plain PBM raster, found " + ByteText(c));
      value = static_cast<unsigned>(c - '0');
      continue;
    }
    if (!std::isdigit(c)) return Fail(error, "expected a number in the plain raster, found " + ByteText(c));
    unsigned number = 0;
    while (c != EOF && std::isdigit(c)) {
      number = number * 10 + static_cast<unsigned>(c - '0');
      // Checked on every digit, which rejects out-of-range samples and also keeps the number from
      // overflowing.
      if (number > static_cast<unsigned>(header.maxValue)) {
        return Fail(error, "a sample exceeds the largest sample value " + std::to_string(header.maxValue));
      }
      c = std::getc(file);
    }
    // Pushes back the character that ended the number so the next SkipSpace sees it, which matters
    // when it starts a comment.
    if (c != EOF) std::ungetc(c, file);
    value = number;
  }
  return true;
}

// Reads one row of bytes; raw samples above maxValue are clamped rather than rejected, unlike
// plain ones.
bool ReadRawRow(FILE *file, const ImageHeader &header, std::vector<uint8_t> *bytes,
                std::vector<unsigned> *values, std::string *error) {
  if (std::fread(bytes->data(), 1, bytes->size(), file) != bytes->size()) {
    return Fail(error, "the raster ends early");
  }
  if (header.format == ImageFormat::kPbm) {
    // Bits are taken most significant first: pixel 10 is bit 5 of byte 1.
    for (int x = 0; x < header.width; ++x) (*values)[x] = ((*bytes)[x >> 3] >> (7 - (x & 7))) & 1;
  } else if (header.maxValue > 255) {  // 16-bit samples, most significant byte first
    for (size_t i = 0; i < values->size(); ++i) {
      (*values)[i] = (*bytes)[2 * i] << 8 | (*bytes)[2 * i + 1];
      if ((*values)[i] > static_cast<unsigned>(header.maxValue)) (*values)[i] = header.maxValue;
    }
  } else {
    for (size_t i = 0; i < values->size(); ++i) {
      (*values)[i] = std::min<unsigned>((*bytes)[i], static_cast<unsigned>(header.maxValue));
    }
  }
  return true;
}

// Reads the raster of `header` from its start into `image`, or with a null
// image only steps over it (raw rasters by seeking, after a size check).
bool ReadNetpbmRaster(FILE *file, const ImageHeader &header, Image *image, std::string *error) {
  // Seeks to the recorded raster start on every call, so images can be read in any order and after
  // a scan.
  const int64_t rowBytes = RasterRowBytes(header);
  if (std::fseek(file, header.raster, SEEK_SET) != 0) return Fail(error, "cannot seek in the file");
  if (!header.plain) {
    // For raw rasters the file length gives the available bytes, so a short raster fails before
    // any row is read.
    if (std::fseek(file, 0, SEEK_END) != 0) return Fail(error, "cannot seek in the file");
    const int64_t available = std::ftell(file) - header.raster;
    const int64_t needed = rowBytes * header.height;
    if (available < needed) {
      return Fail(error, "the raster ends after " + std::to_string(available) + " of " +
                             std::to_string(needed) + " bytes");
    }
    // Without an image the position is left after the raster, where ScanNetpbm looks for the next
    // image; with one it goes back to the start.
    if (std::fseek(file, image == nullptr ? header.raster + needed : header.raster, SEEK_SET) != 0) {
      return Fail(error, "cannot seek in the file");
    }
    if (image == nullptr) return true;
  }
  // Plain rasters have no fixed size, so reaching here with a null image still parses every
  // sample, only to step over it and validate it.
  const int channels = Channels(header.model);
  if (image != nullptr) {
    image->width = header.width;
    image->height = header.height;
    image->model = header.model;
    image->samples.assign(static_cast<size_t>(header.width) * header.height * channels, 0);
  }
  std::vector<unsigned> values(static_cast<size_t>(header.width) * header.depth);
  std::vector<uint8_t> bytes(header.plain ? 0 : static_cast<size_t>(rowBytes));
  for (int y = 0; y < header.height; ++y) {
    const bool read = header.plain ? ReadPlainRow(file, header, &values, error)
                                   : ReadRawRow(file, header, &bytes, &values, error);
    if (!read) {
      if (image != nullptr) image->samples.clear();
      // The reported line number counts from 0.
      return Fail(error, *error + " (in line " + std::to_string(y) + ")");
    }
    if (image != nullptr) {
      StoreRow(header, values, &image->samples[static_cast<size_t>(y) * header.width * channels]);
    }
  }
  return true;
}

// Lists every image of a Netpbm stream: a header, its raster, and optionally
// white space and the next image.
bool ScanNetpbm(ImageInput *input, std::string *error) {
  // Each pass reads a magic number, a header and a raster, appending the header; the loop ends
  // only at end of file or on the first error.
  FILE *file = input->file.get();
  std::rewind(file);
  for (int index = 1;; ++index) {
    const std::string where = index > 1 ? "image " + std::to_string(index) + ": " : "";
    const int p = std::getc(file);
    // If getc returned EOF the subtraction gives a negative kind, which the range check rejects.
    const int kind = std::getc(file) - '0';
    if (p != 'P' || kind < 1 || kind > 7) {
      return Fail(error, where + "expected a PBM, PGM, PPM or PAM header (P1 to P7)");
    }
    if (kind == 7) {
      const int c = std::getc(file);
      // P7 takes its line break straight after the magic number, before the first header line.
      if (c != '\n' && c != '\r') return Fail(error, where + "expected a new line after P7");
    }
    ImageHeader header;
    const bool ok =
        kind == 7 ? ReadPamHeader(file, &header, error) : ReadPnmHeader(file, kind, &header, error);
    if (!ok) return Fail(error, where + *error);
    // The header readers leave the file just past the header, so this offset is where the raster
    // begins for later reads.
    header.raster = std::ftell(file);
    if (!ReadNetpbmRaster(file, header, nullptr, error)) return Fail(error, where + *error);
    input->images.push_back(header);

    // Between images white space and comments are allowed; anything else must start another magic
    // number.
    const int next = SkipSpace(file);
    if (next == EOF) return true;
    if (next != 'P') {
      return Fail(error, "image " + std::to_string(index + 1) +
                             ": expected another image or the end of the file, found " + ByteText(next));
    }
    // Returns the 'P' to the stream so the next pass reads the full magic number.
    std::ungetc(next, file);
  }
}

// Copies standard input into a temporary file, which can be read twice.
FILE *CopyStandardInput(std::string *error) {
  // Scanning and later reading both rewind and seek, which a pipe cannot do; std::tmpfile's file
  // is removed when it is closed.
  FILE *copy = std::tmpfile();
  if (copy == nullptr) {
    Fail(error, std::string("cannot make a temporary file for standard input: ") + std::strerror(errno));
    return nullptr;
  }
  std::array<char, 1 << 16> buffer;
  size_t count = 0;
  // Copies in 64 KiB blocks until fread returns 0, then ferror separates a read failure from end
  // of input.
  while ((count = std::fread(buffer.data(), 1, buffer.size(), stdin)) > 0) {
    if (std::fwrite(buffer.data(), 1, count, copy) != count) {
      std::fclose(copy);
      Fail(error, "cannot copy standard input to a temporary file");
      return nullptr;
    }
  }
  if (std::ferror(stdin)) {
    std::fclose(copy);
    Fail(error, "cannot read standard input");
    return nullptr;
  }
  return copy;
}

}  // namespace

int Channels(ColorModel model) {
  switch (model) {
    case ColorModel::kGray: return 1;
    case ColorModel::kRgb: return 3;
    case ColorModel::kCmyk: return 4;
  }
  // Reached only for a value outside the three listed models.
  return 1;
}

// Leaves input->file open and input->images holding one header a PNG and one a Netpbm image, so
// ReadImage can read any of them later by index.
bool OpenImageInput(const std::string &path, ImageInput *input, std::string *error) {
  input->name = path;
  input->images.clear();
  if (path == "-") {
    input->file.reset(CopyStandardInput(error));
    if (!input->file) return false;
  } else {
    input->file.reset(std::fopen(path.c_str(), "rb"));
    if (!input->file) return Fail(error, std::string("cannot open: ") + std::strerror(errno));
  }
  FILE *file = input->file.get();
  std::rewind(file);
  std::array<uint8_t, 8> start = {};
  // Reads up to eight bytes; the array is zeroed first, so a shorter file leaves the rest zero and
  // cannot match the signature.
  const size_t count = std::fread(start.data(), 1, start.size(), file);
  if (count == 0) return Fail(error, "the file is empty");
  if (count == start.size() && start == kPngSignature) return ScanPng(input, error);
  // A Netpbm start needs only 'P' and a digit from 1 to 7; the rest is checked by ScanNetpbm.
  if (start[0] == 'P' && count >= 2 && start[1] >= '1' && start[1] <= '7') return ScanNetpbm(input, error);
  return Fail(error, "unsupported image format: not PNG, PBM, PGM, PPM or PAM (the file starts with " +
                         ByteText(start[0]) + ")");
}

bool ReadImage(ImageInput *input, size_t index, Image *image, std::string *error) {
  // at() throws std::out_of_range for an index outside the scanned images.
  const ImageHeader &header = input->images.at(index);
  if (header.format == ImageFormat::kPng) return ReadPng(input, header, image, error);
  if (!ReadNetpbmRaster(input->file.get(), header, image, error)) {
    // The image number counts from 1 and is added only when the stream holds more than one image.
    if (input->images.size() > 1) *error = "image " + std::to_string(index + 1) + ": " + *error;
    return false;
  }
  return true;
}

bool ReadAllImages(const std::string &path, std::vector<Image> *images, std::string *error) {
  ImageInput input;
  if (!OpenImageInput(path, &input, error)) return false;
  for (size_t index = 0; index < input.images.size(); ++index) {
    // Images are appended in order; on failure the vector keeps those already read, and the last
    // one appended has no samples.
    if (!ReadImage(&input, index, &images->emplace_back(), error)) return false;
  }
  return true;
}

}  // namespace inkband::cli
