// image_fuzzer: any bytes as an image file (PNG, PNM/PAM, JPEG, CUPS or PWG
// raster, told apart by their signatures), read through OpenImageReader,
// NextImage and ReadRow, every few inputs through the page placement too.
//
// Property: the readers take any bytes without crashing, reading or writing
// outside their buffers, leaking or allocating past the limits. Every image
// they start has a size within the limits, 1, 3 or 4 channels and 8 or 16
// bits; every refusal is one message that names the file. The seeds
// (fuzz/corpus/image_fuzzer) are small valid files of every format and
// variant, written by the readers' test fixtures.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "image_reader.h"
#include "page_placement.h"

namespace {

using inkband::readers::ImageInfo;
using inkband::readers::ReaderLimits;

// Small enough that a fuzzed header cannot make a run slow, large enough for
// every seed.
constexpr int32_t kMaxSide = 2048;
constexpr uint64_t kMaxWholeImage = 4u << 20;
constexpr int kMaxImages = 8;

void CheckRefusal(const std::string &error) {
  FUZZ_CHECK(error.rfind("fuzz.img: ", 0) == 0 && error.size() > 10, "a refusal without the file name: '%s'",
             error.c_str());
}

void CheckInfo(const ImageInfo &info) {
  FUZZ_CHECK(info.width >= 1 && info.width <= kMaxSide && info.height >= 1 && info.height <= kMaxSide,
             "image of %d x %d pixels past the limits", info.width, info.height);
  FUZZ_CHECK(info.channels == 1 || info.channels == 3 || info.channels == 4, "%d channels", info.channels);
  FUZZ_CHECK(info.bits == 8 || info.bits == 16, "%d bits", info.bits);
}

void ReadImages(std::FILE *file, const ReaderLimits &limits) {
  std::string error;
  auto reader = inkband::readers::OpenImageReader(file, "fuzz.img", limits, &error);
  if (!reader) {
    CheckRefusal(error);
    return;
  }
  ImageInfo info;
  std::vector<uint8_t> row;
  for (int image = 0; image < kMaxImages; ++image) {
    if (!inkband::readers::NextImage(*reader, &info, &error)) {
      if (!error.empty()) CheckRefusal(error);
      return;
    }
    CheckInfo(info);
    row.assign(inkband::readers::RowBytes(info), 0);
    for (int32_t y = 0; y < info.height; ++y) {
      if (!inkband::readers::ReadRow(*reader, row.data(), &error)) {
        CheckRefusal(error);
        return;
      }
    }
  }
}

// The same file placed on a small page, scaled by a resolution taken from
// its last byte, so that the resampler sees fuzzed sizes.
void PlaceImages(std::FILE *file, const ReaderLimits &limits, uint8_t choice) {
  std::string error;
  auto reader = inkband::readers::OpenImageReader(file, "fuzz.img", limits, &error);
  if (!reader) return;
  inkband::readers::PlacementOptions options;
  options.printerXDpi = options.printerYDpi = 72;
  options.page = (choice & 1) != 0 ? inkband::FindMediaSize("a6") : nullptr;
  options.fit = options.page != nullptr && (choice & 2) != 0;
  options.center = options.page != nullptr && (choice & 4) != 0;
  options.imageXDpi = options.imageYDpi = 24.0 + (choice >> 3) * 8;
  auto placement = inkband::readers::OpenPagePlacement(*reader, options, &error);
  FUZZ_CHECK(placement != nullptr, "placement refused: %s", error.c_str());
  inkband::readers::PageInfo page;
  std::vector<uint8_t> row;
  for (int image = 0; image < kMaxImages && inkband::readers::NextPage(*placement, &page, &error); ++image) {
    FUZZ_CHECK(page.width >= 1 && page.width <= 32767, "page of %d dots a row", page.width);
    row.assign(inkband::readers::RowBytes(page), 0);
    for (int32_t y = 0; y < page.height; ++y) {
      if (!inkband::readers::ReadPageRow(*placement, row.data(), &error)) return;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ReaderLimits limits;
  limits.maxWidth = kMaxSide;
  limits.maxHeight = kMaxSide;
  limits.maxWholeImageBytes = kMaxWholeImage;
  if (size == 0) return 0;  // fmemopen refuses an empty buffer
  std::vector<uint8_t> bytes(data, data + size);
  std::FILE *file = fmemopen(bytes.data(), bytes.size(), "rb");
  if (file == nullptr) return 0;
  ReadImages(file, limits);
  std::fclose(file);
  if (data[size - 1] % 4 == 0) {
    // Scaled up to three times: images of at most 256 x 256 pixels.
    limits.maxWidth = limits.maxHeight = 256;
    file = fmemopen(bytes.data(), bytes.size(), "rb");
    if (file == nullptr) return 0;
    PlaceImages(file, limits, static_cast<uint8_t>(data[size - 1] >> 2));
    std::fclose(file);
  }
  return 0;
}
