/* The public headers are plain C, and a C program drives a page through the
 * shared library: open, job and page set-up, one line on the plane the page
 * format names Y, page end, close. */
#include <stdio.h>
#include <string.h>

#include "inkband.h"
#include "inkband_page.h"

/* Reports the failing condition with its file and line and returns 1 from the enclosing function,
   so it can only be used inside main, and the first failed check ends the program with a nonzero
   status. */
#define CHECK(cond)                                                      \
  do {                                                                   \
    if (!(cond)) {                                                       \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
      return 1;                                                          \
    }                                                                    \
  } while (0)

int main(void) {
  OutputContext *handle = NULL;
  OutputList *list = NULL;
  PrintParams params;
  RasterLine line;
  uint8_t bytes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  InkbandPageFormat format;
  long sent = 0;
  int i;
  int y = -1;

  memset(&params, 0, sizeof params);
  params.qualityCode = 10;
  params.mediaCode = 0;
  params.resolution = 600;
  params.lineWidth = 32;

  /* The format is chosen from the parameters alone, before any context exists. The Y plane is
     looked up by its letter and then checked to be input 2, one bit deep and not three-level. */
  format = inkband_select_format(&params);
  CHECK(format.inkSet == INKBAND_INK_SET_CMYK && format.linesPerBand == 16);
  for (i = 0; i < format.inputPlanes; ++i) {
    if (format.input[i].letter == 'Y') y = i;
  }
  CHECK(y == 2 && format.input[y].bits == 1 && !format.input[y].threeLevel);

  CHECK(OutputInit() == OUTPUT_BAD_ARGUMENT);
  CHECK(OutputOpen(&handle) == OUTPUT_OPENED && handle != NULL);
  CHECK(OutputInitTwo(&handle, &params, (int16_t)sizeof params) == OUTPUT_OK);
  CHECK(OutputInitPart(&handle, &params) == OUTPUT_OK);

  memset(&line, 0, sizeof line);
  /* Only the Y plane carries bytes. The memset leaves every other plane's data null and its width
     zero. */
  line.planes[y].data = bytes;
  line.planes[y].width = 32;
  CHECK(OutputProduceTwo(&handle, &line, &list) == OUTPUT_OK);
  /* Each list's lengths are added up before the next call, while that list is still the one this
     call returned. */
  for (i = 0; i < list->count; ++i) sent += list->entries[i].length;
  CHECK(OutputComplete(&handle) == OUTPUT_OK);
  CHECK(OutputFlush(&handle, &list) == OUTPUT_OK);
  for (i = 0; i < list->count; ++i) sent += list->entries[i].length;
  CHECK(OutputComplete(&handle) == OUTPUT_OK);
  /* After the page end, the normal order refuses the form feed with OUTPUT_NOT_ALLOWED rather than
     OUTPUT_OUT_OF_ORDER. */
  CHECK(OutputFormFeed(&handle, &list, 0) == OUTPUT_NOT_ALLOWED);
  CHECK(sent > 12);
  OutputClose(&handle);
  CHECK(handle == NULL);
  /* Closing an already nulled handle, and closing through a null pointer, must both return
     quietly. */
  OutputClose(&handle);
  OutputClose(NULL);
  printf("c_abi: %ld bytes of stream\n", sent);
  return 0;
}
