/* inkband_pipeline.h - from image rows to the raster lines of inkband.h:
 * separation into the page's inks, halftoning to each plane's levels and
 * packing into the bit-packed planes OutputProduceTwo takes.
 *
 * A pipeline serves one job at one line width and one page format
 * (inkband_select_format of the job's PrintParams). Per page:
 *
 *   inkband_pipeline_start_page,
 *   per image row y:  inkband_pipeline_convert_line (or _blank_line),
 *                     OutputProduceTwo with the filled RasterLine,
 *                     OutputComplete.
 *
 * Separation (tables built once at create; no floating point per pixel):
 *   gray   black = 1 - gray;
 *   RGB    c m y = 1 - r g b, full under-colour removal: min(c, m, y) prints
 *          as black alone and leaves the three colours;
 *   CMYK   the samples are the ink amounts;
 *   a set without colour planes (K alone) prints the luma as black;
 *   a dark and a light ink of one colour (K and k of set 5): the light ink
 *     alone prints tones up to a third, then the dark ink grows while the light
 *     ink fades, keeping dark + light / 3 equal to the tone;
 *   a light black alone (k of sets 4 and 7) prints tones up to a third; the
 *     darker rest goes to C, M and Y as process black.
 * 16-bit samples are taken by their high byte (257 x t separates as t).
 * Each plane's amount 0 .. 1 maps linearly onto its levels 0 .. maxValue
 * (InkbandPageFormat.input[i].maxValue). No ink always gives level 0 and full
 * ink the top level, so blank paper stays blank and its bands are skipped.
 *
 * Memory grows with the line width only: a few bytes per pixel and plane.
 * A pipeline is used by one thread at a time; pipelines share nothing.
 * This is a static library of its own (libinkband_pipeline.a, pkg-config
 * inkband-pipeline, CMake inkband::pipeline); it calls no entry point itself.
 */
#ifndef INKBAND_PIPELINE_H
#define INKBAND_PIPELINE_H

#include <stdint.h>

#include "inkband.h"
#include "inkband_page.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Statuses of the pipeline calls. A refused call changes nothing. */
enum {
  INKBAND_PIPELINE_OK = 0,
  INKBAND_PIPELINE_BAD_ARGUMENT = -1, /* a NULL pointer, a bad setting or plane number */
  INKBAND_PIPELINE_NO_MEMORY = -2     /* create could not allocate its buffers */
};

/* Input colour models; the value is the number of samples per pixel. */
enum { INKBAND_COLOR_GRAY = 1, INKBAND_COLOR_RGB = 3, INKBAND_COLOR_CMYK = 4 };

/* Halftoning. */
enum {
  INKBAND_DITHER_DIFFUSION = 0, /* serpentine error diffusion, one error row per plane */
  INKBAND_DITHER_ORDERED = 1    /* ordered dither from a fixed threshold array */
};

#define INKBAND_PIPELINE_MAX_WIDTH 32767 /* pixels a line; RasterPlane.width is 16 bits */

/* What create needs; every field is read once, at create. */
typedef struct InkbandPipelineSettings {
  const InkbandPageFormat *format; /* the page's planes; copied. Its ink set must not
                                      be INKBAND_INK_SET_NONE */
  int32_t width;                   /* pixels a line, 1 .. INKBAND_PIPELINE_MAX_WIDTH */
  int16_t color;                   /* INKBAND_COLOR_* */
  int16_t bitsPerSample;           /* 8 or 16 */
  int16_t dither;                  /* INKBAND_DITHER_* */
  int16_t reserved[3];             /* 0 */
} InkbandPipelineSettings;

/* One pipeline; its contents are private. */
typedef struct InkbandPipeline InkbandPipeline;

/* Builds the separation and halftoning tables and the line buffers, and
 * stores the pipeline in *out (NULL on failure; nothing stays allocated).
 * INKBAND_PIPELINE_BAD_ARGUMENT: NULL settings, format or out; a format with
 * no ink set or with planes the pipeline cannot fill; width, color,
 * bitsPerSample or dither out of range. Ready for the first page. */
int inkband_pipeline_create(const InkbandPipelineSettings *settings, InkbandPipeline **out);

/* Starts a page: clears the error rows and starts the serpentine afresh.
 * BAD_ARGUMENT for NULL. */
int inkband_pipeline_start_page(InkbandPipeline *pipeline);

/* The serpentine's direction and the threshold array's rows follow the
 * pipeline's own count of rows since start_page (converted and blank rows
 * alike); lineNumber is only copied into the RasterLine.
 *
 * Separates, halftones and packs one row of `width` pixels: interleaved
 * samples, color of them a pixel, 8-bit as uint8_t, 16-bit as native
 * uint16_t. Samples are light for gray and RGB (0 black) and ink for CMYK
 * (0 no ink). Fills *line: lineNumber, and for every input plane of the
 * format its width, first and trailing from the ink actually found, and data
 * pointing into the pipeline's own buffer (NULL for a plane with no ink);
 * planes past the format's are zeroed. The buffers stay valid and unchanged
 * by the pipeline until its next call; OutputProduceTwo may rewrite the bytes
 * it was given (through the one holding the plane's last ink), no others.
 * The pixels are only read. BAD_ARGUMENT for a NULL pointer. */
int inkband_pipeline_convert_line(InkbandPipeline *pipeline, const void *pixels, int32_t lineNumber,
                                  RasterLine *line);

/* A row of paper white, without reading pixels: every plane blank (data
 * NULL, first = width). Counts as a row for the serpentine and the error
 * rows. BAD_ARGUMENT for a NULL pointer. */
int inkband_pipeline_blank_line(InkbandPipeline *pipeline, int32_t lineNumber, RasterLine *line);

/* The halftoned levels of input plane `plane` of the last converted row, one
 * byte a pixel (0 .. maxValue), into levels[0 .. width - 1]; all zero before
 * the first row of a page and after a blank row. Not changed by
 * OutputProduceTwo. BAD_ARGUMENT for NULL or a plane outside the format. */
int inkband_pipeline_line_levels(const InkbandPipeline *pipeline, int32_t plane, uint8_t *levels);

/* Releases the pipeline and stores NULL in *pipeline; NULL does nothing. */
void inkband_pipeline_destroy(InkbandPipeline **pipeline);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* The settings cross the library boundary: their layout never changes. */
INKBAND_STATIC_ASSERT(sizeof(InkbandPipelineSettings) == 24, "InkbandPipelineSettings size");
INKBAND_STATIC_ASSERT(offsetof(InkbandPipelineSettings, format) == 0, "InkbandPipelineSettings.format");
INKBAND_STATIC_ASSERT(offsetof(InkbandPipelineSettings, width) == 8, "InkbandPipelineSettings.width");
INKBAND_STATIC_ASSERT(offsetof(InkbandPipelineSettings, color) == 12, "InkbandPipelineSettings.color");
INKBAND_STATIC_ASSERT(offsetof(InkbandPipelineSettings, bitsPerSample) == 14,
                      "InkbandPipelineSettings.bitsPerSample");
INKBAND_STATIC_ASSERT(offsetof(InkbandPipelineSettings, dither) == 16, "InkbandPipelineSettings.dither");

#endif /* INKBAND_PIPELINE_H */
