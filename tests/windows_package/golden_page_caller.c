/* golden_page_caller: a C program built against an unpacked release (the
 * Windows zip, or the Linux build) that prints the page of the golden
 * stream tests/golden/inkset3_cmyk_three_level.hex and writes it in that
 * file's text form, so that the two compare byte for byte.
 *
 *   golden_page_caller LINKED_OUT [LOADED_OUT]
 *
 * LINKED_OUT: the page through the entry points linked by name. On Windows,
 * LOADED_OUT: the same page through inkband.dll loaded with LoadLibrary and
 * every entry point found by its ordinal (1 .. 10, src/inkband.def), which
 * must also be the address GetProcAddress gives for its name.
 *
 * The page is that of tests/golden_stream_test.cpp: quality 10 on media 0 at
 * 600 dpi, 40 pixels a line, lines of random runs from std::mt19937 seeded
 * with 1234, drawn here in the same order. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "inkband.h"

#ifdef _WIN32
#include <windows.h>
#endif

#define WIDTH 40
#define INPUT_PLANES 4

/* The entry points a page needs, however they were found. */
typedef struct EntryPoints {
  int16_t (*open)(OutputContext **);
  int16_t (*initTwo)(OutputContext **, const PrintParams *, int16_t);
  int16_t (*initPart)(OutputContext **, const PrintParams *);
  int16_t (*produceTwo)(OutputContext **, RasterLine *, OutputList **);
  int16_t (*complete)(OutputContext **);
  int16_t (*flush)(OutputContext **, OutputList **);
  void (*close)(OutputContext **);
} EntryPoints;

/* std::mt19937: 624 words of state, outputs tempered 32-bit words. */
typedef struct Twister {
  uint32_t state[624];
  int index;
} Twister;

static void SeedTwister(Twister *t, uint32_t seed) {
  int i;
  t->state[0] = seed;
  for (i = 1; i < 624; ++i) {
    t->state[i] = 1812433253u * (t->state[i - 1] ^ (t->state[i - 1] >> 30)) + (uint32_t)i;
  }
  t->index = 624;
}

static uint32_t NextWord(Twister *t) {
  uint32_t y;
  if (t->index == 624) {
    int i;
    for (i = 0; i < 624; ++i) {
      y = (t->state[i] & 0x80000000u) | (t->state[(i + 1) % 624] & 0x7FFFFFFFu);
      t->state[i] = t->state[(i + 397) % 624] ^ (y >> 1) ^ ((y & 1u) ? 0x9908B0DFu : 0u);
    }
    t->index = 0;
  }
  y = t->state[t->index++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

/* A line of runs of random levels, half of them blank; 2-bit planes are
 * three-level. As RunLine in tests/golden_stream_test.cpp. */
static void RunLine(Twister *t, uint8_t *bytes, int bits) {
  int perByte = 8 / bits;
  uint32_t levels = bits == 2 ? 3 : 1u << bits;
  int x = 0;
  memset(bytes, 0, (WIDTH + perByte - 1) / perByte);
  while (x < WIDTH) {
    uint32_t run = 1 + NextWord(t) % 12;
    uint32_t level = NextWord(t) % 2 ? 0 : 1 + NextWord(t) % (levels - 1);
    for (; run > 0 && x < WIDTH; --run, ++x) {
      bytes[x / perByte] |= (uint8_t)(level << (8 - bits * (x % perByte + 1)));
    }
  }
}

static void WriteList(FILE *out, const char *call, const OutputList *list) {
  int i, k;
  fprintf(out, "# %s\n", call);
  for (i = 0; i < list->count; ++i) {
    for (k = 0; k < list->entries[i].length; ++k) {
      fprintf(out, k ? " %02X" : "%02X", list->entries[i].data[k]);
    }
    fputc('\n', out);
  }
}

/* Prints the page into `path`; 0 on success. */
static int PrintPage(const EntryPoints *entry, const char *path) {
  /* Which input planes carry ink on each line: -1 all, -2 only the last. */
  static const int kLines[][2] = {{0, -1}, {1, -1},  {2, -1}, {3, 0},   {5, -1}, {7, 1},  {8, -2},
                                  {9, -2}, {10, -2}, {11, 2}, {24, -1}, {25, 3}, {40, 0}, {63, -2}};
  static const int kBits[INPUT_PLANES] = {2, 2, 1, 1}; /* C M three-level, Y K 1 bit */
  OutputContext *handle = NULL;
  OutputList *list = NULL;
  PrintParams params;
  Twister twister;
  FILE *out;
  int status = 1;
  size_t n;

  out = fopen(path, "wb");
  if (out == NULL) {
    fprintf(stderr, "golden_page_caller: cannot write %s\n", path);
    return 1;
  }
  memset(&params, 0, sizeof params);
  params.qualityCode = 10;
  params.mediaCode = 0;
  params.resolution = 600;
  params.lineWidth = WIDTH;
  SeedTwister(&twister, 1234);
  if (entry->open(&handle) != OUTPUT_OPENED ||
      entry->initTwo(&handle, &params, (int16_t)sizeof params) != OUTPUT_OK ||
      entry->initPart(&handle, &params) != OUTPUT_OK) {
    goto done;
  }
  for (n = 0; n < sizeof kLines / sizeof kLines[0]; ++n) {
    uint8_t bytes[INPUT_PLANES][WIDTH];
    RasterLine line;
    char call[48];
    int p;
    memset(&line, 0, sizeof line);
    line.lineNumber = kLines[n][0];
    for (p = 0; p < INPUT_PLANES; ++p) {
      int planes = kLines[n][1];
      if (planes == -1 || planes == p || (planes == -2 && p == INPUT_PLANES - 1)) {
        RunLine(&twister, bytes[p], kBits[p]);
        line.planes[p].data = bytes[p];
        line.planes[p].width = WIDTH;
      }
    }
    if (entry->produceTwo(&handle, &line, &list) != OUTPUT_OK) goto done;
    snprintf(call, sizeof call, "OutputProduceTwo line %d", kLines[n][0]);
    WriteList(out, call, list);
    if (entry->complete(&handle) != OUTPUT_OK) goto done;
  }
  if (entry->flush(&handle, &list) != OUTPUT_OK) goto done;
  WriteList(out, "OutputFlush", list);
  status = entry->complete(&handle) == OUTPUT_OK ? 0 : 1;
done:
  entry->close(&handle);
  if (fclose(out) != 0) status = 1;
  if (status != 0) fprintf(stderr, "golden_page_caller: a call failed printing %s\n", path);
  return status;
}

#ifdef _WIN32
/* Every entry point by ordinal, checked against its name. */
static int LoadByOrdinal(HMODULE module, EntryPoints *entry) {
  static const char *const kNames[10] = {
      "OutputClose",    "OutputComplete", "OutputFlush", "OutputFormFeed", "OutputInit",
      "OutputInitPart", "OutputInitTwo",  "OutputOpen",  "OutputProduce",  "OutputProduceTwo"};
  FARPROC found[10];
  int i;
  for (i = 0; i < 10; ++i) {
    found[i] = GetProcAddress(module, MAKEINTRESOURCEA(i + 1));
    if (found[i] == NULL || found[i] != GetProcAddress(module, kNames[i])) {
      fprintf(stderr, "golden_page_caller: ordinal %d is not %s\n", i + 1, kNames[i]);
      return 1;
    }
  }
  /* Function pointers through FARPROC: the documented way to call them. */
  entry->close = (void (*)(OutputContext **))(void (*)(void))found[0];
  entry->complete = (int16_t(*)(OutputContext **))(void (*)(void))found[1];
  entry->flush = (int16_t(*)(OutputContext **, OutputList **))(void (*)(void))found[2];
  entry->initPart = (int16_t(*)(OutputContext **, const PrintParams *))(void (*)(void))found[5];
  entry->initTwo = (int16_t(*)(OutputContext **, const PrintParams *, int16_t))(void (*)(void))found[6];
  entry->open = (int16_t(*)(OutputContext **))(void (*)(void))found[7];
  entry->produceTwo = (int16_t(*)(OutputContext **, RasterLine *, OutputList **))(void (*)(void))found[9];
  return 0;
}
#endif

int main(int argc, char **argv) {
  EntryPoints linked = {OutputOpen,     OutputInitTwo, OutputInitPart, OutputProduceTwo,
                        OutputComplete, OutputFlush,   OutputClose};
  if (argc < 2) {
    fprintf(stderr, "usage: golden_page_caller LINKED_OUT [LOADED_OUT]\n");
    return 2;
  }
  if (PrintPage(&linked, argv[1]) != 0) return 1;
#ifdef _WIN32
  if (argc > 2) {
    EntryPoints loaded;
    HMODULE module = LoadLibraryA("inkband.dll");
    int status;
    if (module == NULL) {
      fprintf(stderr, "golden_page_caller: LoadLibrary(inkband.dll) fails (%lu)\n", GetLastError());
      return 1;
    }
    status = LoadByOrdinal(module, &loaded) || PrintPage(&loaded, argv[2]);
    FreeLibrary(module);
    return status;
  }
#endif
  return 0;
}
