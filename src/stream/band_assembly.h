// Gathering plane lines into band data blocks and handing finished bands out
// with their plane-list and band-skip commands.
#pragma once

#include <cstdint>

#include "context/context.h"

namespace inkband {

// Plane chunks exist only on a page of the normal order that has planes.
inline bool PageHasBands(const OutputContext *context) {
  return context->ringSize == kPageRing && context->planeCount > 0;
}

// Completes the plane's band block with blank rows through row t - 1.
void PadBand(OutputContext *context, int plane, int16_t t);

// Adds the submitted line to the current band of every plane.
void AppendLine(OutputContext *context);

// The submitted line lies in a later band: completes and emits the current
// band, emits the skips for the bands between, and begins the new band in
// the spare buffers.
void StartBand(OutputContext *context);

// Hands out the current band of every plane, or counts it as skipped.
void EmitBand(OutputContext *context);

// Writes one band-skip command for `count` (taken as 16 bits) into
// `destination`; the bytes written, 0 for a count below 1.
int32_t WriteSkip(int32_t count, uint8_t *destination);

// Writes a skip of any size as band-skip commands, one entry each.
void EmitSkips(OutputContext *context, int32_t count);

// Planning, for the checks that run before a call changes anything.
//
// Band-skip commands needed for `count` bands.
int32_t SkipCommands(int32_t count);
// The plane-set code the current band will have once padded.
int16_t PendingPlaneSet(const OutputContext *context);
// Entries and command chunks that emitting the current band takes.
struct EmissionCost {
  int32_t entries;
  int32_t commands;
};
EmissionCost BandEmissionCost(const OutputContext *context);

// The largest pendingSkip whose announcement, with a band and the commands
// around it, still fits one output list.
constexpr int32_t kMaxPendingSkip = 115 * 32767;

}  // namespace inkband
