// Decoding and validation of a whole printer command stream: commands, pages,
// band accounting and every plane's reconstructed rows.
//
// Pages: a set-up pair at the stream's start or after a form feed starts a
// page. A set-up pair inside a page continues it when it repeats the page's
// band height and the next form feed comes before the next set-up pair (the
// page end of the alternate mode: second set-up pair, last band group, form
// feed); otherwise it starts a new page. A page of band height 0 carries no
// band data. Band positions count from 0 on every page: a band group stands
// for one position, a band-skip command for its count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "decoder/command_frame.h"
#include "decoder/decode_fault.h"

namespace inkband::tools {

constexpr size_t kDefaultMaxRowBytes = 65536;

// Plane-set codes of a plane list (Command::planeSet): which planes a band
// sends.
constexpr int kPlaneSetK = 1;       // K alone
constexpr int kPlaneSetLightK = 2;  // k alone
constexpr int kPlaneSetBothK = 3;   // K and k
constexpr int kPlaneSetAll = 4;     // every plane of the ink set

struct DecodeOptions {
  bool keepRows = true;                      // fill DecodedPlane::rows; statistics are kept either way
  size_t maxRowBytes = kDefaultMaxRowBytes;  // a row that decodes to more bytes is a fault
};

// One command as found in the stream, with what the decoder learnt of it.
struct Command {
  size_t offset = 0;   // first byte in the stream
  size_t size = 0;     // whole command in bytes
  uint8_t letter = 0;  // 'I', 'J', 'L', 'e', 'F'; 0 for the form feed
  int page = 0;        // index into DecodeResult::pages
  // Band position at the command (e: before its skip; L and F: of their band group).
  int64_t band = 0;
  // Parameters, by command:
  int bandHeight = 0;        // J: 0, 1, 8 or 16
  int skipCount = 0;         // e: 1 .. 32767
  std::string planeLetters;  // L: the letters as sent, one byte per plane
  int planeSet = 0;          // L: kPlaneSetK .. kPlaneSetAll
  uint8_t planeLetter = 0;   // F: letter of the block's plane
  int planeIndex = 0;        // F: place of that plane in the plane list, from 0
  int rows = 0;              // F: rows in the block; 0 for an empty block
  size_t length = 0;         // F: bytes of the rows, as in the length field
  size_t decodedBytes = 0;   // F: bytes the rows decode to
};

// One decoded row: the bytes before the row's end. Bytes past them are zero
// up to the line's width, which the stream does not carry.
struct DecodedRow {
  int64_t line = 0;  // raster line on the page: band * band height + row
  std::vector<uint8_t> bytes;
};

struct DecodedPlane {
  uint8_t letter = 0;            // as in the plane list: 'C', 'M', 'Y', 'K', 'k', 'c', 'm', 0xC3 ...
  int64_t blocks = 0;            // band data blocks received, empty blocks included
  int64_t emptyBlocks = 0;       // blocks of length 0
  int64_t streamBytes = 0;       // bytes of the rows in the stream (block lengths, headers excluded)
  int64_t decodedBytes = 0;      // bytes the rows decode to
  size_t widestRow = 0;          // longest decoded row in bytes
  std::vector<DecodedRow> rows;  // rows with at least one byte, by increasing line (keepRows)
};

struct DecodedPage {
  size_t offset = 0;         // first byte of the page's set-up pair
  size_t end = 0;            // one past the page's last command
  int bandHeight = 0;        // linesPerBand: 1, 8 or 16; 0 for a page without band data
  int setUpPairs = 0;        // 1, or 2 when a second pair continued the page
  bool formFeed = false;     // the page ended with a form feed
  int inkSet = 0;            // ink set of the page's full plane list (2 .. 7); 0 if it sent none
  int64_t bandsSent = 0;     // band groups
  int64_t bandsSkipped = 0;  // sum of the band-skip counts
  // The planes that were announced, in the order of the page's full plane
  // list when it sent one, otherwise in order of announcement.
  std::vector<DecodedPlane> planes;
};

struct DecodeResult {
  Fault fault;                     // kind kNone when the stream is valid
  std::vector<Command> commands;   // every command before the fault (all of them when valid)
  std::vector<DecodedPage> pages;  // pages up to the fault; the last one may be partial
  bool ok() const { return fault.kind == DecodeFault::kNone; }
};

// Decodes and validates `stream`, stopping at the first fault. Never reads
// outside `stream`; time and memory are linear in its size (a row decodes to
// at most 64 times its encoded size, and to at most maxRowBytes bytes).
DecodeResult DecodeStream(std::span<const uint8_t> stream, const DecodeOptions &options = {});

// The plane of `page` with `letter`, or null.
const DecodedPlane *FindPlane(const DecodedPage &page, uint8_t letter);

// The decoded bytes of `line` on `plane`; empty when the line has no bytes
// (never sent, blank, or skipped). Needs DecodeOptions::keepRows.
std::span<const uint8_t> FindRow(const DecodedPlane &plane, int64_t line);

// `line` of `plane` padded with zeros to `width` bytes. A row longer than
// `width` is returned whole, so that a comparison with the expected line fails.
std::vector<uint8_t> PaddedRow(const DecodedPlane &plane, int64_t line, size_t width);

}  // namespace inkband::tools
