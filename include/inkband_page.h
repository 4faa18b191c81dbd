/* inkband_page.h - what a page looks like: the planes a caller sends for a
 * set of print parameters, and the commands of the printer stream.
 *
 * The ten entry points of inkband.h choose the ink set and the plane depths
 * themselves. This header gives a caller the same choice before it renders:
 * which planes to send, in which order, at which depth and with which values,
 * and how the printer planes of the stream relate to them. It is a static
 * library of its own (libinkband_page.a, pkg-config inkband-page, CMake
 * inkband::page); the shared library and the DLL export only the ten entry
 * points, and link the same selection code.
 *
 * The planes of every ink set (input planes are what a caller sends in
 * RasterLine.planes, in this order; output planes are what the stream
 * carries):
 *
 *   set  input planes       output planes            depths
 *   1    K                  K                        1 bit
 *   3    C M Y K            C M Y K                  by quality and media:
 *                                                      1 1 1 1, 4 4 2 1, or
 *                                                      3L 3L 1 1
 *   4    C M Y k            C M Y k                  4 4 2 2, or 3L 3L 1 3L
 *   5    C M Y K k          C M Y K k                3L 3L 1 1 3L
 *   7    C M Y k            C M Y k C2 M2 Y2 k2      4 4 4 4 in,
 *                                                    4 4 2 2 4 4 2 2 out
 *
 * 3L marks a three-level plane: its pixels take the values 0 .. 2 and are
 * sent at 2 bits a pixel; the library packs them five to a byte as base-3
 * digits. Any other plane takes every value its depth holds (0 .. 1, 0 .. 3,
 * 0 .. 15), except the eight-plane set's inputs: C and M take 0 .. 9, Y 0 .. 7
 * and k 0 .. 4, and each is split through two value maps into the colour's
 * two printer planes (larger values print as 0). Capital letters are the
 * full-density inks, small letters the light ones; a C2 letter is C with bit
 * 7 set. Sets 2 (C M Y) and 6 (C M Y c m k) exist in the stream format but no
 * print parameters select them.
 *
 * The quality and media codes select through two classes: quality codes 0,
 * 5, 10 and 15 (any other code is class 0, which prints nothing), and media
 * codes grouped into classes 0 .. 14 (any unknown code is class 0, plain).
 */
#ifndef INKBAND_PAGE_H
#define INKBAND_PAGE_H

#include <stdint.h>

#include "inkband.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Ink sets. */
enum {
  INKBAND_INK_SET_NONE = 0,        /* the parameters select no set */
  INKBAND_INK_SET_K = 1,           /* K */
  INKBAND_INK_SET_CMY = 2,         /* C M Y */
  INKBAND_INK_SET_CMYK = 3,        /* C M Y K */
  INKBAND_INK_SET_CMY_LIGHT_K = 4, /* C M Y k */
  INKBAND_INK_SET_CMYKK = 5,       /* C M Y K k */
  INKBAND_INK_SET_CMYCMK = 6,      /* C M Y c m k */
  INKBAND_INK_SET_EIGHT_PLANE = 7  /* C M Y k, split into eight printer planes */
};

#define INKBAND_PAGE_MAX_PLANES 8
#define INKBAND_SPLIT_VALUES 10   /* input values a split map covers: 0 .. 9 */
#define INKBAND_SECOND_PLANE 0x80 /* letter bit of the eight-plane set's planes 4 .. 7 */

/* One plane, as the caller sends it or as the stream carries it. */
typedef struct InkbandPlaneFormat {
  uint8_t letter;     /* as in the plane-list command: 'C' 'M' 'Y' 'K' 'c' 'm' 'k',
                         with INKBAND_SECOND_PLANE for the second planes */
  uint8_t bits;       /* bits per pixel: 1, 2 or 4 */
  uint8_t threeLevel; /* 1: values 0 .. 2, five pixels a byte in the stream */
  uint8_t maxValue;   /* the highest value a pixel may hold */
} InkbandPlaneFormat;

/* How output plane j of the eight-plane set is made from an input plane. */
typedef struct InkbandSplitMap {
  uint8_t inputPlane;                   /* 0 .. 3 */
  uint8_t outputBits;                   /* 4 or 2 */
  uint8_t maxValue;                     /* input values above it print as 0 */
  uint8_t levels[INKBAND_SPLIT_VALUES]; /* output level by input value */
} InkbandSplitMap;

/* Everything the selection decides for a page. */
typedef struct InkbandPageFormat {
  int16_t inkSet;       /* INKBAND_INK_SET_*; NONE when nothing prints */
  int16_t inputPlanes;  /* planes a line carries (RasterLine.planes[0 ..]) */
  int16_t outputPlanes; /* planes the stream carries */
  int16_t linesPerBand; /* 16 at 600 dpi, 8 at 300 dpi or alternate mode, else 1 */
  int16_t qualityClass; /* 0 .. 4: 4, 3, 2, 1 for quality codes 0, 5, 10, 15; 0 other */
  int16_t mediaClass;   /* 0 .. 14; 0 for plain and for every unknown code */
  InkbandPlaneFormat input[INKBAND_PAGE_MAX_PLANES];
  InkbandPlaneFormat output[INKBAND_PAGE_MAX_PLANES];
  InkbandSplitMap split[INKBAND_PAGE_MAX_PLANES]; /* eight-plane set only, else zero */
} InkbandPageFormat;

/* The page format the library chooses for a job whose OutputInitTwo and
 * OutputInitPart both receive *params. A NULL params, or parameters that
 * select no ink set, give inkSet INKBAND_INK_SET_NONE and no planes.
 * Reads only the named fields of *params. */
InkbandPageFormat inkband_select_format(const PrintParams *params);

/* The printer stream.
 *
 * Every command but the form feed is framed: ESC ( letter, a 16-bit
 * little-endian parameter length n, then n parameter bytes. A page is:
 *   the set-up pair  ESC ( I 01 00 01, ESC ( J 01 00 linesPerBand
 *   then per band position from the top, either
 *     a band-skip    ESC ( e 02 00 count(high byte first), count 1 .. 32767
 *                    positions passed over (several in a row for more), or
 *     a plane list   ESC ( L n 00 letters (the planes that follow), then per
 *                    listed plane a band data block ESC ( F length(2, LE)
 *                    holding linesPerBand rows, each a run-length coded row
 *                    ended by INKBAND_ROW_END (a blank row is that byte alone).
 * Trailing blank bands are not sent. The alternate call order ends its page
 * with a second set-up pair, a band and a form feed (0x0C).
 *
 * A row: a control byte c, then
 *   c 0x00 .. 0x7F  c + 1 literal bytes follow;
 *   c 0x81 .. 0xFF  the next byte repeated 257 - c times (2 .. 128);
 *   c 0x80          end of row.
 *
 * Band plane lists: K alone, k alone, K and k, or every plane of the set. */
#define INKBAND_ESC 0x1B
#define INKBAND_FORM_FEED 0x0C
#define INKBAND_COMMAND_SET_UP 'I'
#define INKBAND_COMMAND_BAND_HEIGHT 'J'
#define INKBAND_COMMAND_PLANE_LIST 'L'
#define INKBAND_COMMAND_BAND_DATA 'F'
#define INKBAND_COMMAND_BAND_SKIP 'e'
#define INKBAND_FRAME_HEADER_SIZE 5 /* ESC ( letter length(2) */
#define INKBAND_SET_UP_PAIR_SIZE 12
#define INKBAND_ROW_END 0x80
#define INKBAND_MAX_SKIP_COUNT 32767
#define INKBAND_MAX_BAND_LENGTH 62459 /* rows of one band data block, in bytes */
#define INKBAND_MAX_PLANE_LIST 8      /* letters in one plane list */
#define INKBAND_SET_UP_VALUE 0x01     /* the one parameter byte of the set-up command */

/* The letters a plane-list command may carry, as C strings (the closing NUL
 * is not sent). A band lists K alone, k alone, K and k, or every output plane
 * of its ink set in output-plane order (set 1 sends K alone). */
#define INKBAND_PLANE_LIST_K "K"
#define INKBAND_PLANE_LIST_LIGHT_K "k"
#define INKBAND_PLANE_LIST_BOTH_K "Kk"
#define INKBAND_PLANE_LIST_CMY "CMY"          /* set 2 */
#define INKBAND_PLANE_LIST_CMYK "CMYK"        /* set 3 */
#define INKBAND_PLANE_LIST_CMY_LIGHT_K "CMYk" /* set 4 */
#define INKBAND_PLANE_LIST_CMYKK "CMYKk"      /* set 5 */
#define INKBAND_PLANE_LIST_CMYCMK "CMYcmk"    /* set 6 */
/* set 7: C M Y k, then the same four with INKBAND_SECOND_PLANE */
#define INKBAND_PLANE_LIST_EIGHT_PLANE "CMYk\xC3\xCD\xD9\xEB"

#ifdef __cplusplus
} /* extern "C" */
#endif

INKBAND_STATIC_ASSERT(sizeof(InkbandPlaneFormat) == 4, "InkbandPlaneFormat size");
INKBAND_STATIC_ASSERT(sizeof(InkbandSplitMap) == 13, "InkbandSplitMap size");
INKBAND_STATIC_ASSERT(offsetof(InkbandPageFormat, input) == 12, "InkbandPageFormat.input");
INKBAND_STATIC_ASSERT(offsetof(InkbandPageFormat, output) == 44, "InkbandPageFormat.output");
INKBAND_STATIC_ASSERT(offsetof(InkbandPageFormat, split) == 76, "InkbandPageFormat.split");
INKBAND_STATIC_ASSERT(sizeof(InkbandPageFormat) == 180, "InkbandPageFormat size");

#endif /* INKBAND_PAGE_H */
