// Band assembly: rows into band blocks, finished bands into output entries.
#include "stream/band_assembly.h"

#include <cstring>

#include "context/buffer_chain.h"
#include "context/output_list.h"
#include "format/band_block.h"
#include "format/command_layouts.h"
#include "format/ink_selection.h"
#include "format/row_encoder.h"
#include "stream/command_writer.h"

namespace inkband {
namespace {

// Folds one plane with ink into a plane-set code.
int16_t FoldPlane(int16_t code, int plane, const InkSetLayout &layout) {
  // K and light K fold into kPlaneSetK, kPlaneSetLightK or kPlaneSetBothK. Any other inked plane
  // gives kPlaneSetAll, which later K folds leave unchanged. For example, K then light K gives
  // BothK, and a colour plane after that gives All.
  if (plane == layout.kPlane) {
    return code == kPlaneSetEmpty ? kPlaneSetK : code == kPlaneSetLightK ? kPlaneSetBothK : code;
  }
  if (plane == layout.lightKPlane) {
    return code == kPlaneSetEmpty ? kPlaneSetLightK : code == kPlaneSetK ? kPlaneSetBothK : code;
  }
  return kPlaneSetAll;
}

// The inverse of FoldPlane: the planes whose blocks a code sends. kPlaneSetEmpty and unknown codes
// match no plane.
bool PlaneInSet(int16_t code, int plane, const InkSetLayout &layout) {
  switch (code) {
    case kPlaneSetK: return plane == layout.kPlane;
    case kPlaneSetLightK: return plane == layout.lightKPlane;
    case kPlaneSetBothK: return plane == layout.kPlane || plane == layout.lightKPlane;
    case kPlaneSetAll: return true;
    default: return false;
  }
}

}  // namespace

// Raises lastLine.row to t - 1 one blank row at a time. With row 2 and t 5, rows 3 and 4 are
// written. Nothing is written when the row is already there.
void PadBand(OutputContext *context, int plane, int16_t t) {
  PlaneSlot &slot = context->planes[plane];
  while (slot.lastLine.row < t - 1) {
    WriteBlankRow(&slot.chain);
    ++slot.lastLine.row;
  }
}

void AppendLine(OutputContext *context) {
  for (int i = 0; i < context->planeCount; ++i) {
    PadBand(context, i, context->planes[i].newLine.row);
    EncodeLine(context->planes[i].newLine, &context->planes[i].chain, context->extent[i].data);
  }
}

// The current band is completed in each plane chain, and the new line's leading blank rows and the
// line itself go into the spare chunks. Writing starts after the bytes the spare already keeps,
// and the new length is recorded only after every plane is written.
void StartBand(OutputContext *context) {
  for (int i = 0; i < context->planeCount; ++i) {
    BufferChunk &spare = context->spare[i];
    spare.start = spare.base;
    spare.cursor = spare.base + spare.kept;
  }
  for (int i = 0; i < context->planeCount; ++i) {
    PlaneSlot &slot = context->planes[i];
    PadBand(context, i, context->linesPerBand);
    for (int row = 0; row < slot.newLine.row; ++row) {
      WriteBlankRow(&context->spare[i]);
    }
    EncodeLine(slot.newLine, &context->spare[i], context->extent[i].data);
  }
  for (int i = 0; i < context->planeCount; ++i) {
    BufferChunk &spare = context->spare[i];
    spare.kept = static_cast<int32_t>(spare.cursor - spare.start);
  }
  // Plane 0's band numbers stand for all planes. With current 3 and next 6, band 3 is emitted and
  // a skip of 2 follows. With next 4, no skip is written.
  int32_t current = context->planes[0].lastLine.band;
  int32_t next = context->planes[0].newLine.band;
  if (next > current) {
    EmitBand(context);
    int32_t gap = next - current - 1;
    if (gap > 0) {
      EmitSkips(context, gap);
    }
  }
}

// Blocks with no ink are emptied. An all-empty band only raises pendingSkip, and the next inked
// band writes those skips first. The plane-list command is written only when the code differs from
// the last one sent.
void EmitBand(OutputContext *context) {
  const InkSetLayout &layout = kInkSetLayouts[context->inkSet];
  int16_t code = kPlaneSetEmpty;
  for (int i = 0; i < context->planeCount; ++i) {
    BufferChunk &chunk = context->planes[i].chain;
    if (BlockIsEmpty(BlockLength(chunk), context->linesPerBand)) {
      EmptyBandBlock(&chunk);
    } else {
      code = FoldPlane(code, i, layout);
    }
  }
  if (code == kPlaneSetEmpty) {
    ++context->pendingSkip;
    return;
  }
  if (context->pendingSkip > 0) {
    EmitSkips(context, context->pendingSkip);
    context->pendingSkip = 0;
  }
  if (context->lastPlaneSet != code) {
    const PlaneList &list = PlaneListFor(code, context->inkSet);
    WriteCommand(context, list.bytes.data(), list.size);
    context->lastPlaneSet = code;
  }
  for (int i = 0; i < context->planeCount; ++i) {
    if (PlaneInSet(code, i, layout)) {
      AppendEntry(context, &context->planes[i].chain);
    }
  }
}

int32_t WriteSkip(int32_t count, uint8_t *destination) {
  auto bands = static_cast<int16_t>(count);
  if (bands <= 0) {
    return 0;
  }
  // Bytes 5 and 6 carry the count high byte first: 300 gives 0x01 then 0x2C.
  std::memcpy(destination, kSkipPrefix.data(), kSkipPrefix.size());
  destination[5] = static_cast<uint8_t>(bands >> 8);
  destination[6] = static_cast<uint8_t>(bands & 0xFF);
  return kSkipCommandSize;
}

void EmitSkips(OutputContext *context, int32_t count) {
  while (count > 0) {
    // Each piece takes its own command chunk and entry. A count of 2 * kMaxSkipCount + 1 writes
    // three commands.
    int32_t bands = count > kMaxSkipCount ? kMaxSkipCount : count;
    BufferChunk *chunk = FindEmptyChunk(&context->commands);
    chunk->cursor += WriteSkip(bands, chunk->cursor);
    AppendEntry(context, chunk);
    count -= bands;
  }
}

// Ceiling division, so this matches the number of pieces EmitSkips writes.
int32_t SkipCommands(int32_t count) { return count <= 0 ? 0 : (count - 1) / kMaxSkipCount + 1; }

int16_t PendingPlaneSet(const OutputContext *context) {
  const InkSetLayout &layout = kInkSetLayouts[context->inkSet];
  int16_t code = kPlaneSetEmpty;
  for (int i = 0; i < context->planeCount; ++i) {
    const PlaneSlot &slot = context->planes[i];
    // Padding adds one blank row for every row still missing.
    int32_t padded = BlockLength(slot.chain) + (context->linesPerBand - 1 - slot.lastLine.row);
    if (!BlockIsEmpty(padded, context->linesPerBand)) {
      code = FoldPlane(code, i, layout);
    }
  }
  return code;
}

EmissionCost BandEmissionCost(const OutputContext *context) {
  int16_t code = PendingPlaneSet(context);
  if (code == kPlaneSetEmpty) {
    return {0, 0};
  }
  const InkSetLayout &layout = kInkSetLayouts[context->inkSet];
  // One plane-list command is counted only when the code changes. For example, with pendingSkip 0,
  // a new code and four planes in kPlaneSetAll, this gives 1 command and 5 entries. An empty band
  // costs nothing here because EmitBand then only counts a skip.
  int32_t commands = SkipCommands(context->pendingSkip) + (context->lastPlaneSet != code ? 1 : 0);
  int32_t blocks = 0;
  for (int i = 0; i < context->planeCount; ++i) {
    blocks += PlaneInSet(code, i, layout) ? 1 : 0;
  }
  return {commands + blocks, commands};
}

}  // namespace inkband
