// Benchmarks of the image readers and the page placement: 600-dpi A4-wide
// rows (4960 pixels, kSliceLines of them) read from memory, beside memcpy of
// the same decoded bytes. Throughput is bytes of decoded rows per second.
//
//   Reader/<format>      OpenImageReader, NextImage and ReadRow for every row
//                        (pam_cmyk as Ghostscript's pamcmyk32 writes it,
//                        ppm_rgb, png_rgb, jpeg_rgb, pwg_srgb compressed)
//   Placement/<scale>    the same through the page placement: fit_a4 shrinks
//                        4960 to 4818 dots (A4's printable width), enlarge2x
//                        doubles a 300-dpi image to 600 dpi
//   Memcpy/reader_rows   memcpy of every decoded row
#include <benchmark/benchmark.h>
#include <cups/raster.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "page_placement.h"
#include "reader_fixtures.h"
#include "test_pages.h"

namespace inkband::bench {
namespace {

using readers::testing::Bytes;

Bytes Pnm(const char *magic, int width, int height, int channels) {
  std::string header =
      std::string(magic) + "\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  if (channels == 4) {
    header = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) +
             "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n";
  }
  Bytes file(header.begin(), header.end());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c)
        file.push_back(static_cast<uint8_t>(readers::testing::Pattern(x, y, c, 255)));
    }
  }
  return file;
}

const Bytes &Input(const std::string &name) {
  static std::vector<std::pair<std::string, Bytes>> made;
  for (const auto &[key, bytes] : made) {
    if (key == name) return bytes;
  }
  Bytes bytes;
  if (name == "pam_cmyk") bytes = Pnm("P7", kPageWidth, kSliceLines, 4);
  if (name == "ppm_rgb") bytes = Pnm("P6", kPageWidth, kSliceLines, 3);
  if (name == "ppm_rgb_300dpi") bytes = Pnm("P6", kPageWidth / 2, kSliceLines / 2, 3);
  if (name == "png_rgb") bytes = readers::testing::WritePng({kPageWidth, kSliceLines, PNG_COLOR_TYPE_RGB, 8});
  if (name == "jpeg_rgb") bytes = readers::testing::WriteJpeg({kPageWidth, kSliceLines, 3});
  if (name == "pwg_srgb") {
    bytes = readers::testing::WriteRaster({'p', kPageWidth, kSliceLines, CUPS_CSPACE_SRGB, 8, 3});
  }
  made.emplace_back(name, std::move(bytes));
  return made.back().second;
}

// Reads every row of `input` (through a placement when `options` is given)
// and returns the decoded bytes.
size_t ReadAllRows(const Bytes &input, const readers::PlacementOptions &options, std::vector<uint8_t> &row,
                   benchmark::State &state) {
  std::FILE *file = fmemopen(const_cast<uint8_t *>(input.data()), input.size(), "rb");
  std::string error;
  auto reader = readers::OpenImageReader(file, "bench", {}, &error);
  auto placement = reader ? readers::OpenPagePlacement(*reader, options, &error) : nullptr;
  readers::PageInfo page;
  size_t bytes = 0;
  if (placement && readers::NextPage(*placement, &page, &error)) {
    row.resize(readers::RowBytes(page));
    for (int32_t y = 0; y < page.height && readers::ReadPageRow(*placement, row.data(), &error); ++y) {
      benchmark::DoNotOptimize(row.data());
      bytes += row.size();
    }
  }
  std::fclose(file);
  if (!error.empty()) state.SkipWithError(error.c_str());
  return bytes;
}

void ReaderBench(benchmark::State &state, std::string format, readers::PlacementOptions options) {
  const Bytes &input = Input(format);
  std::vector<uint8_t> row;
  size_t bytes = 0;
  for (auto _ : state) bytes += ReadAllRows(input, options, row, state);
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void MemcpyRowsBench(benchmark::State &state) {
  const size_t rowBytes = static_cast<size_t>(kPageWidth) * 4;
  std::vector<uint8_t> source(rowBytes * kSliceLines, 7), row(rowBytes);
  for (auto _ : state) {
    for (int y = 0; y < kSliceLines; ++y) {
      std::memcpy(row.data(), source.data() + static_cast<size_t>(y) * rowBytes, rowBytes);
      benchmark::DoNotOptimize(row.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
}

const bool kRegistered = [] {
  for (const char *format : {"pam_cmyk", "ppm_rgb", "png_rgb", "jpeg_rgb", "pwg_srgb"}) {
    benchmark::RegisterBenchmark((std::string("Reader/") + format).c_str(), ReaderBench, format,
                                 readers::PlacementOptions{});
  }
  readers::PlacementOptions fit;
  fit.page = FindMediaSize("a4");
  fit.fit = true;
  benchmark::RegisterBenchmark("Placement/fit_a4", ReaderBench, "ppm_rgb", fit);
  readers::PlacementOptions enlarge;
  enlarge.imageXDpi = enlarge.imageYDpi = 300;
  benchmark::RegisterBenchmark("Placement/enlarge2x", ReaderBench, "ppm_rgb_300dpi", enlarge);
  benchmark::RegisterBenchmark("Memcpy/reader_rows", MemcpyRowsBench);
  return true;
}();

}  // namespace
}  // namespace inkband::bench
