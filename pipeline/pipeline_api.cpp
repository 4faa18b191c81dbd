// The pipeline's public calls (inkband_pipeline.h): argument checks, the one
// allocation, then separation, halftoning and packing of one row.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "error_diffusion.h"
#include "inkband_pipeline.h"
#include "ordered_dither.h"
#include "pipeline_state.h"
#include "plane_packing.h"
#include "separation_tables.h"
#include "white_scan.h"

namespace {

using inkband::pipeline::PlaneRows;

constexpr size_t kAlign = 16;

// Rounds up to a multiple of kAlign, which works because kAlign is a power of two: 100 bytes
// become 112, and 112 stays 112.
size_t Aligned(size_t bytes) { return (bytes + kAlign - 1) & ~(kAlign - 1); }

// Bytes of a channel's tone row; eight bytes past the width for whole-word
// loads.
size_t ToneRowBytes(int32_t width) { return Aligned(static_cast<size_t>(width) + 8); }

// Bytes of one plane's rows in the block; the levels row keeps eight zero
// levels past the width for the packing's whole-word loads.
size_t PlaneBlockBytes(int32_t width, int bits) {
  const size_t levels = Aligned(static_cast<size_t>(width) + 8);
  // The + 1 keeps the last partly filled byte that the truncating division drops: 10 pixels at 2
  // bits give 20 / 8 = 2, plus 1, so 3 bytes.
  const size_t packed = Aligned(static_cast<size_t>(width) * static_cast<size_t>(bits) / 8 + 1);
  return levels + packed;
}

// Bytes of the interleaved error row of error diffusion.
size_t ErrorRowBytes(int32_t width) {
  // Width + 2 slots cover pixels -1 .. width, and each slot holds one int16_t per lane.
  return Aligned(sizeof(int16_t) * inkband::pipeline::kErrorLanes * (static_cast<size_t>(width) + 2));
}

bool SettingsAreValid(const InkbandPipelineSettings &s) {
  if (s.format == nullptr || s.width < 1 || s.width > INKBAND_PIPELINE_MAX_WIDTH) return false;
  if (s.color != INKBAND_COLOR_GRAY && s.color != INKBAND_COLOR_RGB && s.color != INKBAND_COLOR_CMYK)
    return false;
  if (s.bitsPerSample != 8 && s.bitsPerSample != 16) return false;
  if (s.dither != INKBAND_DITHER_DIFFUSION && s.dither != INKBAND_DITHER_ORDERED) return false;
  // Reserved fields must be zero, or the settings are refused.
  if (s.reserved[0] != 0 || s.reserved[1] != 0 || s.reserved[2] != 0) return false;
  const InkbandPageFormat &f = *s.format;
  return f.inkSet != INKBAND_INK_SET_NONE && f.inputPlanes >= 1 && f.inputPlanes <= INKBAND_PAGE_MAX_PLANES;
}

// Clears the levels of earlier rows that lie outside first .. end - 1, the
// pixels this row's halftoning leaves alone.
void ClearLevelsOutside(PlaneRows *rows, int32_t first, int32_t end) {
  // Clears the part of the old range that lies before the new first. With old 8 .. 40 and new 16
  // .. 32, this clears 8 .. 15, the next block clears 32 .. 39, and halftoning rewrites 16 .. 31.
  if (rows->levelsFirst < first) {
    const int32_t to = std::min(rows->levelsEnd, first);
    if (to > rows->levelsFirst)
      std::memset(rows->levels + rows->levelsFirst, 0, static_cast<size_t>(to - rows->levelsFirst));
  }
  if (rows->levelsEnd > end) {
    const int32_t from = std::max(rows->levelsFirst, end);
    if (rows->levelsEnd > from)
      std::memset(rows->levels + from, 0, static_cast<size_t>(rows->levelsEnd - from));
  }
  rows->levelsFirst = first;
  rows->levelsEnd = end;
}

// A white row: no levels, and no error for the next row.
void ClearRow(InkbandPipeline *p) {
  // The range 0 .. 0 clears each plane's whole earlier range and records an empty one.
  for (int plane = 0; plane < p->planes; ++plane) ClearLevelsOutside(&p->rows[plane], 0, 0);
  if (p->dither == INKBAND_DITHER_DIFFUSION) inkband::pipeline::ClearError(&p->error);
}

void FillBlankLine(const InkbandPipeline &p, int32_t lineNumber, RasterLine *line) {
  std::memset(line, 0, sizeof *line);
  line->lineNumber = lineNumber;
  for (int plane = 0; plane < p.planes; ++plane) {
    line->planes[plane].width = static_cast<int16_t>(p.width);
    // first == width marks a plane with no ink, as PackPlane reports it.
    line->planes[plane].first = static_cast<int16_t>(p.width);
  }
}

}  // namespace

extern "C" int inkband_pipeline_create(const InkbandPipelineSettings *settings, InkbandPipeline **out) {
  if (out == nullptr) return INKBAND_PIPELINE_BAD_ARGUMENT;
  *out = nullptr;
  if (settings == nullptr || !SettingsAreValid(*settings)) return INKBAND_PIPELINE_BAD_ARGUMENT;
  // calloc zeroes the record, so every levels range, packedDirty and nowEnd start empty.
  auto *p = static_cast<InkbandPipeline *>(std::calloc(1, sizeof(InkbandPipeline)));
  if (p == nullptr) return INKBAND_PIPELINE_NO_MEMORY;
  p->format = *settings->format;
  p->width = settings->width;
  p->color = settings->color;
  p->bitsPerSample = settings->bitsPerSample;
  p->dither = settings->dither;
  p->planes = p->format.inputPlanes;
  // Only the record exists at this point, so freeing it is the whole cleanup.
  if (!inkband::pipeline::BuildSeparation(p->format, p->color, &p->separation)) {
    std::free(p);
    return INKBAND_PIPELINE_BAD_ARGUMENT;
  }
  const bool diffusion = p->dither == INKBAND_DITHER_DIFFUSION;
  // This sum and the carving below must take the same sizes in the same order: tone rows, then
  // each plane's levels and packed rows, then the error row.
  size_t total =
      inkband::pipeline::kChannels * ToneRowBytes(p->width) + (diffusion ? ErrorRowBytes(p->width) : 0);
  for (int plane = 0; plane < p->planes; ++plane)
    total += PlaneBlockBytes(p->width, p->format.input[plane].bits);
  // Zeroed: the rows start blank and the error rows clear.
  auto *block = static_cast<uint8_t *>(std::calloc(1, total));
  if (block == nullptr) {
    std::free(p);
    return INKBAND_PIPELINE_NO_MEMORY;
  }
  p->block = block;
  const auto width = static_cast<size_t>(p->width);
  for (uint8_t *&tones : p->tones) {
    tones = block;
    block += ToneRowBytes(p->width);
  }
  for (int plane = 0; plane < p->planes; ++plane) {
    PlaneRows &rows = p->rows[plane];
    rows.maxValue = p->format.input[plane].maxValue;
    rows.bits = p->format.input[plane].bits;
    // The plane reads the tone row of whichever channel the separation assigned to it.
    rows.tones = p->tones[p->separation.channel[plane]];
    rows.value = p->separation.value[plane];
    // This runs after maxValue and value are set, since it builds the thresholds from them.
    if (!diffusion) inkband::pipeline::PrepareOrderedDither(&rows);
    rows.levels = block;
    block += Aligned(width + 8);
    rows.packed = block;
    // Same formula as PlaneBlockBytes, so the carving stays in step with the size computed for the
    // block.
    rows.packedBytes = static_cast<int32_t>(width * static_cast<size_t>(rows.bits) / 8 + 1);
    block += Aligned(static_cast<size_t>(rows.packedBytes));
  }
  if (diffusion) {
    p->error.now = reinterpret_cast<int16_t *>(block);
    block += ErrorRowBytes(p->width);
  }
  *out = p;
  return INKBAND_PIPELINE_OK;
}

extern "C" int inkband_pipeline_start_page(InkbandPipeline *p) {
  if (p == nullptr) return INKBAND_PIPELINE_BAD_ARGUMENT;
  // The row count restarts, so each page begins with the same dither phase and serpentine
  // direction.
  p->row = 0;
  ClearRow(p);
  return INKBAND_PIPELINE_OK;
}

extern "C" int inkband_pipeline_blank_line(InkbandPipeline *p, int32_t lineNumber, RasterLine *line) {
  if (p == nullptr || line == nullptr) return INKBAND_PIPELINE_BAD_ARGUMENT;
  ClearRow(p);
  // A blank row still counts, which keeps the phase and direction in step with the page rows.
  ++p->row;
  FillBlankLine(*p, lineNumber, line);
  return INKBAND_PIPELINE_OK;
}

extern "C" int inkband_pipeline_convert_line(InkbandPipeline *p, const void *pixels, int32_t lineNumber,
                                             RasterLine *line) {
  if (p == nullptr || pixels == nullptr || line == nullptr) return INKBAND_PIPELINE_BAD_ARGUMENT;
  // The colour value serves as the sample count of a pixel; it is multiplied by the bytes in a
  // sample.
  const int32_t pixelBytes = p->color * (p->bitsPerSample / 8);
  int32_t first = 0, end = 0;
  inkband::pipeline::FindInkedPixels(static_cast<const uint8_t *>(pixels), p->width, pixelBytes,
                                     inkband::pipeline::WhiteByte(p->color), &first, &end);
  // A row with no ink goes down the blank path, which also drops the diffusion error.
  if (first == end) return inkband_pipeline_blank_line(p, lineNumber, line);
  // Whole groups of eight pixels, so that packing starts at a byte of every
  // depth; the pixels added are white.
  first &= ~7;
  // With first 13 and end 21 the range becomes 8 .. 24. If width is 22, end is capped at 22.
  end = std::min(p->width, (end + 7) & ~7);

  inkband::pipeline::SeparateRow(p->separation, pixels, p->bitsPerSample, first, end, p->tones);

  std::memset(line, 0, sizeof *line);
  line->lineNumber = lineNumber;
  // Clearing comes before halftoning, which writes only first .. end - 1, while packing loads
  // whole words around that range.
  for (int plane = 0; plane < p->planes; ++plane) ClearLevelsOutside(&p->rows[plane], first, end);
  if (p->dither == INKBAND_DITHER_DIFFUSION) {
    // Diffusion handles every plane at once through the interleaved error row.
    inkband::pipeline::DiffuseRow(&p->error, p->rows, p->planes, first, end, p->row);
  } else {
    for (int plane = 0; plane < p->planes; ++plane) {
      // Each plane takes the threshold array at its own offset, so the planes are dithered one at
      // a time.
      inkband::pipeline::DitherRowOrdered(&p->rows[plane], first, end, p->row, plane);
    }
  }
  for (int plane = 0; plane < p->planes; ++plane) {
    inkband::pipeline::PackPlane(&p->rows[plane], p->width, first, end, &line->planes[plane]);
  }
  // The count advances only after this row's halftoning has used it.
  ++p->row;
  return INKBAND_PIPELINE_OK;
}

extern "C" int inkband_pipeline_line_levels(const InkbandPipeline *p, int32_t plane, uint8_t *levels) {
  if (p == nullptr || levels == nullptr || plane < 0 || plane >= p->planes)
    return INKBAND_PIPELINE_BAD_ARGUMENT;
  const PlaneRows &rows = p->rows[plane];
  // Only the recorded range is copied, and the rest of the caller's width bytes is zeroed.
  std::memset(levels, 0, static_cast<size_t>(p->width));
  std::memcpy(levels + rows.levelsFirst, rows.levels + rows.levelsFirst,
              static_cast<size_t>(rows.levelsEnd - rows.levelsFirst));
  return INKBAND_PIPELINE_OK;
}

extern "C" void inkband_pipeline_destroy(InkbandPipeline **pipeline) {
  if (pipeline == nullptr || *pipeline == nullptr) return;
  // Every row lives in block, so this single free releases them all.
  std::free((*pipeline)->block);
  std::free(*pipeline);
  *pipeline = nullptr;
}
