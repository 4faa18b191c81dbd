/* consumer: a C program built against the installed inkband package (through
 * pkg-config or find_package), the shared library, the page-format library
 * and the pipeline. Asks the page format which plane is K, prints a small
 * page of black bars on it and checks that the stream begins with the set-up
 * pair; then has the pipeline turn a black gray row into a full K plane. */
#include <inkband.h>
#include <inkband_page.h>
#include <inkband_pipeline.h>
#include <stdio.h>
#include <string.h>

#define WIDTH 64
#define LINES 40

static size_t Count(const OutputList *list, int *setUpFirst, int first) {
  size_t bytes = 0;
  int i;
  for (i = 0; i < list->count; ++i) bytes += list->entries[i].length;
  if (first && list->count > 0) {
    const uint8_t *piece = list->entries[0].data;
    *setUpFirst = list->entries[0].length == 12 && piece[0] == 0x1B && piece[1] == '(' && piece[2] == 'I';
  }
  return bytes;
}

/* 1 when the pipeline prints a black gray row as K on every pixel. */
static int ConvertBlackRow(const InkbandPageFormat *format, int k) {
  InkbandPipelineSettings settings;
  InkbandPipeline *pipeline = NULL;
  RasterLine raster;
  uint8_t black[WIDTH];
  int full;
  memset(&settings, 0, sizeof settings);
  settings.format = format;
  settings.width = WIDTH;
  settings.color = INKBAND_COLOR_GRAY;
  settings.bitsPerSample = 8;
  settings.dither = INKBAND_DITHER_ORDERED;
  memset(black, 0, sizeof black);
  if (inkband_pipeline_create(&settings, &pipeline) != INKBAND_PIPELINE_OK) return 0;
  full = inkband_pipeline_convert_line(pipeline, black, 0, &raster) == INKBAND_PIPELINE_OK &&
         raster.planes[k].data != NULL && raster.planes[k].first == 0 && raster.planes[k].trailing == 0 &&
         raster.planes[k].data[0] == 0xFF && raster.planes[k].data[WIDTH / 8 - 1] == 0xFF;
  inkband_pipeline_destroy(&pipeline);
  printf("consumer: the pipeline %s a black row as K\n", full ? "prints" : "does not print");
  return full;
}

int main(void) {
  OutputContext *handle = NULL;
  OutputList *list = NULL;
  PrintParams params;
  uint8_t bytes[WIDTH / 8];
  size_t total = 0;
  int setUpFirst = 0;
  InkbandPageFormat format;
  int16_t status;
  int line;
  int k = -1;

  memset(&params, 0, sizeof params);
  params.qualityCode = 10;
  params.resolution = 600;
  params.lineWidth = WIDTH;
  format = inkband_select_format(&params);
  for (line = 0; line < format.inputPlanes; ++line) {
    if (format.input[line].letter == 'K' && format.input[line].bits == 1) k = line;
  }
  if (k < 0) return 1;
  if (OutputOpen(&handle) != OUTPUT_OPENED) return 1;
  status = OutputInitTwo(&handle, &params, (int16_t)sizeof params);
  if (status == OUTPUT_OK) status = OutputInitPart(&handle, &params);
  for (line = 0; line < LINES && status == OUTPUT_OK; ++line) {
    RasterLine raster;
    memset(&raster, 0, sizeof raster);
    memset(bytes, line % 10 < 5 ? 0xFF : 0x00, sizeof bytes);
    raster.lineNumber = line;
    raster.planes[k].data = bytes; /* K, 1 bit a pixel */
    raster.planes[k].width = WIDTH;
    status = OutputProduceTwo(&handle, &raster, &list);
    if (status != OUTPUT_OK) break;
    total += Count(list, &setUpFirst, line == 0);
    status = OutputComplete(&handle);
  }
  if (status == OUTPUT_OK) status = OutputFlush(&handle, &list);
  if (status == OUTPUT_OK) {
    total += Count(list, &setUpFirst, 0);
    status = OutputComplete(&handle);
  }
  OutputClose(&handle);
  printf("consumer: status %d, %lu bytes of printer commands\n", status, (unsigned long)total);
  return status == OUTPUT_OK && setUpFirst && total > 12 && handle == NULL && ConvertBlackRow(&format, k) ? 0
                                                                                                          : 1;
}
