// Page set-up: ink set, plane depths and the page's buffers.
#include "setup/page_setup.h"

#include "context/buffer_chain.h"
#include "context/call_state.h"
#include "format/band_block.h"
#include "format/ink_selection.h"
#include "format/split_table.h"
#include "platform/heap.h"

namespace inkband {
namespace {

// The blocks a page owns, gathered before any of them is handed to the
// context.
struct PageBlocks {
  uint8_t *lineBuffer[kMaxPagePlanes];
  uint8_t *band[kMaxPagePlanes];
  uint8_t *spare[kMaxPagePlanes];
};

void ReleasePageBlocks(PageBlocks *blocks) {
  for (int i = 0; i < kMaxPagePlanes; ++i) {
    ReleaseBlock(&blocks->lineBuffer[i]);
    ReleaseBlock(&blocks->band[i]);
    ReleaseBlock(&blocks->spare[i]);
  }
}

int16_t ShiftOfDepth(int16_t bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1: return 3;
    case 2: return 2;
    case 4: return 1;
    default: return -1;
  }
}

// The depths of a page's planes, as the selection gives them.
struct PlaneDepths {
  int16_t shift[kMaxPagePlanes];       // per input plane: 3, 2, 1 for 1, 2, 4 bits; 0 past the set
  int16_t threeLevel[kMaxPagePlanes];  // per input plane: non-zero for a three-level plane
  int16_t outShift[kMaxPagePlanes];    // per output plane: the depth its line buffer is sized for
};

// Every input plane's depth and every output plane's; false when a plane of
// the set has no depth the row code can take (1, 2 or 4 bits).
bool ChoosePlaneDepths(const SelectionRequest &request, int16_t inkSet, PlaneDepths *depths) {
  const InkSetLayout &layout = kInkSetLayouts[inkSet];
  for (int i = 0; i < layout.inputPlanes; ++i) {
    auto plane = static_cast<int16_t>(i);
    depths->threeLevel[i] = PlaneTernaryPack(request, plane);
    depths->shift[i] = ShiftOfDepth(PlaneDepth(request, plane));
    if (depths->shift[i] < 0) {
      return false;
    }
  }
  // The eight-plane set's output depths are the split table's; every other
  // set sends its input planes as they are.
  for (int i = 0; i < layout.outputPlanes; ++i) {
    depths->outShift[i] = inkSet == kInkSetEightPlane ? kSplitTable[i].outShift : depths->shift[i];
  }
  return true;
}

// Every output plane's line buffer, band buffer and spare; false (nothing
// kept) when an allocation fails.
bool AllocatePageBlocks(int16_t lineWidth, int16_t inkSet, const PlaneDepths &depths, PageBlocks *blocks) {
  for (int i = 0; i < kInkSetLayouts[inkSet].outputPlanes; ++i) {
    blocks->lineBuffer[i] = static_cast<uint8_t *>(
        AllocateBlock(static_cast<size_t>(LineBufferSize(lineWidth, depths.outShift[i]))));
    blocks->band[i] = blocks->lineBuffer[i] ? static_cast<uint8_t *>(AllocateBlock(kBandChunkSize)) : nullptr;
    blocks->spare[i] = blocks->band[i] ? static_cast<uint8_t *>(AllocateBlock(kBandChunkSize)) : nullptr;
    if (blocks->spare[i] == nullptr) {
      ReleasePageBlocks(blocks);
      return false;
    }
  }
  return true;
}

// Hands the page's blocks to the context, in place of the last page's, and
// gives every plane slot its depths and fresh line records.
void InstallPagePlanes(OutputContext *context, int16_t inkSet, const PlaneDepths &depths,
                       const PageBlocks &blocks) {
  const InkSetLayout &layout = kInkSetLayouts[inkSet];
  ReleasePageBuffers(context);
  context->inkSet = inkSet;
  context->planeCount = layout.outputPlanes;
  context->inputPlaneCount = layout.inputPlanes;
  context->ringSize = kPageRing;
  for (int i = 0; i < kMaxPagePlanes; ++i) {
    PlaneSlot &plane = context->planes[i];
    plane.shift = depths.shift[i];
    plane.ternaryPack = depths.threeLevel[i];
    plane.outShift = inkSet == kInkSetEightPlane ? depths.outShift[i] : 0;
    plane.lastLine = kInitialLine;
    plane.newLine = kInitialLine;
    if (i < layout.outputPlanes) {
      context->lineBuffer[i] = blocks.lineBuffer[i];
      StartBandBlock(&plane.chain, blocks.band[i]);
      StartBandBlock(&context->spare[i], blocks.spare[i]);
    }
  }
}

// The page's stream starts afresh: band height, nothing sent, no band
// pending, no line yet.
void StartPageStream(OutputContext *context, const PrintParams &params) {
  context->linesPerBand = LinesPerBand(params);
  context->lastAction = kActionNone;
  context->headerSent = kHeaderNotSent;
  context->lastPlaneSet = 0;
  context->altMode = params.altMode == kAltModeOn ? kAltModeOn : 0;
  context->pendingSkip = 0;
  context->lastLineNumber = -1;
}

// A page of the alternate order: ink set and plane counts only. It sets up no
// buffers, and the call state stays where it is.
void SetUpAlternatePage(OutputContext *context, int16_t inkSet) {
  const InkSetLayout &layout = kInkSetLayouts[inkSet];
  context->inkSet = inkSet;
  context->planeCount = layout.outputPlanes;
  context->inputPlaneCount = layout.inputPlanes;
  if (context->ringSize == kPageRing) {
    for (int i = 0; i < layout.outputPlanes; ++i) {
      context->planes[i].lastLine = kInitialLine;
      context->planes[i].newLine = kInitialLine;
    }
  }
  context->pendingSkip = 0;
}

}  // namespace

int32_t LineBufferSize(int16_t lineWidth, int16_t shift) {
  int32_t bits = static_cast<int32_t>(lineWidth) * (8 >> shift);
  return (bits + 7) / 8 + 1;
}

void ReleasePageBuffers(OutputContext *context) {
  for (int i = 0; i < kMaxPlanes; ++i) {
    FreeChain(&context->planes[i].chain);
    ReleaseBlock(&context->spare[i].base);
    context->spare[i] = BufferChunk{};
    ReleaseBlock(&context->lineBuffer[i]);
  }
}

int16_t SetUpPage(OutputContext *context, const PrintParams *params) {
  int16_t status = CheckCallState(context->callState, kCallInitPart);
  if (status < 0) {
    return status;
  }
  const SelectionRequest request = MakeSelectionRequest(context->qualityCode, context->mediaCode, *params);
  const int16_t inkSet = SelectInkSet(request);
  if (context->callState->table == kTableAlternate) {
    SetUpAlternatePage(context, inkSet);
    return OUTPUT_OK;
  }
  PlaneDepths depths = {};
  if (!ChoosePlaneDepths(request, inkSet, &depths)) {
    return OUTPUT_BAD_ARGUMENT;
  }
  PageBlocks blocks = {};
  if (!AllocatePageBlocks(context->lineWidth, inkSet, depths, &blocks)) {
    return OUTPUT_NO_MEMORY;
  }
  // Everything is in hand: from here on nothing fails.
  InstallPagePlanes(context, inkSet, depths, blocks);
  StartPageStream(context, *params);
  AdvanceCallState(context->callState, kCallInitPart);
  return OUTPUT_OK;
}

}  // namespace inkband
