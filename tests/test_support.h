// Helpers shared by the tests: print parameters, a job driver that collects
// the stream, and hex formatting.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "inkband.h"
#include "inkband_page.h"

namespace inkband::test {

struct Params {
  int16_t quality = 10;
  int16_t media = 0;
  int16_t resolution = 600;
  int16_t lineWidth = 64;
  int16_t singlePlane = 0;
  int16_t kPlane = 0;
  int16_t levelMode = 0;
  int16_t altMode = 0;
};

inline PrintParams MakeParams(const Params &p) {
  PrintParams params;
  std::memset(&params, 0, sizeof params);
  params.qualityCode = p.quality;
  params.mediaCode = p.media;
  params.resolution = p.resolution;
  params.lineWidth = p.lineWidth;
  params.singlePlaneRequest = p.singlePlane;
  params.kPlaneRequest = p.kPlane;
  params.levelMode = p.levelMode;
  params.altMode = p.altMode;
  return params;
}

// The page format the library chooses for these parameters.
inline InkbandPageFormat FormatOf(const Params &p) {
  const PrintParams params = MakeParams(p);
  return inkband_select_format(&params);
}

// log2 of the pixels a byte of a plane holds: 3, 2, 1 for 1, 2, 4 bits.
constexpr int ShiftOfBits(int bits) { return bits == 1 ? 3 : bits == 2 ? 2 : 1; }

// Bytes that hold `pixels` pixels of `bits` bits.
constexpr int BytesOfPixels(int pixels, int bits) { return (pixels * bits + 7) / 8; }

// The longest entry a list may hold: a full band data block.
constexpr int kLongestEntry = INKBAND_FRAME_HEADER_SIZE + INKBAND_MAX_BAND_LENGTH;

// One entry of an output list, copied out.
using Piece = std::vector<uint8_t>;

inline std::vector<Piece> CopyPieces(const OutputList *list) {
  std::vector<Piece> pieces;
  for (int i = 0; i < list->count; ++i) {
    const OutputEntry &entry = list->entries[i];
    // An entry never reaches past the buffer it points into.
    if (entry.length > kLongestEntry) ADD_FAILURE() << "entry " << i << " of " << entry.length << " bytes";
    pieces.emplace_back(entry.data, entry.data + entry.length);
  }
  return pieces;
}

inline std::string Hex(const Piece &bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) text += ' ';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

inline std::vector<std::string> Hex(const std::vector<Piece> &pieces) {
  std::vector<std::string> lines;
  for (const Piece &piece : pieces) lines.push_back(Hex(piece));
  return lines;
}

inline Piece Bytes(std::initializer_list<int> values) {
  Piece bytes;
  for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
  return bytes;
}

// Drives a job through the public entry points the way a driver does, and
// keeps every output list it receives.
struct Driver {
  OutputContext *handle = nullptr;
  OutputList *list = nullptr;
  std::vector<std::vector<Piece>> outputs;  // one per successful output call

  Driver() = default;
  Driver(const Driver &) = delete;
  Driver &operator=(const Driver &) = delete;
  ~Driver() { OutputClose(&handle); }

  // OutputOpen; a failure must leave the handle NULL.
  int16_t OpenContext() {
    const int16_t status = OutputOpen(&handle);
    if (status != OUTPUT_OPENED) {
      EXPECT_EQ(handle, nullptr) << "a failed open left a handle";
    }
    return status;
  }
  int16_t SetUpJob(const Params &job) {
    PrintParams params = MakeParams(job);
    return OutputInitTwo(&handle, &params, static_cast<int16_t>(sizeof params));
  }
  // OutputOpen, then OutputInitTwo when it succeeded.
  int16_t Open(const Params &job) {
    int16_t status = OpenContext();
    if (status != OUTPUT_OPENED) return status;
    return SetUpJob(job);
  }
  int16_t Page(const Params &page) {
    PrintParams params = MakeParams(page);
    return OutputInitPart(&handle, &params);
  }
  // The output calls alone, keeping the list of a successful one.
  int16_t Produce(RasterLine *line) { return Keep(OutputProduceTwo(&handle, line, &list)); }
  int16_t EndPage() { return Keep(OutputFlush(&handle, &list)); }
  int16_t Complete() { return OutputComplete(&handle); }
  // OutputProduceTwo, then OutputComplete when it succeeded.
  int16_t Line(RasterLine *line) {
    int16_t status = Produce(line);
    return status != OUTPUT_OK ? status : Complete();
  }
  // OutputFlush, then OutputComplete when it succeeded.
  int16_t Flush() {
    int16_t status = EndPage();
    return status != OUTPUT_OK ? status : Complete();
  }
  int16_t Keep(int16_t status) {
    if (status == OUTPUT_OK) outputs.push_back(CopyPieces(list));
    return status;
  }
  std::vector<Piece> Pieces() const {
    std::vector<Piece> all;
    for (const auto &output : outputs) all.insert(all.end(), output.begin(), output.end());
    return all;
  }
  Piece Stream() const {
    Piece bytes;
    for (const Piece &piece : Pieces()) bytes.insert(bytes.end(), piece.begin(), piece.end());
    return bytes;
  }
};

// A raster line whose planes point into bytes it owns.
struct Line {
  RasterLine raster{};
  std::vector<Piece> planes;

  explicit Line(int32_t number, int planeCount = OUTPUT_MAX_INPUT_PLANES) : planes(planeCount) {
    raster.lineNumber = number;
  }
  Line(const Line &) = delete;  // the raster points into `planes`
  Line &operator=(const Line &) = delete;
  // Plane bytes covering `width` pixels from pixel 0.
  Line &Set(int plane, Piece bytes, int16_t width, int16_t first = 0, int16_t trailing = 0) {
    planes[plane] = std::move(bytes);
    raster.planes[plane].data = planes[plane].data();
    raster.planes[plane].width = width;
    raster.planes[plane].first = first;
    raster.planes[plane].trailing = trailing;
    return *this;
  }
  RasterLine *operator->() { return &raster; }
  RasterLine *get() { return &raster; }
};

}  // namespace inkband::test
