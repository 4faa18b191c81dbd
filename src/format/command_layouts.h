// Byte layouts of every printer command, as constant templates.
//
// Every command but the form feed is framed: ESC ( letter, a 16-bit
// little-endian parameter length n, then n parameter bytes.
#pragma once

#include <array>
#include <cstdint>

#include "context/context.h"

namespace inkband {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kRowTerminator = 0x80;  // ends every row of a band data block
constexpr uint8_t kFormFeed = 0x0C;

// Set-up pair: command I (fixed parameter 1), then command J with the band
// height. Always one 12-byte piece; the last byte is linesPerBand.
constexpr int kSetUpPairSize = 12;
constexpr std::array<uint8_t, kSetUpPairSize> kSetUpPair = {
    kEsc, '(', 'I', 0x01, 0x00, 0x01,  // set-up command I
    kEsc, '(', 'J', 0x01, 0x00, 0x00,  // band height, patched with linesPerBand
};
constexpr int kSetUpBandHeightOffset = 11;
static_assert(kSetUpPairSize <= kCommandChunkSize, "the set-up pair is one piece of one command chunk");

// Band data block header: ESC ( F, then the rows' byte count (little-endian,
// offsets 3 and 4) written as the rows are appended.
constexpr std::array<uint8_t, 5> kBandHeader = {kEsc, '(', 'F', 0x00, 0x00};
constexpr int kBandLengthOffset = 3;

// Band-skip command: the count (1 .. 32767) goes high byte first at offsets
// 5 and 6, unlike the parameter length in front of it.
constexpr int kSkipCommandSize = 7;
constexpr std::array<uint8_t, 5> kSkipPrefix = {kEsc, '(', 'e', 0x02, 0x00};
constexpr int32_t kMaxSkipCount = 32767;
static_assert(kSkipCommandSize == kSkipPrefix.size() + 2, "the prefix, then the 16-bit count");

// Plane-set codes of a band: which of its planes hold ink.
constexpr int16_t kPlaneSetEmpty = 0;   // no plane has ink: the band is skipped
constexpr int16_t kPlaneSetK = 1;       // only the K plane
constexpr int16_t kPlaneSetLightK = 2;  // only the k plane
constexpr int16_t kPlaneSetBothK = 3;   // K and k, nothing else
constexpr int16_t kPlaneSetAll = 4;     // some other plane: every plane of the ink set is sent

// Plane-list command: ESC ( L, n, 0, then n plane letters (at most 8).
struct PlaneList {
  uint8_t size;  // whole command in bytes, 5 + letters
  std::array<uint8_t, 13> bytes;
};

constexpr PlaneList kPlaneListK = {6, {kEsc, '(', 'L', 1, 0, 'K'}};
constexpr PlaneList kPlaneListLightK = {6, {kEsc, '(', 'L', 1, 0, 'k'}};
constexpr PlaneList kPlaneListBothK = {7, {kEsc, '(', 'L', 2, 0, 'K', 'k'}};

// Plane-set code 4 by ink set: every output plane, plane 0 first. Sets 0 and
// 1 have no such list (size 0).
constexpr PlaneList kPlaneListAll[8] = {
    {0, {}},                                                                   // 0 none
    {0, {}},                                                                   // 1 K only
    {8, {kEsc, '(', 'L', 3, 0, 'C', 'M', 'Y'}},                                // 2
    {9, {kEsc, '(', 'L', 4, 0, 'C', 'M', 'Y', 'K'}},                           // 3
    {9, {kEsc, '(', 'L', 4, 0, 'C', 'M', 'Y', 'k'}},                           // 4
    {10, {kEsc, '(', 'L', 5, 0, 'C', 'M', 'Y', 'K', 'k'}},                     // 5
    {11, {kEsc, '(', 'L', 6, 0, 'C', 'M', 'Y', 'c', 'm', 'k'}},                // 6
    {13, {kEsc, '(', 'L', 8, 0, 'C', 'M', 'Y', 'k', 0xC3, 0xCD, 0xD9, 0xEB}},  // 7: bit 7 marks planes 4 .. 7
};
static_assert(kPlaneListAll[0].size == 0 && kPlaneListAll[1].size == 0);

// The plane-list command for a band's plane-set code (1 .. 4) and ink set.
constexpr const PlaneList &PlaneListFor(int16_t planeSet, int16_t inkSet) {
  switch (planeSet) {
    case kPlaneSetK: return kPlaneListK;
    case kPlaneSetLightK: return kPlaneListLightK;
    case kPlaneSetBothK: return kPlaneListBothK;
    default: return kPlaneListAll[inkSet & 7];
  }
}

// The largest command; every command chunk must hold it.
constexpr int kLargestCommand = 13;
static_assert(kLargestCommand <= kCommandChunkSize);

}  // namespace inkband
