/* inkband.h - the whole interface of the inkjet output stage.
 *
 * The caller (a driver's rendering stage) opens a context, sets up a job and
 * then each page with a PrintParams record, and hands every page over one
 * raster line at a time. After every output call it receives an OutputList of
 * (pointer, length) pieces of printer command stream that point into buffers
 * the library owns: it sends them to the printer in list order, unchanged, and
 * then calls OutputComplete. Only then may the library touch those buffers
 * again.
 *
 * A job:   OutputOpen, OutputInitTwo,
 *          per page: OutputInitPart,
 *                    per line: OutputProduceTwo, OutputComplete,
 *                    OutputFlush, OutputComplete,
 *          OutputClose.
 *
 * Every call but OutputInit takes the address of the caller's handle variable;
 * a variable holding NULL stands for "no context". A context is used by one
 * thread at a time; separate contexts share no mutable data.
 *
 * All records are little-endian with 64-bit pointers; their layouts are fixed
 * and checked below.
 */
#ifndef INKBAND_H
#define INKBAND_H

#include <stddef.h>
#include <stdint.h>

/* The library's version; the build takes it from here. */
#define INKBAND_VERSION_MAJOR 0
#define INKBAND_VERSION_MINOR 2
#define INKBAND_VERSION_PATCH 0
#define INKBAND_VERSION_NUMBER \
  (INKBAND_VERSION_MAJOR * 10000 + INKBAND_VERSION_MINOR * 100 + INKBAND_VERSION_PATCH)

#if defined(_WIN32)
#define INKBAND_API /* exported through the module definition file */
#elif defined(__GNUC__)
#define INKBAND_API __attribute__((visibility("default")))
#else
#define INKBAND_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Statuses. Every entry point but OutputClose returns one as a signed 16-bit
 * value. A refused call (any negative status) leaves the context as it was, so
 * the same call may be retried with corrected arguments. */
enum {
  OUTPUT_OK = 0,               /* success */
  OUTPUT_OPENED = 262,         /* OutputOpen succeeded (0x0106) */
  OUTPUT_OPEN_FAILED = -32506, /* OutputOpen failed (0x8106) */
  OUTPUT_NOT_ALLOWED = -1,     /* OutputFormFeed in the normal call order; a
                                  second OutputInitTwo */
  OUTPUT_BAD_ARGUMENT = -128,  /* no context, a bad record or pointer, a set-up
                                  the parameters do not allow, a line that is
                                  out of order or would not fit */
  OUTPUT_NO_MEMORY = -108,     /* a buffer could not be allocated */
  OUTPUT_OUT_OF_ORDER = -256   /* the call is not allowed in this state */
};

/* One open context; its contents are private to the library. */
typedef struct OutputContext OutputContext;

/* The print parameters: a 374-byte record filled in by the caller. Only the
 * named fields are read; every reserved byte is left alone. */
typedef struct PrintParams {
  int16_t reserved0;          /* 0x00 */
  int16_t mediaCode;          /* 0x02: media kind (7, 8, 15, 16, 18, ...) */
  uint8_t reserved4[12];      /* 0x04 */
  int16_t singlePlaneRequest; /* 0x10: 1 asks for the one-plane (K) ink set */
  int16_t resolution;         /* 0x12: 300 or 600 give 8 or 16 lines a band,
                                 anything else 1 */
  uint8_t reserved20[6];      /* 0x14 */
  int16_t altMode;            /* 0x1A: 1 selects the alternate call order */
  uint8_t reserved28[66];     /* 0x1C */
  int16_t qualityCode;        /* 0x5E: 0, 5, 10 or 15 */
  uint8_t reserved96[10];     /* 0x60 */
  int16_t kPlaneRequest;      /* 0x6A: 1 asks for the set whose 4th plane is k */
  int16_t levelMode;          /* 0x6C: 0, 1 or 2 */
  uint8_t reserved110[18];    /* 0x6E */
  int16_t lineWidth;          /* 0x80: pixels per raster line, 0 .. 32767 */
  uint8_t reserved130[244];   /* 0x82 .. 0x175 */
} PrintParams;

/* One input plane of a raster line. Pixels are bit-packed at the plane's
 * depth (1, 2 or 4 bits), the first pixel in the most significant bits of
 * byte 0. The bytes must cover every byte from 0 through the one holding
 * pixel width - trailing - 1. The library may rewrite them in place during
 * OutputProduceTwo and keeps no reference to them afterwards. */
typedef struct RasterPlane {
  uint8_t *data;    /* NULL: nothing on this plane */
  int16_t width;    /* one past the last pixel of the range */
  int16_t first;    /* first pixel that may hold ink; == width: nothing */
  int16_t trailing; /* pixels without ink at the end of the range */
  int16_t reserved;
} RasterPlane;

#define OUTPUT_MAX_INPUT_PLANES 8

/* One raster line: 8 + 16 x (input planes of the page's ink set) bytes are
 * read. Line numbers count from 0 and must increase strictly within a page. */
typedef struct RasterLine {
  int32_t lineNumber;
  int32_t reserved;
  RasterPlane planes[OUTPUT_MAX_INPUT_PLANES];
} RasterLine;

/* One piece of printer command stream, inside a buffer of the library. */
typedef struct OutputEntry {
  const uint8_t *data;
  uint16_t length; /* unsigned: a band block may exceed 32767 bytes */
  uint8_t reserved[6];
} OutputEntry;

#define OUTPUT_MAX_ENTRIES 126

/* The list handed back by every output call; the same block for the whole
 * life of the context. Send count pieces from entries[0] on, then call
 * OutputComplete. */
typedef struct OutputList {
  int16_t count;
  uint8_t reserved[6];
  OutputEntry *entries;     /* the entry array whenever count is non-zero */
  OutputEntry *workEntries; /* the same array; used by the library */
} OutputList;

/* Creates a context and stores it in *handle (NULL first, so a failure leaves
 * NULL there). Returns OUTPUT_OPENED, or OUTPUT_OPEN_FAILED for a NULL handle
 * address or a failed allocation (nothing is left allocated). */
INKBAND_API int16_t OutputOpen(OutputContext **handle);

/* Releases the context and everything it holds, in any state, and stores NULL
 * in *handle. Does nothing for a NULL address or a NULL handle. */
INKBAND_API void OutputClose(OutputContext **handle);

/* Kept for the interface; always OUTPUT_BAD_ARGUMENT. */
INKBAND_API int16_t OutputInit(void);

/* Job set-up, once, right after OutputOpen. size must be sizeof(PrintParams)
 * (374). Refuses with OUTPUT_BAD_ARGUMENT a wrong size, a negative lineWidth,
 * or parameters that name no ink set; OUTPUT_NOT_ALLOWED when not first. */
INKBAND_API int16_t OutputInitTwo(OutputContext **handle, const PrintParams *params, int16_t size);

/* Page set-up: chooses the ink set and plane depths from the job's quality
 * and media and this record's requests, and allocates the page's buffers.
 * All or nothing: OUTPUT_NO_MEMORY leaves nothing behind.
 *
 *   set  planes (in RasterLine order)   depths (3L: three levels, 0 .. 2)
 *   1    K                              1
 *   3    C M Y K                        1 1 1 1, 4 4 2 1 or 3L 3L 1 1
 *   4    C M Y k                        4 4 2 2 or 3L 3L 1 3L
 *   5    C M Y K k                      3L 3L 1 1 3L
 *   7    C M Y k, split into eight      4 4 4 4, values 0-9 0-9 0-7 0-4
 *
 * inkband_page.h tells which set and depths a PrintParams record gives. */
INKBAND_API int16_t OutputInitPart(OutputContext **handle, const PrintParams *params);

/* A state step without output; the OutputComplete that must follow does
 * nothing but return to the ready state. */
INKBAND_API int16_t OutputProduce(OutputContext **handle);

/* Submits one raster line and stores the OutputList in *list. The list may be
 * empty: most lines only join the current band. *line's plane bytes may be
 * rewritten in place. Refused lines change nothing, the caller's bytes
 * included:
 *   OUTPUT_OUT_OF_ORDER  not after OutputInitPart or OutputComplete;
 *   OUTPUT_BAD_ARGUMENT  NULL line or list address; a lineNumber below 0 or
 *                        not above the page's last one; a plane with data and
 *                        a negative width, first or trailing; in the
 *                        eight-plane set, a plane wider than lineWidth; a row
 *                        that could overflow its band's data block (62,459
 *                        bytes, room kept for the rows still to come); a call
 *                        that would need more than OUTPUT_MAX_ENTRIES
 *                        entries; a first line, or a run of blank bands, more
 *                        than 115 x 32,767 band positions down the page;
 *   OUTPUT_NO_MEMORY     a command buffer could not be allocated.
 * Planes: planes[i] is input plane i of the page's ink set, in the order and
 * at the depths that inkband_page.h describes (inkband_select_format). A
 * plane with NULL data, or first == width, is blank. Values outside a
 * plane's range are not refused: the eight-plane set prints them as 0, other
 * planes send their bits as they are. */
INKBAND_API int16_t OutputProduceTwo(OutputContext **handle, RasterLine *line, OutputList **list);

/* The caller has sent the last list's pieces; the library may reuse its
 * buffers. After a page end, releases the page's buffers. */
INKBAND_API int16_t OutputComplete(OutputContext **handle);

/* Ends the page: emits its last band and stores the OutputList in *list. */
INKBAND_API int16_t OutputFlush(OutputContext **handle, OutputList **list);

/* Form feed of the alternate call order, which no reachable state admits:
 * OUTPUT_NOT_ALLOWED in the normal order, OUTPUT_OUT_OF_ORDER otherwise. */
INKBAND_API int16_t OutputFormFeed(OutputContext **handle, OutputList **list, int32_t lineCount);

#ifdef __cplusplus
} /* extern "C" */
#define INKBAND_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define INKBAND_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* The records cross the library boundary: their layouts never change. */
INKBAND_STATIC_ASSERT(sizeof(void *) == 8, "inkband records need 64-bit pointers");
INKBAND_STATIC_ASSERT(sizeof(PrintParams) == 374, "PrintParams size");
INKBAND_STATIC_ASSERT(offsetof(PrintParams, mediaCode) == 0x02, "mediaCode");
INKBAND_STATIC_ASSERT(offsetof(PrintParams, singlePlaneRequest) == 0x10, "singlePlaneRequest");
INKBAND_STATIC_ASSERT(offsetof(PrintParams, resolution) == 0x12, "resolution");
INKBAND_STATIC_ASSERT(offsetof(PrintParams, altMode) == 0x1A, "altMode");
INKBAND_STATIC_ASSERT(offsetof(PrintParams, qualityCode) == 0x5E, "qualityCode");
INKBAND_STATIC_ASSERT(offsetof(PrintParams, kPlaneRequest) == 0x6A, "kPlaneRequest");
INKBAND_STATIC_ASSERT(offsetof(PrintParams, levelMode) == 0x6C, "levelMode");
INKBAND_STATIC_ASSERT(offsetof(PrintParams, lineWidth) == 0x80, "lineWidth");
INKBAND_STATIC_ASSERT(sizeof(RasterPlane) == 16, "RasterPlane size");
INKBAND_STATIC_ASSERT(offsetof(RasterPlane, data) == 0, "RasterPlane.data");
INKBAND_STATIC_ASSERT(offsetof(RasterPlane, width) == 8, "RasterPlane.width");
INKBAND_STATIC_ASSERT(offsetof(RasterPlane, first) == 10, "RasterPlane.first");
INKBAND_STATIC_ASSERT(offsetof(RasterPlane, trailing) == 12, "RasterPlane.trailing");
INKBAND_STATIC_ASSERT(sizeof(RasterLine) == 8 + 16 * OUTPUT_MAX_INPUT_PLANES, "RasterLine size");
INKBAND_STATIC_ASSERT(offsetof(RasterLine, lineNumber) == 0, "RasterLine.lineNumber");
INKBAND_STATIC_ASSERT(offsetof(RasterLine, planes) == 8, "RasterLine.planes");
INKBAND_STATIC_ASSERT(sizeof(OutputEntry) == 16, "OutputEntry size");
INKBAND_STATIC_ASSERT(offsetof(OutputEntry, data) == 0, "OutputEntry.data");
INKBAND_STATIC_ASSERT(offsetof(OutputEntry, length) == 8, "OutputEntry.length");
INKBAND_STATIC_ASSERT(sizeof(OutputList) == 24, "OutputList size");
INKBAND_STATIC_ASSERT(offsetof(OutputList, count) == 0, "OutputList.count");
INKBAND_STATIC_ASSERT(offsetof(OutputList, entries) == 8, "OutputList.entries");
INKBAND_STATIC_ASSERT(offsetof(OutputList, workEntries) == 16, "OutputList.workEntries");

#endif /* INKBAND_H */
