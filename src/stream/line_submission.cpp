// OutputProduceTwo: checks a line, prepares its planes, places it in a band
// and hands out whatever that completes.
#include "stream/line_submission.h"

#include "context/buffer_chain.h"
#include "context/call_state.h"
#include "context/line_position.h"
#include "context/output_list.h"
#include "format/band_block.h"
#include "format/command_layouts.h"
#include "format/ink_selection.h"
#include "format/row_encoder.h"
#include "format/split_table.h"
#include "lines/eight_plane_split.h"
#include "lines/standard_planes.h"
#include "stream/band_assembly.h"
#include "stream/command_writer.h"
#include "stream/output_call.h"

namespace inkband {
namespace {

// How the line relates to the band being filled.
enum Decision : int16_t {
  kSameBand = kActionSameBand,
  kFirstLine = kActionFirstLine,
  kNewBand = kActionNewBand,
};

struct Plan {
  Decision decision;
  int32_t entries;   // output entries the call appends
  int32_t commands;  // command chunks it writes
};

// Bytes from the start of an output plane's line through its last pixel that
// may hold ink, before any packing (packing only shrinks a line); 0 when the
// plane holds nothing.
int32_t PlaneLineBytes(const OutputContext *context, const RasterLine *line, int plane) {
  bool eightPlane = context->inkSet == kInkSetEightPlane;
  const RasterPlane &input = line->planes[eightPlane ? kSplitTable[plane].inputPlane : plane];
  int32_t end = static_cast<int32_t>(input.width) - input.trailing;
  if (input.data == nullptr || input.first == input.width || end <= 0) {
    return 0;
  }
  // The eight-plane set's output depths are the split table's.
  int16_t shift = eightPlane ? kSplitTable[plane].outShift : context->planes[plane].shift;
  return ((end - 1) >> shift) + 1;
}

// The plane fields the preparation relies on.
bool PlanesAreValid(const OutputContext *context, const RasterLine *line) {
  for (int i = 0; i < context->inputPlaneCount; ++i) {
    const RasterPlane &plane = line->planes[i];
    if (plane.data == nullptr) {
      continue;
    }
    if (plane.width < 0 || plane.first < 0 || plane.trailing < 0) {
      return false;
    }
    // The split writes whole output lines into buffers sized for lineWidth.
    if (context->inkSet == kInkSetEightPlane && plane.width > context->lineWidth) {
      return false;
    }
  }
  return true;
}

// Every plane's block receiving this line must still hold it, with room for
// a blank row in every row after it. The rows before it are present or are
// padded with blank rows.
bool RowsFit(const OutputContext *context, const RasterLine *line, Decision decision, int32_t row) {
  for (int i = 0; i < context->planeCount; ++i) {
    const PlaneSlot &slot = context->planes[i];
    int32_t length = 0;
    int32_t lastRow = -1;
    if (decision == kSameBand) {
      length = BlockLength(slot.chain);
      lastRow = slot.lastLine.row;
    }
    int64_t needed = length + (row - lastRow - 1) + RowBound(PlaneLineBytes(context, line, i)) +
                     (context->linesPerBand - 1 - row);
    if (needed > kMaxBandLength) {
      return false;
    }
  }
  return true;
}

// Checks the line against the page and works out what the call will append.
// Changes nothing.
int16_t PlanLine(const OutputContext *context, const RasterLine *line, Plan *plan) {
  if (line->lineNumber < 0 || line->lineNumber <= context->lastLineNumber) {
    return OUTPUT_BAD_ARGUMENT;
  }
  if (!PlanesAreValid(context, line)) {
    return OUTPUT_BAD_ARGUMENT;
  }
  int32_t setUp = context->headerSent != kHeaderSent ? 1 : 0;
  *plan = {kSameBand, setUp, setUp};
  if (context->planeCount == 0) {
    return OUTPUT_OK;  // a page without planes only announces itself
  }
  LineState position = kInitialLine;
  SetLinePosition(&position, line->lineNumber, context->linesPerBand);
  const int32_t band = position.band;
  const int32_t row = position.row;
  const LineState &current = context->planes[0].lastLine;
  if (band == current.band) {
    plan->decision = kSameBand;
  } else if (current.row == -1) {
    plan->decision = kFirstLine;
    // Bands above the first line are announced with the first band that
    // has ink, in one output list.
    if (band > kMaxPendingSkip) {
      return OUTPUT_BAD_ARGUMENT;
    }
  } else {
    plan->decision = kNewBand;
    EmissionCost bandCost = BandEmissionCost(context);
    if (bandCost.entries == 0 && context->pendingSkip + 1 > kMaxPendingSkip) {
      return OUTPUT_BAD_ARGUMENT;
    }
    int32_t gap = SkipCommands(band - current.band - 1);
    plan->entries += bandCost.entries + gap;
    plan->commands += bandCost.commands + gap;
  }
  if (plan->entries > OUTPUT_MAX_ENTRIES || !RowsFit(context, line, plan->decision, row)) {
    return OUTPUT_BAD_ARGUMENT;
  }
  return OUTPUT_OK;
}

}  // namespace

int16_t SubmitLine(OutputContext *context, RasterLine *line, OutputList **list) {
  int16_t status = BeginOutputCall(context, kCallProduce);
  Plan plan = {};
  if (status == OUTPUT_OK) {
    status = PlanLine(context, line, &plan);
  }
  status = ReserveOutputCall(context, status, plan.commands);
  if (status != OUTPUT_OK) {
    return status;
  }

  if (context->headerSent != kHeaderSent) {
    WriteSetUpPair(context);
    context->headerSent = kHeaderSent;
  }
  for (int i = 0; i < context->planeCount; ++i) {
    context->extent[i].data = context->lineBuffer[i];
    ResetChain(&context->planes[i].chain);
  }
  if (context->planeCount > 0) {
    if (context->inkSet == kInkSetEightPlane) {
      SplitEightPlanes(context, line);
    } else {
      PrepareStandardPlanes(context, line);
    }
  }
  context->lastAction = static_cast<LastAction>(plan.decision);
  switch (plan.decision) {
    case kSameBand: AppendLine(context); break;
    case kFirstLine:
      context->pendingSkip = context->planes[0].newLine.band;
      for (int i = 0; i < context->planeCount; ++i) {
        context->planes[i].lastLine = context->planes[i].newLine;
        context->planes[i].lastLine.row = -1;
      }
      AppendLine(context);
      break;
    case kNewBand: StartBand(context); break;
  }
  context->lastLineNumber = line->lineNumber;
  FinishOutputCall(context, list, kCallProduce);
  return OUTPUT_OK;
}

}  // namespace inkband
