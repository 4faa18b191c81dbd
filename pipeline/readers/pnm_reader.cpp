// PBM, PGM, PPM (plain and raw) and PAM, several images a stream, one row at
// a time: the row buffer is the only allocation, sized after the limits.
#include <array>
#include <bit>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "reader_formats.h"

namespace inkband::readers {
namespace {

// Cap on one PAM header line, not counting its newline, so a header without line breaks cannot
// grow a string without bound.
constexpr size_t kMaxPamLine = 256;
// ReadNumber checks against this after every digit, so the running value stays at most ten times
// this plus nine and never overflows uint64_t.
constexpr uint64_t kMaxHeaderNumber = 1u << 30;  // larger numbers are refused as they are read

// The same six characters as std::isspace in the "C" locale, but without depending on the locale.
bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// Names a byte for error messages. Printable non-space ASCII is quoted, and anything else is shown
// in hex, for example a newline becomes "byte 0x0a".
std::string Describe(int c) {
  if (c == EOF) return "the end of the file";
  if (c > 0x20 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
  constexpr char kDigits[] = "0123456789abcdef";
  return std::string("byte 0x") + kDigits[(c >> 4) & 15] + kDigits[c & 15];
}

// What the samples of one pixel in the file mean.
enum class Tuple { kBlackAndWhite, kGray, kRgb, kCmyk };

struct TupleType {
  std::string_view name;
  Tuple tuple;
  int colorChannels;
  bool alpha;
};

constexpr std::array kTupleTypes = {
    TupleType{"BLACKANDWHITE", Tuple::kBlackAndWhite, 1, false},
    TupleType{"BLACKANDWHITE_ALPHA", Tuple::kBlackAndWhite, 1, true},
    TupleType{"GRAYSCALE", Tuple::kGray, 1, false},
    TupleType{"GRAYSCALE_ALPHA", Tuple::kGray, 1, true},
    TupleType{"RGB", Tuple::kRgb, 3, false},
    TupleType{"RGB_ALPHA", Tuple::kRgb, 3, true},
    TupleType{"CMYK", Tuple::kCmyk, 4, false},
    TupleType{"CMYK_ALPHA", Tuple::kCmyk, 4, true},
};

class PnmReader final : public ImageReader {
 public:
  PnmReader(ByteSource source, std::string name, const ReaderLimits &limits)
      : source_(source), name_(std::move(name)), limits_(limits) {}

  // Starts the next image of the stream. After the first image, any white space between images is
  // skipped, and a clean end of file returns false with *error left untouched and failed_ left
  // unset, which tells the caller the stream holds no more images. The first image must begin at
  // the very first byte.
  bool Next(ImageInfo *info, std::string *error) override {
    if (failed_) return Fail(error, kPastEarlierFault);
    // Rows of the previous image that were not read are passed over.
    if (index_ > 0) {
      // Unread rows go through Read, so they are checked and converted like any other row. Read
      // writes a full output row into scratch.
      std::vector<uint8_t> scratch(RowBytes(info_));
      while (rowsRead_ < info_.height) {
        if (!Read(scratch.data(), error)) return false;
      }
    }
    int c = GetByte(source_);
    while (index_ > 0 && IsSpace(c)) c = GetByte(source_);
    if (c == EOF) {
      if (index_ == 0) return Fail(error, "the file is empty");
      // Trailing white space after the last image ends here.
      return false;
    }
    // The image is counted before its header is parsed, so header faults name this image's index.
    ++index_;
    const int kind = GetByte(source_);
    if (c != 'P' || kind < '1' || kind > '7') {
      return Fail(error,
                  "expected an image header 'P1' to 'P7', found " + Describe(c) + " " + Describe(kind));
    }
    kind_ = kind - '0';
    // The header readers leave the stream on the first raster byte and set info_, kind_, plain_
    // and the row buffers through SetUp.
    if (!(kind_ == 7 ? ReadPamHeader(error) : ReadPnmHeader(error))) return false;
    rowsRead_ = 0;
    *info = info_;
    return true;
  }

  bool Read(void *row, std::string *error) override {
    if (failed_) return Fail(error, kPastEarlierFault);
    // index_ is 0 until Next has started an image. Reading past the last row fails instead of
    // reading into the next image's header.
    if (index_ == 0 || rowsRead_ >= info_.height) return Fail(error, kEveryRowRead);
    if (direct_) {
      // Raw samples at full scale without alpha are the row as it is.
      if (!ReadFileRow(row, error)) return false;
      // The caller's buffer holds width * depth big-endian 16-bit samples, swapped in place.
      if (info_.bits == 16) SwapToNative(static_cast<uint8_t *>(row), values_.size());
      ++rowsRead_;
      return true;
    }
    const bool ok = plain_ ? ReadPlainRow(error) : ReadRawRow(error);
    if (!ok) return false;
    ConvertRow(row);
    ++rowsRead_;
    return true;
  }

 private:
  // Every fault is sticky: failed_ makes each later Next and Read refuse. Returning false lets
  // callers write `return Fail(...)`.
  bool Fail(std::string *error, const std::string &cause) {
    failed_ = true;
    *error = ReaderFault(name_, "image", index_, cause);
    return false;
  }

  // Returns the first byte that is neither white space nor part of a '#' comment running to the
  // end of its line, or EOF. The byte is consumed.
  int SkipSpaceAndComments() {
    int c = GetByte(source_);
    while (c != EOF) {
      if (c == '#') {
        while (c != EOF && c != '\n') c = GetByte(source_);
      } else if (!IsSpace(c)) {
        break;
      }
      c = GetByte(source_);
    }
    return c;
  }

  // A decimal header number; the character after it is left in *next.
  bool ReadNumber(const char *what, uint64_t *value, int *next, std::string *error) {
    int c = SkipSpaceAndComments();
    if (!IsDigit(c)) return Fail(error, std::string("expected the ") + what + ", found " + Describe(c));
    uint64_t number = 0;
    while (IsDigit(c)) {
      number = number * 10 + static_cast<uint64_t>(c - '0');
      if (number > kMaxHeaderNumber) return Fail(error, std::string("the ") + what + " is absurdly large");
      c = GetByte(source_);
    }
    *value = number;
    *next = c;
    return true;
  }

  bool ReadPnmHeader(std::string *error) {
    plain_ = kind_ <= 3;
    // Kinds 1 and 4 give 0, kinds 2 and 5 give 1, kinds 3 and 6 give 2.
    const int family = (kind_ - 1) % 3;  // 0 PBM, 1 PGM, 2 PPM
    static constexpr const char *kFormats[] = {"PBM", "PGM", "PPM"};
    uint64_t width = 0, height = 0, maxValue = 1;
    int next = 0;
    if (!ReadNumber("width", &width, &next, error) || !ReadNumber("height", &height, &next, error))
      return false;
    // PBM has no maximum value in its header, so maxValue stays 1.
    if (family != 0 && !ReadNumber("largest sample value", &maxValue, &next, error)) return false;
    // The byte after the last number is already consumed. Exactly one white space byte must
    // follow, and the raster starts right after it.
    if (!IsSpace(next)) return Fail(error, "expected white space after the header, found " + Describe(next));
    tuple_ = family == 0 ? Tuple::kBlackAndWhite : family == 1 ? Tuple::kGray : Tuple::kRgb;
    return SetUp(kFormats[family], width, height, family == 2 ? 3 : 1, family == 2 ? 3 : 1, false, maxValue,
                 error);
  }

  bool ReadPamHeader(std::string *error) {
    plain_ = false;
    int c = GetByte(source_);
    // The byte right after "P7" must be white space before the keyword lines begin.
    if (!IsSpace(c)) return Fail(error, "expected a line break after P7, found " + Describe(c));
    uint64_t fields[4] = {};  // WIDTH HEIGHT DEPTH MAXVAL
    static constexpr const char *kKeys[4] = {"WIDTH", "HEIGHT", "DEPTH", "MAXVAL"};
    bool seen[4] = {};
    std::string tupleName;
    for (;;) {
      std::string line;
      c = GetByte(source_);
      while (c != EOF && c != '\n') {
        if (line.size() == kMaxPamLine) return Fail(error, "a PAM header line is longer than 256 characters");
        line += static_cast<char>(c);
        c = GetByte(source_);
      }
      if (c == EOF) return Fail(error, "the PAM header ends before ENDHDR");
      const size_t start = line.find_first_not_of(" \t\r");
      // Blank lines and comment lines are skipped.
      if (start == std::string::npos || line[start] == '#') continue;
      // Each npos is clamped to the line's length. For "WIDTH 640\r" this gives key "WIDTH" and
      // value "640". A bare keyword gives an empty value.
      const size_t keyEnd = std::min(line.find_first_of(" \t\r", start), line.size());
      const std::string key = line.substr(start, keyEnd - start);
      const size_t valueStart = std::min(line.find_first_not_of(" \t\r", keyEnd), line.size());
      const size_t valueEnd = line.find_last_not_of(" \t\r");
      const std::string value = valueStart <= valueEnd && valueEnd != std::string::npos
                                    ? line.substr(valueStart, valueEnd + 1 - valueStart)
                                    : "";
      if (key == "ENDHDR") break;
      if (key == "TUPLTYPE") {
        // Repeated TUPLTYPE lines are joined with one space. The result must still match a whole
        // name in kTupleTypes.
        if (!tupleName.empty()) tupleName += ' ';
        tupleName += value;
        continue;
      }
      int field = 0;
      while (field < 4 && key != kKeys[field]) ++field;
      if (field == 4) return Fail(error, "unknown PAM header line '" + key + "'");
      // At most ten digits keeps std::stoull within range. Size and sample limits are checked
      // later, in SetUp. A repeated keyword takes its last value.
      if (value.empty() || value.size() > 10 || value.find_first_not_of("0123456789") != std::string::npos) {
        return Fail(error, std::string(kKeys[field]) + " must be a number, found '" + value + "'");
      }
      fields[field] = std::stoull(value);
      seen[field] = true;
    }
    for (int field = 0; field < 4; ++field) {
      if (!seen[field]) return Fail(error, std::string("the PAM header has no ") + kKeys[field]);
    }
    const uint64_t depth = fields[2];
    const TupleType *type = nullptr;
    for (const TupleType &candidate : kTupleTypes) {
      if (tupleName == candidate.name) type = &candidate;
    }
    if (tupleName.empty()) {
      // Without TUPLTYPE the depth tells: gray, gray + alpha, RGB, RGB + alpha.
      static constexpr int kByDepth[5] = {-1, 2, 3, 4, 5};
      // Depth 1 picks GRAYSCALE (index 2), 2 picks GRAYSCALE_ALPHA, 3 picks RGB and 4 picks
      // RGB_ALPHA. Depth 0 or above 4 leaves type null.
      if (depth >= 1 && depth <= 4) type = &kTupleTypes[static_cast<size_t>(kByDepth[depth])];
      if (type == nullptr)
        return Fail(error, "a PAM image of depth " + std::to_string(depth) + " needs a TUPLTYPE");
    }
    if (type == nullptr) {
      return Fail(error, "TUPLTYPE " + tupleName +
                             " is not printable (GRAYSCALE, RGB, CMYK, BLACKANDWHITE or their _ALPHA forms)");
    }
    const uint64_t expectedDepth = static_cast<uint64_t>(type->colorChannels + (type->alpha ? 1 : 0));
    if (depth != expectedDepth) {
      return Fail(error, "TUPLTYPE " + tupleName + " has " + std::to_string(expectedDepth) +
                             " samples a pixel, DEPTH says " + std::to_string(depth));
    }
    tuple_ = type->tuple;
    // PAM black and white is not inverted in ConvertRow, where 1 means white.
    if (tuple_ == Tuple::kBlackAndWhite && fields[3] != 1) {
      return Fail(error, "BLACKANDWHITE needs MAXVAL 1, found " + std::to_string(fields[3]));
    }
    return SetUp("PAM", fields[0], fields[1], static_cast<int>(depth), type->colorChannels, type->alpha,
                 fields[3], error);
  }

  bool SetUp(const char *format, uint64_t width, uint64_t height, int depth, int colorChannels, bool alpha,
             uint64_t maxValue, std::string *error) {
    const std::string refusal = CheckImageSize(width, height, limits_);
    if (!refusal.empty()) return Fail(error, refusal);
    // A maximum value of 0 would divide by zero in ConvertRow's scaling.
    if (maxValue < 1 || maxValue > 65535) {
      return Fail(error, "the largest sample value must be 1 to 65535, found " + std::to_string(maxValue));
    }
    depth_ = depth;
    alpha_ = alpha;
    maxValue_ = static_cast<uint32_t>(maxValue);
    info_ = ImageInfo{};
    info_.width = static_cast<int32_t>(width);
    info_.height = static_cast<int32_t>(height);
    info_.channels = colorChannels;
    // Any maximum value above 255 gives 16-bit output. For example, 1000 becomes 16-bit and 255
    // becomes 8-bit.
    info_.bits = maxValue > 255 ? 16 : 8;
    info_.format = format;
    info_.index = index_;
    // The file's row: samples of 1 or 2 bytes, or bits for a raw PBM.
    const size_t samples = static_cast<size_t>(width) * static_cast<size_t>(depth);
    // A raw PBM packs 8 pixels a byte, so width 10 takes (10 + 7) / 8 = 2 bytes. A PPM of width 10
    // with a maximum value of 1000 takes 10 * 3 * 2 = 60 bytes.
    fileRowBytes_ = kind_ == 4 ? (static_cast<size_t>(width) + 7) / 8 : samples * (maxValue > 255 ? 2 : 1);
    // With a full-scale maximum value and no alpha, the scaling and compositing in ConvertRow
    // would return each sample unchanged, so the file row is already the output row. Here depth
    // equals the colour channel count, so the byte counts agree.
    direct_ = !plain_ && kind_ != 4 && !alpha && tuple_ != Tuple::kBlackAndWhite &&
              (maxValue == 255 || maxValue == 65535);
    // A direct row is read into the caller's buffer, so no file row buffer is kept.
    fileRow_.resize(direct_ ? 0 : fileRowBytes_);
    values_.resize(samples);
    return true;
  }

  bool ReadFileRow(void *row, std::string *error) {
    // A short read, whether at end of file or on a read error, is reported with the row number
    // counted from 1.
    const size_t got = ReadBytes(source_, row, fileRowBytes_);
    if (got != fileRowBytes_) {
      return Fail(error, "the raster ends in row " + std::to_string(rowsRead_ + 1) + " of " +
                             std::to_string(info_.height) + " (" + std::to_string(got) + " of " +
                             std::to_string(fileRowBytes_) + " bytes)");
    }
    return true;
  }

  // Big-endian 16-bit samples, in place, to the machine's order.
  static void SwapToNative(uint8_t *bytes, size_t samples) {
    if (std::endian::native == std::endian::big) return;
    for (size_t i = 0; i < samples; ++i) std::swap(bytes[2 * i], bytes[2 * i + 1]);
  }

  bool ReadRawRow(std::string *error) {
    if (!ReadFileRow(fileRow_.data(), error)) return false;
    if (kind_ == 4) {
      // The most significant bit comes first. Pixel x = 10 is bit 7 - 2 = 5 of byte 1.
      for (size_t x = 0; x < values_.size(); ++x) values_[x] = (fileRow_[x / 8] >> (7 - x % 8)) & 1u;
    } else if (maxValue_ > 255) {
      // Raw 16-bit samples are big-endian pairs.
      for (size_t i = 0; i < values_.size(); ++i)
        values_[i] = uint32_t{fileRow_[2 * i]} << 8 | fileRow_[2 * i + 1];
    } else {
      for (size_t i = 0; i < values_.size(); ++i) values_[i] = fileRow_[i];
    }
    // Raw samples can exceed the header's maximum value, for example 200 with a maximum of 100, so
    // every sample is checked.
    for (uint32_t value : values_) {
      if (value > maxValue_) return SampleTooLarge(value, error);
    }
    return true;
  }

  bool ReadPlainRow(std::string *error) {
    for (uint32_t &value : values_) {
      // White space and comments may come before every sample. EOF here is reported as a bad
      // sample.
      const int c = SkipSpaceAndComments();
      if (kind_ == 1) {
        // Plain PBM digits need no separator.
        if (c != '0' && c != '1') return BadPlainSample(c, error);
        value = static_cast<uint32_t>(c - '0');
        continue;
      }
      if (!IsDigit(c)) return BadPlainSample(c, error);
      uint64_t number = 0;
      int d = c;
      while (IsDigit(d)) {
        number = number * 10 + static_cast<uint64_t>(d - '0');
        // The check runs after every digit, so an overlong number stops early and never overflows.
        if (number > maxValue_) return SampleTooLarge(number, error);
        d = GetByte(source_);
      }
      // The byte that ends a number must be white space, '#' or EOF, and it is consumed. "12x" is
      // refused at 'x'.
      if (d != EOF && !IsSpace(d) && d != '#') return BadPlainSample(d, error);
      if (d == '#') {
        while (d != EOF && d != '\n') d = GetByte(source_);
      }
      value = static_cast<uint32_t>(number);
    }
    return true;
  }

  bool BadPlainSample(int c, std::string *error) {
    return Fail(error, "row " + std::to_string(rowsRead_ + 1) + ": expected a sample, found " + Describe(c));
  }

  bool SampleTooLarge(uint64_t value, std::string *error) {
    return Fail(error, "row " + std::to_string(rowsRead_ + 1) + ": sample value " + std::to_string(value) +
                           " is larger than the largest value " + std::to_string(maxValue_));
  }

  // File values (0 .. maxValue_) to output samples of info_.bits.
  void ConvertRow(void *row) const {
    const uint32_t full = info_.bits == 16 ? 65535 : 255;
    const size_t width = static_cast<size_t>(info_.width);
    const int channels = info_.channels;
    // Rounded scaling to full. With a maximum value of 1000 and 8-bit output, 500 becomes (127500
    // + 500) / 1000 = 128.
    auto scale = [&](uint32_t value) { return (value * uint64_t{full} + maxValue_ / 2) / maxValue_; };
    for (size_t x = 0; x < width; ++x) {
      const uint32_t *in = &values_[x * static_cast<size_t>(depth_)];
      // The alpha sample follows the colour samples of its pixel, so depth_ is channels + 1.
      // Without alpha, the pixel is opaque.
      const uint32_t alpha = alpha_ ? static_cast<uint32_t>(scale(in[channels])) : full;
      for (int c = 0; c < channels; ++c) {
        uint32_t value = static_cast<uint32_t>(scale(in[c]));
        // Only PBM inverts. Sample 1 scales to 255, then becomes 0.
        if (kind_ == 1 || kind_ == 4) value = full - value;  // PBM: 1 is black
        value =
            tuple_ == Tuple::kCmyk ? InkOverWhite(value, alpha, full) : LightOverWhite(value, alpha, full);
        const size_t at = x * static_cast<size_t>(channels) + static_cast<size_t>(c);
        if (info_.bits == 16) {
          static_cast<uint16_t *>(row)[at] = static_cast<uint16_t>(value);
        } else {
          static_cast<uint8_t *>(row)[at] = static_cast<uint8_t>(value);
        }
      }
    }
  }

  ByteSource source_;
  std::string name_;
  ReaderLimits limits_;
  ImageInfo info_;
  // Also the index used in fault messages and in info_.index.
  int32_t index_ = 0;  // images started
  // Counts rows of the current image handed to the caller, whether they were read directly or
  // converted.
  int32_t rowsRead_ = 0;
  bool failed_ = false;
  int kind_ = 0;  // 1 .. 7 of "P1" .. "P7"
  bool plain_ = false;
  bool direct_ = false;  // rows are read straight into the caller's buffer
  Tuple tuple_ = Tuple::kGray;
  int depth_ = 1;  // samples a pixel in the file
  bool alpha_ = false;
  uint32_t maxValue_ = 255;
  size_t fileRowBytes_ = 0;
  // Raw file bytes of one row for converted reads. It stays empty when direct_ is set.
  std::vector<uint8_t> fileRow_;
  std::vector<uint32_t> values_;  // one row of file samples, width * depth_
};

}  // namespace

// The reader gets its own copy of the ByteSource: its pending bytes and offset advance in that
// copy, while the FILE* is shared.
std::unique_ptr<ImageReader> MakePnmReader(ByteSource source, std::string name, const ReaderLimits &limits) {
  return std::make_unique<PnmReader>(source, std::move(name), limits);
}

}  // namespace inkband::readers
