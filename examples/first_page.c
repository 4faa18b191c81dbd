/* first_page: drives one small page through the public interface, as a
 * driver would, and lists the printer command pieces it hands back.
 *
 *   first_page [QUALITY MEDIA RESOLUTION]   (defaults: 10 0 600)
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "inkband.h"

#define WIDTH 64 /* pixels per line */
#define LINES 40

static void ListPieces(const char *call, const OutputList *list) {
  int i, k;
  for (i = 0; i < list->count; ++i) {
    const OutputEntry *entry = &list->entries[i];
    printf("%-16s %5u bytes:", call, (unsigned)entry->length);
    for (k = 0; k < entry->length && k < 16; ++k) printf(" %02X", entry->data[k]);
    printf("%s\n", entry->length > 16 ? " ..." : "");
  }
}

int main(int argc, char **argv) {
  OutputContext *handle = NULL;
  OutputList *list = NULL;
  PrintParams params;
  int16_t status;
  int line, plane;

  memset(&params, 0, sizeof params);
  params.qualityCode = (int16_t)(argc > 1 ? atoi(argv[1]) : 10);
  params.mediaCode = (int16_t)(argc > 2 ? atoi(argv[2]) : 0);
  params.resolution = (int16_t)(argc > 3 ? atoi(argv[3]) : 600);
  params.lineWidth = WIDTH;

  if (OutputOpen(&handle) != OUTPUT_OPENED) {
    fprintf(stderr, "first_page: cannot open a context\n");
    return 1;
  }
  status = OutputInitTwo(&handle, &params, (int16_t)sizeof params);
  if (status == OUTPUT_OK) status = OutputInitPart(&handle, &params);
  if (status != OUTPUT_OK) {
    fprintf(stderr, "first_page: quality %d on media %d is refused (status %d)\n", params.qualityCode,
            params.mediaCode, status);
    OutputClose(&handle);
    return 1;
  }
  printf("quality %d, media %d, resolution %d: %d pixels a line, %d lines\n", params.qualityCode,
         params.mediaCode, params.resolution, WIDTH, LINES);

  /* A bar on every plane in lines 0-9, a gap, then a bar on the last plane. */
  for (line = 0; line < LINES; ++line) {
    uint8_t bytes[OUTPUT_MAX_INPUT_PLANES][WIDTH / 2 + 1];
    RasterLine raster;
    memset(&raster, 0, sizeof raster);
    raster.lineNumber = line;
    for (plane = 0; plane < OUTPUT_MAX_INPUT_PLANES; ++plane) {
      memset(bytes[plane], (line < 10 || (line >= 30 && plane == 3)) ? 0x11 : 0, sizeof bytes[plane]);
      raster.planes[plane].data = bytes[plane];
      raster.planes[plane].width = WIDTH / 2; /* left half of the line */
    }
    status = OutputProduceTwo(&handle, &raster, &list);
    if (status != OUTPUT_OK) break;
    ListPieces("OutputProduceTwo", list);
    status = OutputComplete(&handle);
    if (status != OUTPUT_OK) break;
  }
  if (status == OUTPUT_OK) status = OutputFlush(&handle, &list);
  if (status == OUTPUT_OK) {
    ListPieces("OutputFlush", list);
    status = OutputComplete(&handle);
  }
  OutputClose(&handle);
  if (status != OUTPUT_OK) {
    fprintf(stderr, "first_page: status %d\n", status);
    return 1;
  }
  return 0;
}
