// Benchmarks of the raster pipeline: 600-dpi A4 CMYK 8-bit rows through
// separation, halftoning, packing and the entry points, beside memcpy of the
// same input bytes. Throughput is bytes of CMYK input per second.
//
//   Pipeline/<dither>/<content>  inkband_pipeline_convert_line, then
//                                OutputProduceTwo + OutputComplete per row,
//                                OutputFlush + OutputComplete at the end, on
//                                a page set up untimed (OutputInitPart and
//                                inkband_pipeline_start_page)
//   Memcpy/<content>             memcpy of every input row into a row buffer
//
// dither: ordered, diffusion; content: text, photo, form, gradient. The job
// is the default one (quality 10 on plain paper at 600 dpi: ink set 3, C M
// Y K at three levels, three levels, 1 bit, 1 bit), a slice of kSliceLines
// rows from the top of the page as in the page benchmarks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "inkband.h"
#include "inkband_page.h"
#include "inkband_pipeline.h"
#include "test_pages.h"

namespace inkband::bench {
namespace {

constexpr int kChannels = 4;
constexpr size_t kRowBytes = static_cast<size_t>(kPageWidth) * kChannels;

enum class Content { kText, kPhoto, kForm, kGradient };

const char *ContentName(Content content) {
  switch (content) {
    case Content::kText: return "text";
    case Content::kPhoto: return "photo";
    case Content::kForm: return "form";
    case Content::kGradient: return "gradient";
  }
  return "";
}

// A fixed hash of a pixel position: the pages' noise, the same on every run.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t salt) {
  uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u ^ salt * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

void SetPixel(std::vector<uint8_t> &page, int x, int y, int c, int m, int yellow, int k) {
  uint8_t *p = &page[static_cast<size_t>(y) * kRowBytes + static_cast<size_t>(x) * kChannels];
  p[0] = static_cast<uint8_t>(c);
  p[1] = static_cast<uint8_t>(m);
  p[2] = static_cast<uint8_t>(yellow);
  p[3] = static_cast<uint8_t>(k);
}

// kSliceLines rows of CMYK, 0 no ink.
std::vector<uint8_t> MakeContent(Content content) {
  std::vector<uint8_t> page(kRowBytes * kSliceLines, 0);
  for (int y = 0; y < kSliceLines; ++y) {
    for (int x = 0; x < kPageWidth; ++x) {
      switch (content) {
        case Content::kText: {
          // Lines of text 100 rows apart, glyphs 40 rows tall and 36 pixels
          // wide with 12-pixel gaps, a quarter of each glyph cell inked in
          // strokes of 4 pixels; one word in ten is blue.
          const int row = y % 100, cell = x % 48, glyph = x / 48;
          if (row < 20 || row >= 60 || cell >= 36 || x < 300 || x >= kPageWidth - 300) break;
          if ((glyph + y / 100) % 7 == 6) break;  // a space between words
          if (Hash(static_cast<uint32_t>(cell / 4), static_cast<uint32_t>(row / 4),
                   static_cast<uint32_t>(glyph)) %
                  4 !=
              0)
            break;
          if ((glyph / 7) % 10 == 3) {
            SetPixel(page, x, y, 255, 160, 0, 0);
          } else {
            SetPixel(page, x, y, 0, 0, 0, 255);
          }
          break;
        }
        case Content::kPhoto: {
          const double fx = x / 600.0, fy = y / 600.0;
          const int noise =
              static_cast<int>(Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 1) % 17) - 8;
          auto tone = [&](double v) { return std::clamp(static_cast<int>(v) + noise, 0, 255); };
          SetPixel(page, x, y, tone(128 + 100 * std::sin(fx * 1.3 + fy * 0.7)),
                   tone(110 + 90 * std::sin(fx * 0.5 - fy * 1.9 + 1)),
                   tone(120 + 100 * std::cos(fx * 2.1 + fy)), tone(40 + 40 * std::sin(fx * 3 + fy * 2)));
          break;
        }
        case Content::kForm: {
          // Boxes of 3-pixel rules every 150 rows and 600 pixels, and a
          // light gray band along the top of every box.
          const bool rule = (y % 150 < 3) || (x % 600 < 3);
          if (x < 200 || x >= kPageWidth - 200) break;
          if (rule) {
            SetPixel(page, x, y, 0, 0, 0, 255);
          } else if (y % 150 < 30 && (x / 600) % 2 == 0) {
            SetPixel(page, x, y, 0, 0, 0, 40);
          }
          break;
        }
        case Content::kGradient:
          SetPixel(page, x, y, x * 255 / (kPageWidth - 1), y * 255 / (kSliceLines - 1),
                   255 - x * 255 / (kPageWidth - 1), (x + y) % 256 / 4);
          break;
      }
    }
  }
  return page;
}

const std::vector<uint8_t> &ContentRows(Content content) {
  static std::map<Content, std::vector<uint8_t>> pages;
  auto found = pages.find(content);
  if (found == pages.end()) found = pages.emplace(content, MakeContent(content)).first;
  return found->second;
}

PrintParams DefaultJob() {
  PrintParams params;
  std::memset(&params, 0, sizeof params);
  params.qualityCode = 10;
  params.resolution = 600;
  params.lineWidth = kPageWidth;
  return params;
}

void PipelineBench(benchmark::State &state, int16_t dither, Content content) {
  const std::vector<uint8_t> &rows = ContentRows(content);
  const PrintParams params = DefaultJob();
  const InkbandPageFormat format = inkband_select_format(&params);
  InkbandPipelineSettings settings;
  std::memset(&settings, 0, sizeof settings);
  settings.format = &format;
  settings.width = kPageWidth;
  settings.color = INKBAND_COLOR_CMYK;
  settings.bitsPerSample = 8;
  settings.dither = dither;
  InkbandPipeline *pipeline = nullptr;
  OutputContext *handle = nullptr;
  OutputList *list = nullptr;
  if (inkband_pipeline_create(&settings, &pipeline) != INKBAND_PIPELINE_OK ||
      OutputOpen(&handle) != OUTPUT_OPENED ||
      OutputInitTwo(&handle, &params, static_cast<int16_t>(sizeof params)) != OUTPUT_OK) {
    state.SkipWithError("cannot set up the job");
    return;
  }
  bool failed = false;
  for (auto _ : state) {
    state.PauseTiming();
    failed = OutputInitPart(&handle, &params) != OUTPUT_OK || inkband_pipeline_start_page(pipeline) != 0;
    state.ResumeTiming();
    for (int y = 0; y < kSliceLines && !failed; ++y) {
      RasterLine line;
      failed =
          inkband_pipeline_convert_line(pipeline, &rows[kRowBytes * y], y, &line) != INKBAND_PIPELINE_OK ||
          OutputProduceTwo(&handle, &line, &list) != OUTPUT_OK || OutputComplete(&handle) != OUTPUT_OK;
    }
    failed = failed || OutputFlush(&handle, &list) != OUTPUT_OK || OutputComplete(&handle) != OUTPUT_OK;
    if (failed) break;
  }
  if (failed) state.SkipWithError("a call was refused");
  OutputClose(&handle);
  inkband_pipeline_destroy(&pipeline);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kRowBytes) * kSliceLines);
}

void MemcpyRowsBench(benchmark::State &state, Content content) {
  const std::vector<uint8_t> &rows = ContentRows(content);
  std::vector<uint8_t> row(kRowBytes);
  for (auto _ : state) {
    for (int y = 0; y < kSliceLines; ++y) {
      std::memcpy(row.data(), &rows[kRowBytes * y], kRowBytes);
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kRowBytes) * kSliceLines);
}

bool RegisterPipelineBenchmarks() {
  for (Content content : {Content::kText, Content::kPhoto, Content::kForm, Content::kGradient}) {
    const std::string name = ContentName(content);
    benchmark::RegisterBenchmark(("Pipeline/ordered/" + name).c_str(), PipelineBench, INKBAND_DITHER_ORDERED,
                                 content);
    benchmark::RegisterBenchmark(("Pipeline/diffusion/" + name).c_str(), PipelineBench,
                                 INKBAND_DITHER_DIFFUSION, content);
    benchmark::RegisterBenchmark(("Memcpy/" + name).c_str(), MemcpyRowsBench, content);
  }
  return true;
}

// Registered before main runs the suite.
const bool kRegistered = RegisterPipelineBenchmarks();

}  // namespace
}  // namespace inkband::bench
