// PNG through libpng one row at a time (png_read_row). Interlaced images are
// the exception: the passes need the whole image, bounded by
// ReaderLimits::maxWholeImageBytes. libpng reports faults by longjmp, so every
// libpng call sits in a function that holds no object with a destructor.
#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "reader_formats.h"

namespace inkband::readers {
namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// These are limits libpng applies while reading. It keeps at most this many ancillary chunks, and
// one chunk may allocate at most 8 MB, so a file cannot make the decoder hold unbounded chunk
// data.
constexpr png_uint_32 kChunkCacheMax = 1000;            // ancillary chunks kept
constexpr png_alloc_size_t kChunkMallocMax = 8u << 20;  // bytes one chunk may take

// Shared with libpng callbacks through the error and I/O pointers, so it must stay at one address
// while a decoder exists.
struct PngState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ByteSource *source = nullptr;
  bool truncated = false;
  char message[200] = {};
};

// Keeps libpng's message, cut to the buffer, for LibraryCause, then jumps back to the setjmp of
// whichever wrapper made the call.
void OnPngError(png_structp png, png_const_charp message) {
  auto *state = static_cast<PngState *>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void ReadPngData(png_structp png, png_bytep data, size_t length) {
  auto *state = static_cast<PngState *>(png_get_io_ptr(png));
  // A short read is a fault because libpng expects every byte it asks for. Setting truncated lets
  // LibraryCause report the early end instead of libpng's text.
  if (ReadBytes(*state->source, data, length) != length) {
    state->truncated = true;
    png_error(png, "the file ends early");
  }
}

// What png_read_info found and the transformations chosen. Plain data only.
struct PngLayout {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;      // after the transformations: 8 or 16
  int fileChannels = 0;  // after the transformations: 1 to 4
  bool interlaced = false;
  double xDpi = 0;
  double yDpi = 0;
};

// Reads the header up to the first image row. False with state.message set.
bool ReadPngHeader(PngState &state, PngLayout *layout) {
  if (setjmp(png_jmpbuf(state.png))) return false;
  // Raising libpng's own size limits to the format's maximum leaves the refusal to CheckImageSize,
  // whose message gives the limit.
  png_set_user_limits(state.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);  // ours are checked after the header
  png_set_chunk_cache_max(state.png, kChunkCacheMax);
  png_set_chunk_malloc_max(state.png, kChunkMallocMax);
  png_read_info(state.png, state.info);
  layout->width = png_get_image_width(state.png, state.info);
  layout->height = png_get_image_height(state.png, state.info);
  const int colorType = png_get_color_type(state.png, state.info);
  const int bitDepth = png_get_bit_depth(state.png, state.info);
  // Palette to RGB, low gray depths to 8 bits, tRNS to an alpha channel.
  png_set_expand(state.png);
  // 16-bit samples come big-endian from the file; swapping on little-endian hosts gives the native
  // uint16_t that ImageInfo promises.
  if (bitDepth == 16 && std::endian::native == std::endian::little) png_set_swap(state.png);
  // Returns the number of passes libpng will make: 7 for Adam7, 1 otherwise. Asking also turns on
  // libpng's pass handling for png_read_image.
  layout->interlaced = png_set_interlace_handling(state.png) > 1;
  // Applies the transformations, so the bit depth and channels read next describe the rows as they
  // will come: gray, gray+alpha, RGB or RGBA, at 8 or 16 bits.
  png_read_update_info(state.png, state.info);
  layout->bitDepth = png_get_bit_depth(state.png, state.info);
  layout->fileChannels = png_get_channels(state.png, state.info);
  (void)colorType;
  png_uint_32 xPerMetre = 0, yPerMetre = 0;
  int unit = 0;
  // Only metre units convert to dpi; a pHYs that gives only an aspect ratio leaves both at 0. For
  // example, 11811 pixels a metre times 0.0254 is about 300 dpi.
  if (png_get_pHYs(state.png, state.info, &xPerMetre, &yPerMetre, &unit) && unit == PNG_RESOLUTION_METER) {
    layout->xDpi = xPerMetre * 0.0254;
    layout->yDpi = yPerMetre * 0.0254;
  }
  return true;
}

bool ReadPngRow(PngState &state, png_bytep row) {
  if (setjmp(png_jmpbuf(state.png))) return false;
  png_read_row(state.png, row, nullptr);
  return true;
}

bool ReadPngEnd(PngState &state) {
  if (setjmp(png_jmpbuf(state.png))) return false;
  png_read_end(state.png, nullptr);
  return true;
}

bool ReadPngWholeImage(PngState &state, png_bytepp rows) {
  if (setjmp(png_jmpbuf(state.png))) return false;
  png_read_image(state.png, rows);
  return true;
}

class PngReader final : public ImageReader {
 public:
  PngReader(ByteSource source, std::string name, const ReaderLimits &limits)
      : source_(source), name_(std::move(name)), limits_(limits) {
    state_.source = &source_;
  }

  ~PngReader() override { DestroyDecoder(); }

  bool Next(ImageInfo *info, std::string *error) override {
    if (failed_) return Fail(error, kPastEarlierFault);
    if (index_ > 0) {
      // Another PNG may follow this one's IEND chunk (Ghostscript writes one
      // a page to standard output): its signature, and nothing else, starts
      // the next image.
      if (!FinishImage(error)) return false;
      // libpng reads the first image's signature from the detection prefix. Later signatures are
      // read here, and a short read or any other bytes end the stream with the error left empty.
      unsigned char signature[8];
      if (ReadBytes(source_, signature, sizeof signature) != sizeof signature ||
          std::memcmp(signature, kPngSignature, sizeof signature) != 0) {
        return false;
      }
    }
    ++index_;
    rowsRead_ = 0;
    // Each image gets a fresh libpng decoder; from the second image on, it is told that the 8
    // signature bytes are already consumed.
    if (!CreateDecoder(index_ > 1)) return Fail(error, "out of memory for the PNG reader");
    if (!ReadPngHeader(state_, &layout_)) return Fail(error, LibraryCause());
    const std::string refusal = CheckImageSize(layout_.width, layout_.height, limits_);
    if (!refusal.empty()) return Fail(error, refusal);
    const size_t rowBytes = static_cast<size_t>(layout_.width) * static_cast<size_t>(layout_.fileChannels) *
                            (layout_.bitDepth == 16 ? 2 : 1);
    if (layout_.interlaced) {
      // Interlaced passes fill rows out of order, so the whole transformed image is decoded here
      // in Next, after its size is checked against maxWholeImageBytes.
      const uint64_t whole = uint64_t{rowBytes} * layout_.height;
      if (whole > limits_.maxWholeImageBytes) {
        return Fail(error, "an interlaced PNG is decoded whole, and this one needs " +
                               std::to_string(whole >> 20) + " MB; the limit is " +
                               std::to_string(limits_.maxWholeImageBytes >> 20) +
                               " MB (save it without interlacing)");
      }
      fileRow_.clear();
      whole_.resize(static_cast<size_t>(whole));
      std::vector<png_bytep> rows(layout_.height);
      for (size_t y = 0; y < rows.size(); ++y) rows[y] = whole_.data() + y * rowBytes;
      if (!ReadPngWholeImage(state_, rows.data())) return Fail(error, LibraryCause());
    } else {
      whole_.clear();
      fileRow_.resize(rowBytes);
    }
    info_ = ImageInfo{};
    info_.width = static_cast<int32_t>(layout_.width);
    info_.height = static_cast<int32_t>(layout_.height);
    // Alpha is composited away in Read, so 2 file channels become 1 and 4 become 3.
    info_.channels = layout_.fileChannels >= 3 ? 3 : 1;
    info_.bits = layout_.bitDepth == 16 ? 16 : 8;
    info_.xDpi = layout_.xDpi;
    info_.yDpi = layout_.yDpi;
    info_.format = "PNG";
    info_.index = index_;
    *info = info_;
    return true;
  }

  bool Read(void *row, std::string *error) override {
    if (failed_) return Fail(error, kPastEarlierFault);
    if (index_ == 0 || rowsRead_ >= info_.height) return Fail(error, kEveryRowRead);
    const uint8_t *fileRow = nullptr;
    if (layout_.interlaced) {
      // Rows in whole_ are rowBytes apart; the stride is recovered as the buffer size divided by
      // the height.
      fileRow = whole_.data() + static_cast<size_t>(rowsRead_) * (whole_.size() / layout_.height);
    } else {
      if (!ReadPngRow(state_, fileRow_.data())) return Fail(error, LibraryCause());
      fileRow = fileRow_.data();
    }
    if (info_.bits == 16) {
      // The 16-bit cast relies on the byte swap set in ReadPngHeader having made the samples
      // native.
      ComposeRow(reinterpret_cast<const uint16_t *>(fileRow), static_cast<uint16_t *>(row), 65535);
    } else {
      ComposeRow(fileRow, static_cast<uint8_t *>(row), 255);
    }
    ++rowsRead_;
    return true;
  }

 private:
  // Drops the alpha channel onto white paper.
  template <typename Sample>
  void ComposeRow(const Sample *in, Sample *out, uint32_t full) const {
    const int inChannels = layout_.fileChannels;
    const int outChannels = info_.channels;
    const bool alpha = inChannels == 2 || inChannels == 4;
    // Gray or RGB without alpha has the same layout in and out, so the row is copied as is.
    if (!alpha) {
      std::memcpy(out, in,
                  static_cast<size_t>(info_.width) * static_cast<size_t>(outChannels) * sizeof(Sample));
      return;
    }
    for (size_t x = 0; x < static_cast<size_t>(info_.width); ++x) {
      const Sample *pixel = in + x * static_cast<size_t>(inChannels);
      // The alpha sample follows the colour samples: index 1 for gray+alpha, 3 for RGBA.
      const uint32_t a = alpha ? pixel[outChannels] : full;
      for (int c = 0; c < outChannels; ++c) {
        out[x * static_cast<size_t>(outChannels) + static_cast<size_t>(c)] =
            static_cast<Sample>(alpha ? LightOverWhite(pixel[c], a, full) : pixel[c]);
      }
    }
  }

  // Any earlier decoder is destroyed first, so one PngState serves every image.
  bool CreateDecoder(bool signatureRead) {
    DestroyDecoder();
    state_.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state_, OnPngError, OnPngWarning);
    if (state_.png != nullptr) state_.info = png_create_info_struct(state_.png);
    if (state_.info == nullptr) return false;
    png_set_read_fn(state_.png, &state_, ReadPngData);
    if (signatureRead) png_set_sig_bytes(state_.png, 8);
    return true;
  }

  void DestroyDecoder() { png_destroy_read_struct(&state_.png, &state_.info, nullptr); }

  // Reads the rows left and the chunks up to IEND.
  bool FinishImage(std::string *error) {
    // Unread rows go through Read so libpng's position moves past them. png_read_end then consumes
    // the chunks through IEND, leaving the source at the byte after it.
    std::vector<uint8_t> row(RowBytes(info_));
    while (rowsRead_ < info_.height) {
      if (!Read(row.data(), error)) return false;
    }
    if (!ReadPngEnd(state_)) return Fail(error, LibraryCause());
    return true;
  }

  std::string LibraryCause() const {
    return state_.truncated ? std::string("the file ends inside the PNG data")
                            : std::string("not a readable PNG image: ") + state_.message;
  }

  bool Fail(std::string *error, const std::string &cause) {
    // failed_ makes every later Next and Read return false with kPastEarlierFault.
    failed_ = true;
    *error = ReaderFault(name_, "image", index_, cause);
    return false;
  }

  ByteSource source_;
  std::string name_;
  ReaderLimits limits_;
  PngState state_;
  PngLayout layout_;
  ImageInfo info_;
  int32_t index_ = 0;  // images started
  bool failed_ = false;
  int32_t rowsRead_ = 0;
  // fileRow_ holds one transformed file row, alpha included, for non-interlaced images.
  std::vector<uint8_t> fileRow_;
  std::vector<uint8_t> whole_;  // interlaced images only
};

}  // namespace

std::unique_ptr<ImageReader> MakePngReader(ByteSource source, std::string name, const ReaderLimits &limits) {
  return std::make_unique<PngReader>(source, std::move(name), limits);
}

}  // namespace inkband::readers
