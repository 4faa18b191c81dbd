// JPEG through libjpeg-turbo one scanline at a time: gray, RGB/YCbCr, CMYK
// and YCCK (Adobe's inverted CMYK turned back into ink amounts). A
// progressive image keeps every coefficient until its last scan: its size is
// bounded by ReaderLimits::maxWholeImageBytes before decoding starts, and
// libjpeg's own memory by the same figure. libjpeg reports faults by longjmp,
// so every libjpeg call sits in a function that holds no object with a
// destructor.
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <csetjmp>
#include <vector>

#include "reader_formats.h"

namespace inkband::readers {
namespace {

constexpr size_t kInputBufferBytes = 16384;
constexpr uint64_t kDecoderMemorySlack = 16u << 20;  // libjpeg's tables and row buffers beyond the image

struct JpegState {
  jpeg_decompress_struct decoder = {};
  jpeg_error_mgr errors = {};
  jpeg_source_mgr input = {};
  std::jmp_buf jump = {};
  ByteSource *source = nullptr;
  bool created = false;
  bool truncated = false;
  char message[JMSG_LENGTH_MAX] = {};
  JOCTET buffer[kInputBufferBytes] = {};
};

JpegState &StateOf(j_common_ptr common) { return *reinterpret_cast<JpegState *>(common->client_data); }

void OnJpegError(j_common_ptr common) {
  JpegState &state = StateOf(common);
  (*common->err->format_message)(common, state.message);
  std::longjmp(state.jump, 1);
}

void OnJpegMessage(j_common_ptr, int) {}  // warnings and traces stay quiet

void InitSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr decoder) {
  JpegState &state = StateOf(reinterpret_cast<j_common_ptr>(decoder));
  const size_t got = ReadBytes(*state.source, state.buffer, sizeof state.buffer);
  if (got == 0) {
    state.truncated = true;
    std::longjmp(state.jump, 1);
  }
  state.input.next_input_byte = state.buffer;
  state.input.bytes_in_buffer = got;
  return TRUE;
}

void SkipInput(j_decompress_ptr decoder, long count) {
  JpegState &state = StateOf(reinterpret_cast<j_common_ptr>(decoder));
  while (count > static_cast<long>(state.input.bytes_in_buffer)) {
    count -= static_cast<long>(state.input.bytes_in_buffer);
    state.input.bytes_in_buffer = 0;
    FillInput(decoder);
  }
  if (count > 0) {
    state.input.next_input_byte += count;
    state.input.bytes_in_buffer -= static_cast<size_t>(count);
  }
}

void TermSource(j_decompress_ptr) {}

bool CreateDecoder(JpegState &state, uint64_t maxMemory) {
  state.decoder.err = jpeg_std_error(&state.errors);
  state.errors.error_exit = OnJpegError;
  state.errors.emit_message = OnJpegMessage;
  state.decoder.client_data = &state;
  if (setjmp(state.jump)) return false;
  jpeg_create_decompress(&state.decoder);
  state.created = true;
  state.decoder.mem->max_memory_to_use = static_cast<long>(maxMemory);
  state.input.init_source = InitSource;
  state.input.fill_input_buffer = FillInput;
  state.input.skip_input_data = SkipInput;
  state.input.resync_to_restart = jpeg_resync_to_restart;
  state.input.term_source = TermSource;
  state.decoder.src = &state.input;
  return true;
}

bool ReadJpegHeader(JpegState &state) {
  if (setjmp(state.jump)) return false;
  jpeg_read_header(&state.decoder, TRUE);
  const J_COLOR_SPACE space = state.decoder.jpeg_color_space;
  state.decoder.out_color_space = space == JCS_GRAYSCALE                   ? JCS_GRAYSCALE
                                  : space == JCS_CMYK || space == JCS_YCCK ? JCS_CMYK
                                                                           : JCS_RGB;
  return true;
}

bool StartJpeg(JpegState &state) {
  if (setjmp(state.jump)) return false;
  jpeg_start_decompress(&state.decoder);
  return true;
}

bool ReadJpegRow(JpegState &state, JSAMPROW row) {
  if (setjmp(state.jump)) return false;
  // The source never suspends, so a row comes back or libjpeg jumps out.
  return jpeg_read_scanlines(&state.decoder, &row, 1) == 1;
}

bool FinishJpeg(JpegState &state) {
  if (setjmp(state.jump)) return false;
  jpeg_finish_decompress(&state.decoder);
  return true;
}

class JpegReader final : public ImageReader {
 public:
  JpegReader(ByteSource source, std::string name, const ReaderLimits &limits)
      : source_(source), name_(std::move(name)), limits_(limits), state_(std::make_unique<JpegState>()) {
    state_->source = &source_;
  }

  ~JpegReader() override {
    if (state_->created) jpeg_destroy_decompress(&state_->decoder);
  }

  bool Next(ImageInfo *info, std::string *error) override {
    if (failed_) return Fail(error, kPastEarlierFault);
    if (index_ == 0) {
      if (!CreateDecoder(*state_, limits_.maxWholeImageBytes + kDecoderMemorySlack)) {
        return Fail(error, LibraryCause());
      }
    } else {
      // Another JPEG may follow this one's EOI (Ghostscript writes one a page
      // to standard output): an SOI marker, and nothing else, starts it.
      if (!FinishImage(error)) return false;
      if (!StartsAnotherImage()) return false;
    }
    ++index_;
    rowsRead_ = 0;
    if (!ReadJpegHeader(*state_)) return Fail(error, LibraryCause());
    const jpeg_decompress_struct &decoder = state_->decoder;
    const std::string refusal = CheckImageSize(decoder.image_width, decoder.image_height, limits_);
    if (!refusal.empty()) return Fail(error, refusal);
    if (jpeg_has_multiple_scans(&state_->decoder)) {
      // Every coefficient (two bytes a sample, every component at full size
      // at most) stays in memory until the last scan.
      const uint64_t whole = uint64_t{decoder.image_width} * decoder.image_height *
                             static_cast<uint64_t>(decoder.num_components) * 2;
      if (whole > limits_.maxWholeImageBytes) {
        return Fail(error, "a progressive JPEG is decoded whole, and this one needs up to " +
                               std::to_string(whole >> 20) + " MB; the limit is " +
                               std::to_string(limits_.maxWholeImageBytes >> 20) +
                               " MB (save it as baseline)");
      }
    }
    if (!StartJpeg(*state_)) return Fail(error, LibraryCause());
    const int components = decoder.output_components;
    if (components != 1 && components != 3 && components != 4) {
      return Fail(error, "a JPEG of " + std::to_string(components) + " components is not printable");
    }
    invertInk_ = components == 4 && decoder.saw_Adobe_marker;
    info_ = ImageInfo{};
    info_.width = static_cast<int32_t>(decoder.output_width);
    info_.height = static_cast<int32_t>(decoder.output_height);
    info_.channels = components;
    info_.bits = 8;
    if (decoder.saw_JFIF_marker && decoder.X_density > 0 && decoder.Y_density > 0) {
      const double perInch = decoder.density_unit == 1 ? 1.0 : decoder.density_unit == 2 ? 2.54 : 0.0;
      info_.xDpi = decoder.X_density * perInch;
      info_.yDpi = decoder.Y_density * perInch;
    }
    info_.format = "JPEG";
    info_.index = index_;
    *info = info_;
    return true;
  }

  bool Read(void *row, std::string *error) override {
    if (failed_) return Fail(error, kPastEarlierFault);
    if (index_ == 0 || rowsRead_ >= info_.height) return Fail(error, kEveryRowRead);
    auto *samples = static_cast<JSAMPLE *>(row);
    if (!ReadJpegRow(*state_, samples)) return Fail(error, LibraryCause());
    if (invertInk_) {
      // Adobe writes CMYK inverted: 255 is no ink.
      const size_t count = RowBytes(info_);
      for (size_t i = 0; i < count; ++i) samples[i] = static_cast<JSAMPLE>(255 - samples[i]);
    }
    ++rowsRead_;
    return true;
  }

 private:
  // Reads the rows left and the markers up to EOI.
  bool FinishImage(std::string *error) {
    std::vector<uint8_t> row(RowBytes(info_));
    while (rowsRead_ < info_.height) {
      if (!Read(row.data(), error)) return false;
    }
    if (!FinishJpeg(*state_)) return Fail(error, LibraryCause());
    return true;
  }

  // Whether the next bytes are an SOI marker, reading more when the buffer
  // holds fewer than two. Never jumps: the end of the file is the end.
  bool StartsAnotherImage() {
    jpeg_source_mgr &input = state_->input;
    if (input.bytes_in_buffer < 2) {
      JOCTET *buffer = state_->buffer;
      const size_t kept = input.bytes_in_buffer;
      if (kept == 1) buffer[0] = input.next_input_byte[0];
      input.bytes_in_buffer = kept + ReadBytes(source_, buffer + kept, sizeof state_->buffer - kept);
      input.next_input_byte = buffer;
    }
    return input.bytes_in_buffer >= 2 && input.next_input_byte[0] == 0xFF && input.next_input_byte[1] == 0xD8;
  }

  std::string LibraryCause() const {
    return state_->truncated ? std::string("the file ends inside the JPEG data")
                             : std::string("not a readable JPEG image: ") + state_->message;
  }

  bool Fail(std::string *error, const std::string &cause) {
    failed_ = true;
    *error = ReaderFault(name_, "image", index_, cause);
    return false;
  }

  ByteSource source_;
  std::string name_;
  ReaderLimits limits_;
  std::unique_ptr<JpegState> state_;  // stays put: libjpeg holds pointers into it
  ImageInfo info_;
  int32_t index_ = 0;  // images started
  bool failed_ = false;
  bool invertInk_ = false;
  int32_t rowsRead_ = 0;
};

}  // namespace

std::unique_ptr<ImageReader> MakeJpegReader(ByteSource source, std::string name, const ReaderLimits &limits) {
  return std::make_unique<JpegReader>(source, std::move(name), limits);
}

}  // namespace inkband::readers
