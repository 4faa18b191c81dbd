// The per-handle context record and the records it is made of.
#pragma once

#include <cstddef>
#include <cstdint>

#include "inkband.h"

namespace inkband {

// Plane slots in each per-plane array of the context record (planes, spare,
// extent, lineBuffer). The record's layout is fixed at 16 slots, twice what
// any page uses: a page uses kMaxPagePlanes at most and leaves the others
// zero (releasing them is a no-op).
constexpr int kMaxPlanes = 16;
constexpr int kMaxPagePlanes = 8;  // output planes of the widest ink set, the eight-plane one
static_assert(kMaxPagePlanes <= kMaxPlanes && OUTPUT_MAX_INPUT_PLANES <= kMaxPagePlanes);
constexpr int kCommandChunkSize = 80;  // every command fits: the largest is 13 bytes
constexpr int kBandChunkSize = 62464;  // 0xF400: one band data block, header included
constexpr int kBandHeaderSize = 5;     // ESC ( F, then the 16-bit block length
constexpr int kMaxBandLength = kBandChunkSize - kBandHeaderSize;  // 62459

// One buffer with its write position. Chains link chunks through `link`
// (ownership) and `next` (traversal); between calls next == link.
struct BufferChunk {
  uint8_t *start;     // live bytes begin here; == base while there is a buffer
  BufferChunk *next;  // active link, rebuilt by ResetChain
  uint8_t *cursor;    // next write position; cursor - start bytes written
  int32_t capacity;   // bytes in base
  uint8_t *base;      // the buffer, owned by the chunk
  BufferChunk *link;  // owning link to the next allocated chunk
  int32_t kept;       // cursor - start saved at the end of the last call
};

// Position and extent of one line of one plane.
struct LineState {
  int32_t left;        // first inked byte (0 for an empty line)
  int32_t right;       // last inked byte (0 for an empty line)
  int16_t row;         // line number mod linesPerBand; -1: no line yet
  int32_t lineNumber;  // absolute line number on the page
  int32_t band;        // line number / linesPerBand
  int16_t blank;       // kBlank or kInked
};

constexpr int16_t kBlank = 1;
constexpr int16_t kInked = -2;
constexpr LineState kInitialLine = {0, 0, -1, 0, 0, kBlank};

// Per plane: the current line as the encoder sees it.
struct LineExtent {
  uint8_t *data;     // the plane's line buffer, or the caller's bytes
  int16_t width;     // exclusive pixel bound
  int16_t first;     // first pixel of the range
  int16_t trailing;  // pixels dropped at the end of the range
};

struct PlaneSlot {
  BufferChunk chain;    // the band buffer: one chunk of kBandChunkSize bytes
  LineState lastLine;   // the last line already placed in a band
  LineState newLine;    // the line being submitted
  int16_t shift;        // log2 pixels per byte: 3, 2, 1 for 1, 2, 4 bits
  int16_t outShift;     // eight-plane set only: output plane depth as a shift
  int16_t ternaryPack;  // non-zero: five three-level pixels packed per byte
};

struct CallState {
  int16_t state;  // current state number
  int16_t table;  // 0 normal transition table, 1 alternate
};

// altMode, in the print parameters and in the context: this value selects the
// alternate call order (the context keeps it or 0).
constexpr int16_t kAltModeOn = 1;

// headerSent: whether the set-up pair went out on this page.
constexpr int16_t kHeaderNotSent = 0;
constexpr int16_t kHeaderSent = 2;

// ringSize: chunks per plane chain.
constexpr int16_t kNoRing = 0;    // no page set up yet: no plane chunks
constexpr int16_t kPageRing = 1;  // a page of the normal order owns one chunk per plane

// What the last output call left for OutputComplete to finish.
enum LastAction : int16_t {
  kActionNone = 0,
  kActionSameBand = 1,   // the line joined the current band
  kActionFirstLine = 2,  // the page's first line opened a band after band 0
  kActionNewBand = 3,    // the line closed a band; its rows wait in the spares
  kActionFlushed = 4,    // the page was flushed
  kActionFormFeed = 5,   // alternate-mode form feed
};

}  // namespace inkband

// The caller sees only the name (inkband.h); the fields are ours.
struct OutputContext {
  OutputList *list;      // handed to the caller after each output call
  OutputList *listWork;  // the same block, used for appending
  int16_t ringSize;      // chunks per plane chain: kNoRing before the first page, then kPageRing
  inkband::PlaneSlot planes[inkband::kMaxPlanes];
  inkband::BufferChunk spare[inkband::kMaxPlanes];  // next band's first rows
  inkband::BufferChunk commands;                    // command chain, 80-byte chunks
  inkband::LineExtent extent[inkband::kMaxPlanes];
  int16_t linesPerBand;  // 8, 16 or 1
  inkband::LastAction lastAction;
  int16_t headerSent;     // kHeaderSent once the set-up pair went out on this page
  int16_t lastPlaneSet;   // plane-set code last announced; 0 none on this page
  int16_t altMode;        // kAltModeOn: alternate mode; else 0
  int32_t formFeedLines;  // line count of the last OutputFormFeed
  int32_t pendingSkip;    // empty bands counted, not yet announced
  int16_t inkSet;         // an InkSet, 0 .. 7 (format/ink_selection.h)
  int16_t planeCount;     // output planes of the page
  int16_t inputPlaneCount;
  int16_t qualityCode;
  int16_t mediaCode;
  int16_t lineWidth;
  inkband::CallState *callState;
  uint8_t *lineBuffer[inkband::kMaxPlanes];
  OutputEntry *entries;    // OUTPUT_MAX_ENTRIES entries
  int32_t lastLineNumber;  // the page's last accepted line; -1 before the first
};

// lastAction holds a LastAction in the 16 bits the record gives it.
static_assert(sizeof(inkband::LastAction) == sizeof(int16_t));
static_assert(offsetof(OutputContext, lastAction) == offsetof(OutputContext, linesPerBand) + sizeof(int16_t));
