// CUPS raster v1/v2/v3 and PWG raster through libcups (cupsRasterOpenIO with
// our own read callback). libcups allocates from a page header's sizes as
// soon as it reads it, so it never sees a header we have not checked: we read
// each header ourselves, check it against the limits, and hand libcups a
// stream of its own for every page (sync word, the checked header, then the
// page's bytes up to the page end, which a walker over the line compression
// finds). Whatever libcups would read past the page end it does not get.
#include <cups/raster.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

#include "reader_formats.h"

namespace inkband::readers {
namespace {

constexpr size_t kHeaderV1Bytes = sizeof(cups_page_header_t);   // "RaSt" streams
constexpr size_t kHeaderV2Bytes = sizeof(cups_page_header2_t);  // "RaS2", "RaS3"
static_assert(kHeaderV1Bytes == 420 && kHeaderV2Bytes == 1796, "the raster header layout changed");

// Colour spaces we print: what the samples mean and how many a pixel has.
enum class Meaning { kLight, kInk };  // light: 0 black; ink: 0 no ink
struct ColorSpace {
  unsigned space;  // cupsColorSpace
  const char *name;
  int channels;
  Meaning meaning;
  bool oneBit;  // 1 bit a pixel allowed
};

constexpr std::array kColorSpaces = {
    ColorSpace{CUPS_CSPACE_W, "W", 1, Meaning::kLight, true},
    ColorSpace{CUPS_CSPACE_SW, "sGray", 1, Meaning::kLight, true},
    ColorSpace{CUPS_CSPACE_K, "K", 1, Meaning::kInk, true},
    ColorSpace{CUPS_CSPACE_RGB, "RGB", 3, Meaning::kLight, false},
    ColorSpace{CUPS_CSPACE_SRGB, "sRGB", 3, Meaning::kLight, false},
    ColorSpace{CUPS_CSPACE_ADOBERGB, "AdobeRGB", 3, Meaning::kLight, false},
    ColorSpace{CUPS_CSPACE_CMYK, "CMYK", 4, Meaning::kInk, false},
};

// Follows one page's bytes to find where the page ends: raw pages are
// bytesPerLine * height bytes; compressed ones (v2, PWG) are line groups of a
// repeat byte and runs (0..127: one pixel repeated n+1 times; 129..255:
// 257-n literal pixels; 128: the rest of the line is blank), each run cut at
// the line end.
struct PageWalker {
  bool compressed = false;
  uint64_t rawLeft = 0;  // raw: bytes left in the page
  uint32_t bytesPerLine = 0;
  uint32_t pixelBytes = 1;  // bytes a pixel (1 for pixels under 8 bits)
  uint64_t linesLeft = 0;
  uint32_t groupLines = 0;  // lines the current line group covers
  uint32_t lineLeft = 0;    // bytes of the current line not yet covered
  uint64_t dataLeft = 0;    // bytes of the current run still to come
  enum class Expect : uint8_t { kRepeat, kRun, kData } expect = Expect::kRepeat;

  bool Done() const { return compressed ? linesLeft == 0 : rawLeft == 0; }

  void Start(bool isCompressed, uint32_t lineBytes, uint32_t bitsPerPixel, uint32_t height) {
    compressed = isCompressed;
    bytesPerLine = lineBytes;
    pixelBytes = bitsPerPixel < 8 ? 1 : bitsPerPixel / 8;
    rawLeft = uint64_t{lineBytes} * height;
    linesLeft = height;
    expect = Expect::kRepeat;
  }

  void EndLineIfCovered() {
    if (lineLeft > 0) return;
    linesLeft -= std::min<uint64_t>(groupLines, linesLeft);
    expect = Expect::kRepeat;
  }

  // How many of the next bytes belong to the page without looking at them
  // (run data), 0 when the next byte must be looked at.
  uint64_t Opaque() const { return compressed ? (expect == Expect::kData ? dataLeft : 0) : rawLeft; }

  void Skip(uint64_t count) {
    if (!compressed) {
      rawLeft -= count;
      return;
    }
    dataLeft -= count;
    if (dataLeft == 0) EndLineIfCovered();
  }

  void Feed(uint8_t byte) {
    if (expect == Expect::kRepeat) {
      groupLines = uint32_t{byte} + 1;
      lineLeft = bytesPerLine;
      expect = Expect::kRun;
      return;
    }
    // expect == kRun
    if (byte == 128) {
      lineLeft = 0;
      EndLineIfCovered();
      return;
    }
    const uint32_t pixels = byte > 128 ? 257u - byte : byte + 1u;
    const uint32_t covered = std::min(pixels * pixelBytes, lineLeft);
    lineLeft -= covered;
    dataLeft = byte > 128 ? covered : pixelBytes;
    expect = Expect::kData;
  }
};

uint32_t HeaderField(const unsigned char *header, size_t offset, bool bigEndian) {
  const unsigned char *b = header + offset;
  return bigEndian ? uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3]
                   : uint32_t{b[3]} << 24 | uint32_t{b[2]} << 16 | uint32_t{b[1]} << 8 | b[0];
}

class CupsRasterReader final : public ImageReader {
 public:
  CupsRasterReader(ByteSource source, std::string name, const ReaderLimits &limits)
      : source_(source), name_(std::move(name)), limits_(limits) {}

  ~CupsRasterReader() override { CloseRaster(); }

  bool Next(ImageInfo *info, std::string *error) override {
    if (failed_) return Fail(error, kPastEarlierFault);
    if (index_ == 0) {
      ReadBytes(source_, sync_.data(), sync_.size());  // detection saw all four
      bigEndian_ = sync_[0] == 'R';
      const unsigned char version = bigEndian_ ? sync_[3] : sync_[0];
      headerBytes_ = version == 't' ? kHeaderV1Bytes : kHeaderV2Bytes;
      compressed_ = version == '2';
    } else if (!SkipRestOfPage(error)) {
      return false;
    }
    CloseRaster();
    header_.resize(headerBytes_);
    const size_t got = ReadBytes(source_, header_.data(), headerBytes_);
    if (got == 0) {
      if (index_ == 0) return Fail(error, "the raster stream has no page");
      return false;
    }
    ++index_;
    if (got != headerBytes_) {
      return Fail(error, "the page header ends after " + std::to_string(got) + " of " +
                             std::to_string(headerBytes_) + " bytes");
    }
    if (!CheckHeader(error)) return false;
    walker_.Start(compressed_, bytesPerLine_, bitsPerPixel_, static_cast<uint32_t>(info_.height));
    // libcups reads the sync word and the checked header from our callback.
    served_ = 0;
    raster_ = cupsRasterOpenIO(Serve, this, CUPS_RASTER_READ);
    if (raster_ == nullptr) return Fail(error, "libcups cannot open the raster stream");
    cups_page_header2_t parsed;
    if (!cupsRasterReadHeader2(raster_, &parsed)) return Fail(error, "libcups refuses the page header");
    if (parsed.cupsWidth != static_cast<unsigned>(info_.width) || parsed.cupsBytesPerLine != bytesPerLine_) {
      return Fail(error, "libcups reads the page header differently");
    }
    line_.resize(bytesPerLine_);
    rowsRead_ = 0;
    *info = info_;
    return true;
  }

  bool Read(void *row, std::string *error) override {
    if (failed_) return Fail(error, kPastEarlierFault);
    if (raster_ == nullptr || rowsRead_ >= info_.height) return Fail(error, "every row of the page was read");
    if (cupsRasterReadPixels(raster_, line_.data(), bytesPerLine_) != bytesPerLine_) {
      return Fail(error, "the raster ends in row " + std::to_string(rowsRead_ + 1) + " of " +
                             std::to_string(info_.height) +
                             (compressed_ ? " (or its compressed data is broken)" : ""));
    }
    ConvertRow(row);
    ++rowsRead_;
    return true;
  }

 private:
  bool Fail(std::string *error, const std::string &cause) {
    failed_ = true;
    *error = ReaderFault(name_, "page", index_, cause);
    return false;
  }

  void CloseRaster() {
    if (raster_ != nullptr) cupsRasterClose(raster_);
    raster_ = nullptr;
  }

  bool CheckHeader(std::string *error) {
    auto field = [&](size_t offset) { return HeaderField(header_.data(), offset, bigEndian_); };
    const uint32_t width = field(offsetof(cups_page_header2_t, cupsWidth));
    const uint32_t height = field(offsetof(cups_page_header2_t, cupsHeight));
    const uint32_t bitsPerColor = field(offsetof(cups_page_header2_t, cupsBitsPerColor));
    const uint32_t bitsPerPixel = field(offsetof(cups_page_header2_t, cupsBitsPerPixel));
    const uint32_t bytesPerLine = field(offsetof(cups_page_header2_t, cupsBytesPerLine));
    const uint32_t order = field(offsetof(cups_page_header2_t, cupsColorOrder));
    const uint32_t space = field(offsetof(cups_page_header2_t, cupsColorSpace));
    const std::string refusal = CheckImageSize(width, height, limits_);
    if (!refusal.empty()) return Fail(error, refusal);
    const ColorSpace *colorSpace = nullptr;
    for (const ColorSpace &candidate : kColorSpaces) {
      if (candidate.space == space) colorSpace = &candidate;
    }
    if (colorSpace == nullptr) {
      return Fail(error, "colour space " + std::to_string(space) +
                             " is not printable (W, sGray, K, RGB, sRGB, AdobeRGB or CMYK)");
    }
    if (order != CUPS_ORDER_CHUNKED) {
      return Fail(error,
                  "colour order " + std::to_string(order) + " is not read; only chunked pixels (0) are");
    }
    if (!(bitsPerColor == 8 || bitsPerColor == 16 || (bitsPerColor == 1 && colorSpace->oneBit))) {
      return Fail(error, std::to_string(bitsPerColor) + " bits a colour in " + colorSpace->name +
                             " are not read (8 or 16; 1 for gray and black)");
    }
    if (bitsPerPixel != bitsPerColor * static_cast<uint32_t>(colorSpace->channels)) {
      return Fail(error, "cupsBitsPerPixel is " + std::to_string(bitsPerPixel) + "; " + colorSpace->name +
                             " at " + std::to_string(bitsPerColor) + " bits a colour needs " +
                             std::to_string(bitsPerColor * static_cast<uint32_t>(colorSpace->channels)));
    }
    const uint64_t expectedLine = (uint64_t{width} * bitsPerPixel + 7) / 8;
    if (bytesPerLine != expectedLine) {
      return Fail(error, "cupsBytesPerLine is " + std::to_string(bytesPerLine) + "; " +
                             std::to_string(width) + " pixels of " + std::to_string(bitsPerPixel) +
                             " bits need " + std::to_string(expectedLine));
    }
    colorSpace_ = colorSpace;
    bitsPerColor_ = bitsPerColor;
    bitsPerPixel_ = bitsPerPixel;
    bytesPerLine_ = bytesPerLine;
    info_ = ImageInfo{};
    info_.width = static_cast<int32_t>(width);
    info_.height = static_cast<int32_t>(height);
    info_.channels = colorSpace->channels;
    info_.bits = bitsPerColor == 16 ? 16 : 8;
    info_.xDpi = field(offsetof(cups_page_header2_t, HWResolution));
    info_.yDpi = field(offsetof(cups_page_header2_t, HWResolution) + 4);
    const bool pwg = std::memcmp(header_.data(), "PwgRaster", 10) == 0;
    info_.format = pwg ? "PWG raster" : "CUPS raster";
    info_.raster.present = !pwg;
    if (!pwg) {
      info_.raster.colorSpace = space;
      info_.raster.mediaType = field(offsetof(cups_page_header2_t, cupsMediaType));
      info_.raster.hasIntegers = headerBytes_ == kHeaderV2Bytes;
      for (size_t i = 0; i < 3 && info_.raster.hasIntegers; ++i) {
        info_.raster.integers[i] = field(offsetof(cups_page_header2_t, cupsInteger) + 4 * i);
      }
    }
    info_.index = index_;
    return true;
  }

  // libcups's read callback: the sync word, the header, then page bytes up
  // to the page end, then the end of its stream.
  static ssize_t Serve(void *context, unsigned char *buffer, size_t length) {
    auto &self = *static_cast<CupsRasterReader *>(context);
    size_t done = 0;
    const size_t prefix = self.sync_.size() + self.header_.size();
    while (done < length && self.served_ < prefix) {
      buffer[done++] = self.served_ < 4 ? self.sync_[self.served_] : self.header_[self.served_ - 4];
      ++self.served_;
    }
    while (done < length && !self.walker_.Done()) {
      const uint64_t opaque = self.walker_.Opaque();
      if (opaque > 0) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(opaque, length - done));
        const size_t got = ReadBytes(self.source_, buffer + done, want);
        self.walker_.Skip(got);
        done += got;
        if (got < want) break;
        continue;
      }
      const int byte = GetByte(self.source_);
      if (byte == EOF) break;
      self.walker_.Feed(static_cast<uint8_t>(byte));
      buffer[done++] = static_cast<unsigned char>(byte);
    }
    return static_cast<ssize_t>(done);
  }

  // Passes over what is left of the page in the file, whatever libcups took.
  bool SkipRestOfPage(std::string *error) {
    CloseRaster();
    unsigned char scratch[4096];
    while (!walker_.Done()) {
      if (Serve(this, scratch, sizeof scratch) == 0) {
        return Fail(error, "the raster ends before the page does");
      }
    }
    return true;
  }

  void ConvertRow(void *row) const {
    const size_t samples = static_cast<size_t>(info_.width) * static_cast<size_t>(info_.channels);
    const bool ink = colorSpace_->meaning == Meaning::kInk && info_.channels == 1;  // K prints as gray
    if (bitsPerColor_ == 1) {
      auto *out = static_cast<uint8_t *>(row);
      for (size_t x = 0; x < samples; ++x) {
        const bool set = (line_[x / 8] >> (7 - x % 8)) & 1;
        out[x] = set != ink ? 255 : 0;  // K: a set bit is black; W: white
      }
    } else if (bitsPerColor_ == 16) {
      auto *out = static_cast<uint16_t *>(row);
      std::memcpy(out, line_.data(), samples * 2);
      if (ink) {
        for (size_t i = 0; i < samples; ++i) out[i] = static_cast<uint16_t>(65535 - out[i]);
      }
    } else {
      auto *out = static_cast<uint8_t *>(row);
      std::memcpy(out, line_.data(), samples);
      if (ink) {
        for (size_t i = 0; i < samples; ++i) out[i] = static_cast<uint8_t>(255 - out[i]);
      }
    }
  }

  ByteSource source_;
  std::string name_;
  ReaderLimits limits_;
  std::array<unsigned char, 4> sync_ = {};
  bool bigEndian_ = false;
  bool compressed_ = false;
  size_t headerBytes_ = kHeaderV2Bytes;
  std::vector<unsigned char> header_;  // the current page's header as read
  size_t served_ = 0;                  // sync and header bytes handed to libcups
  PageWalker walker_;
  cups_raster_t *raster_ = nullptr;  // one per page
  const ColorSpace *colorSpace_ = nullptr;
  uint32_t bitsPerColor_ = 8;
  uint32_t bitsPerPixel_ = 8;
  uint32_t bytesPerLine_ = 0;
  std::vector<unsigned char> line_;  // one raster line as libcups returns it
  ImageInfo info_;
  int32_t index_ = 0;
  int32_t rowsRead_ = 0;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<ImageReader> MakeCupsRasterReader(ByteSource source, std::string name,
                                                  const ReaderLimits &limits) {
  return std::make_unique<CupsRasterReader>(source, std::move(name), limits);
}

}  // namespace inkband::readers
