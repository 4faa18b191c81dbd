// The benchmark suite: the row encoder against libtiff's PackBits, and whole
// pages through the public entry points against memcpy of the same raster
// bytes. Every benchmark reports raster input bytes per second.
//
//   PackBytes/<kind>        PackBytes on every line of one plane of the kind
//   LibtiffPackBits/<kind>  libtiff's PackBits codec on the same lines
//   Page/<kind>/<inkset>    OutputProduceTwo + OutputComplete per line, then
//                           OutputFlush + OutputComplete, on a page set up
//                           untimed with OutputInitPart
//   Memcpy/<kind>/<inkset>  memcpy of exactly the raster bytes Page submits
//
// Page submits every line where it lies in a page-sized working copy of the
// raster, as a renderer hands over the lines it drew. Three-level planes are
// packed in place, so before each page the working copy is restored from the
// pristine page with the timer paused; OutputInitPart runs there too, as the
// page's set-up (allocating and clearing its buffers) is not part of the
// per-line path and would weigh seven times more on a slice of 1,024 lines
// than on a whole page. The lines and the page end (OutputFlush,
// OutputComplete, which releases the page's buffers) are timed. Memcpy does
// the same restore, untimed, then copies every line of every plane out of
// the working copy into a line buffer: exactly the raster bytes that Page
// submits, the least work that touches each of them once. Page / Memcpy is
// then the share of the library's time that moving the bytes once would take.
#include <benchmark/benchmark.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "format/row_encoder.h"
#include "inkband.h"
#include "inkband_page.h"
#include "test_pages.h"
#include "tiff_packbits.h"

namespace inkband::bench {
namespace {

// --- Pages of every ink set ------------------------------------------------------

struct InkSetJob {
  int16_t inkSet;
  int16_t quality;
  int16_t media;
  int16_t singlePlane;
};

// Ink sets 1 (K), 3 and 5 (three-level C and M, and k in 5) and 7 (the
// eight-plane split).
constexpr InkSetJob kInkSetJobs[] = {
    {1, 10, 0, 1},  // plain paper, single plane requested
    {3, 10, 0, 0},  // plain paper: C M three-level, Y K 1 bit
    {5, 10, 7, 0},  // media class 1: C M three-level, Y K 1 bit, k three-level
    {7, 0, 51, 0},  // media class 10: four 4-bit planes, eight printer planes
};

PrintParams MakeParams(const InkSetJob &job) {
  PrintParams params;
  std::memset(&params, 0, sizeof params);
  params.qualityCode = job.quality;
  params.mediaCode = job.media;
  params.singlePlaneRequest = job.singlePlane;
  params.resolution = 600;  // 16 lines a band
  params.lineWidth = kPageWidth;
  return params;
}

struct PlaneSource {
  int bits;
  int bytesPerLine;
  std::vector<uint8_t> lines;  // kSliceLines lines
};

struct PageSource {
  PrintParams params;
  std::vector<PlaneSource> planes;  // the input planes of the ink set
  int64_t rasterBytes = 0;          // plane bytes submitted per page
};

const PageSource &PageFor(PageKind kind, const InkSetJob &job) {
  static std::map<std::pair<PageKind, int>, std::unique_ptr<PageSource>> pages;
  std::unique_ptr<PageSource> &page = pages[{kind, job.inkSet}];
  if (!page) {
    page = std::make_unique<PageSource>();
    page->params = MakeParams(job);
    // Each plane's content uses every value the plane prints: three-level
    // planes 0 .. 2, eight-plane inputs up to the largest value a split map
    // of theirs accepts.
    const InkbandPageFormat format = inkband_select_format(&page->params);
    for (int p = 0; p < format.inputPlanes; ++p) {
      const int bits = format.input[p].bits;
      page->planes.push_back(
          {bits, BytesPerLine(bits), MakePlaneLines(kind, bits, format.input[p].maxValue, p, kSliceLines)});
      page->rasterBytes += static_cast<int64_t>(BytesPerLine(bits)) * kSliceLines;
    }
  }
  return *page;
}

// One plane of the kind at its own depth, for the encoder benchmarks.
const PlaneSource &PlaneFor(PageKind kind) {
  static std::map<PageKind, std::unique_ptr<PlaneSource>> planes;
  std::unique_ptr<PlaneSource> &plane = planes[kind];
  if (!plane) {
    const int bits = KindBits(kind);
    plane = std::make_unique<PlaneSource>(
        PlaneSource{bits, BytesPerLine(bits), MakePlaneLines(kind, bits, (1 << bits) - 1, 0, kSliceLines)});
  }
  return *plane;
}

// --- The row encoder and its peer --------------------------------------------------

void PackBytesBench(benchmark::State &state, PageKind kind) {
  const PlaneSource &plane = PlaneFor(kind);
  std::vector<uint8_t> out(static_cast<size_t>(PackBytesBound(plane.bytesPerLine)) * kSliceLines);
  size_t packed = 0;
  for (auto _ : state) {
    uint8_t *at = out.data();
    for (int y = 0; y < kSliceLines; ++y) {
      at += PackBytes(at, plane.lines.data() + static_cast<size_t>(y) * plane.bytesPerLine,
                      static_cast<uint16_t>(plane.bytesPerLine));
    }
    benchmark::DoNotOptimize(at);
    benchmark::ClobberMemory();
    packed = static_cast<size_t>(at - out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(plane.lines.size()));
  state.counters["packed_share"] = static_cast<double>(packed) / static_cast<double>(plane.lines.size());
}

// Opening the TIFF and writing its directory are excluded from the timing:
// only TIFFWriteEncodedStrip runs timed, which packs the rows into the
// codec's buffer and copies that buffer once into the in-memory file.
void LibtiffPackBitsBench(benchmark::State &state, PageKind kind) {
  const PlaneSource &plane = PlaneFor(kind);
  TiffStrip strip;
  SetUpTiffStrip(&strip, kPageWidth, kSliceLines, plane.bits);
  if (!BeginTiffStrip(&strip) || EncodeTiffStrip(&strip, plane.lines.data()) < 0) {
    state.SkipWithError("libtiff refused the strip");
    return;
  }
  FinishTiffStrip(&strip);
  if (!TiffStripReadsBack(&strip, plane.lines.data())) {
    state.SkipWithError("libtiff's strip does not read back");
    return;
  }
  int64_t packed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const bool begun = BeginTiffStrip(&strip);
    state.ResumeTiming();
    packed = begun ? EncodeTiffStrip(&strip, plane.lines.data()) : -1;
    state.PauseTiming();
    FinishTiffStrip(&strip);
    state.ResumeTiming();
    if (packed < 0) {
      state.SkipWithError("libtiff failed to encode");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(plane.lines.size()));
  state.counters["packed_share"] = static_cast<double>(packed) / static_cast<double>(plane.lines.size());
}

// --- Whole pages ------------------------------------------------------------------

// A page-sized working copy of every plane, restored before each page.
struct WorkingPage {
  std::vector<std::vector<uint8_t>> planes;
  explicit WorkingPage(const PageSource &page) {
    for (const PlaneSource &plane : page.planes) planes.push_back(plane.lines);
  }
  void Restore(const PageSource &page) {
    for (size_t p = 0; p < page.planes.size(); ++p) {
      std::memcpy(planes[p].data(), page.planes[p].lines.data(), planes[p].size());
    }
  }
  uint8_t *Line(const PageSource &page, size_t plane, int y) {
    return planes[plane].data() + static_cast<size_t>(y) * page.planes[plane].bytesPerLine;
  }
};

int64_t ListBytes(const OutputList *list) {
  int64_t bytes = 0;
  for (int i = 0; i < list->count; ++i) bytes += list->entries[i].length;
  return bytes;
}

// The lines and the end of a page set up with OutputInitPart, through the
// public entry points; the stream's size, or -1.
int64_t RunPage(OutputContext **handle, const PageSource &page, WorkingPage *working) {
  int64_t stream = 0;
  OutputList *list = nullptr;
  RasterLine line{};
  for (int y = 0; y < kSliceLines; ++y) {
    line.lineNumber = y;
    for (size_t p = 0; p < page.planes.size(); ++p) {
      line.planes[p] = {working->Line(page, p, y), static_cast<int16_t>(kPageWidth), 0, 0, 0};
    }
    if (OutputProduceTwo(handle, &line, &list) != OUTPUT_OK) return -1;
    stream += ListBytes(list);
    if (OutputComplete(handle) != OUTPUT_OK) return -1;
  }
  if (OutputFlush(handle, &list) != OUTPUT_OK) return -1;
  stream += ListBytes(list);
  if (OutputComplete(handle) != OUTPUT_OK) return -1;
  return stream;
}

void PageBench(benchmark::State &state, PageKind kind, InkSetJob job) {
  const PageSource &page = PageFor(kind, job);
  WorkingPage working(page);
  OutputContext *handle = nullptr;
  if (OutputOpen(&handle) != OUTPUT_OPENED ||
      OutputInitTwo(&handle, &page.params, static_cast<int16_t>(sizeof page.params)) != OUTPUT_OK) {
    state.SkipWithError("the job was refused");
    OutputClose(&handle);
    return;
  }
  int64_t stream = 0;
  for (auto _ : state) {
    state.PauseTiming();
    working.Restore(page);
    const int16_t setUp = OutputInitPart(&handle, &page.params);
    state.ResumeTiming();
    stream = setUp == OUTPUT_OK ? RunPage(&handle, page, &working) : -1;
    if (stream < 0) {
      state.SkipWithError("a page call was refused");
      break;
    }
  }
  OutputClose(&handle);
  state.SetBytesProcessed(state.iterations() * page.rasterBytes);
  state.counters["stream_share"] = static_cast<double>(stream) / static_cast<double>(page.rasterBytes);
}

void MemcpyBench(benchmark::State &state, PageKind kind, InkSetJob job) {
  const PageSource &page = PageFor(kind, job);
  WorkingPage working(page);
  std::vector<std::vector<uint8_t>> lineBuffers;
  for (const PlaneSource &plane : page.planes) lineBuffers.emplace_back(plane.bytesPerLine);
  for (auto _ : state) {
    state.PauseTiming();
    working.Restore(page);
    state.ResumeTiming();
    for (int y = 0; y < kSliceLines; ++y) {
      for (size_t p = 0; p < page.planes.size(); ++p) {
        std::memcpy(lineBuffers[p].data(), working.Line(page, p, y), lineBuffers[p].size());
      }
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(state.iterations() * page.rasterBytes);
}

void RegisterAll() {
  for (PageKind kind : kPageKinds) {
    const std::string name = KindName(kind);
    benchmark::RegisterBenchmark(("PackBytes/" + name).c_str(), PackBytesBench, kind);
    benchmark::RegisterBenchmark(("LibtiffPackBits/" + name).c_str(), LibtiffPackBitsBench, kind);
  }
  for (PageKind kind : kPageKinds) {
    for (const InkSetJob &job : kInkSetJobs) {
      const std::string name = std::string(KindName(kind)) + "/" + std::to_string(job.inkSet);
      benchmark::RegisterBenchmark(("Page/" + name).c_str(), PageBench, kind, job);
      benchmark::RegisterBenchmark(("Memcpy/" + name).c_str(), MemcpyBench, kind, job);
    }
  }
}

// The jobs must give the ink sets they are named after.
bool InkSetsAsNamed() {
  for (const InkSetJob &job : kInkSetJobs) {
    const PrintParams params = MakeParams(job);
    const int16_t selected = inkband_select_format(&params).inkSet;
    if (selected != job.inkSet) {
      std::fprintf(stderr, "parameters for ink set %d select ink set %d\n", job.inkSet, selected);
      return false;
    }
  }
  return true;
}

}  // namespace
}  // namespace inkband::bench

int main(int argc, char **argv) {
#if defined(__GLIBC__)
  // Freed page buffers stay with the process, as in a driver that prints page
  // after page: without this, glibc hands them back to the system at every
  // page end and the next page's lines pay for faulting them in again.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
  if (!inkband::bench::InkSetsAsNamed()) return 1;
  inkband::bench::RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
