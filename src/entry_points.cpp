// The ten exported entry points: context creation and destruction, and the
// pointer checks in front of every call's work.
#include "context/buffer_chain.h"
#include "context/call_state.h"
#include "context/context.h"
#include "inkband.h"
#include "platform/heap.h"
#include "setup/job_setup.h"
#include "setup/page_setup.h"
#include "stream/line_submission.h"
#include "stream/output_completion.h"
#include "stream/page_end.h"

using namespace inkband;

namespace {

// The context behind a handle address, or null for either pointer null.
OutputContext *ContextOf(OutputContext **handle) { return handle == nullptr ? nullptr : *handle; }

// Releases a context and every block it holds; safe on a partly built one.
void DestroyContext(OutputContext *context) {
  // The call state and page buffers go first, then the extra command chunks before the first
  // command buffer, then entries and list; the context goes last because every earlier step reads
  // its fields.
  ReleaseBlock(&context->callState);
  ReleasePageBuffers(context);
  ReleaseCommandExtras(context);
  ReleaseBlock(&context->commands.base);
  context->commands.start = nullptr;
  context->commands.cursor = nullptr;
  ReleaseBlock(&context->entries);
  ReleaseBlock(&context->list);
  ReleaseBlock(&context);
}

// Defaults to one T; the entry array passes a count times the entry size.
template <typename T>
T *Allocate(size_t bytes = sizeof(T)) {
  return static_cast<T *>(AllocateBlock(bytes));
}

}  // namespace

extern "C" {

INKBAND_API int16_t OutputOpen(OutputContext **handle) {
  if (handle == nullptr) {
    return OUTPUT_OPEN_FAILED;
  }
  *handle = nullptr;
  // Each allocation is tried only when the one before it succeeded (list, entries, command buffer,
  // call state), so the single null test on callState covers every failure, and DestroyContext
  // frees whatever exists.
  auto *context = Allocate<OutputContext>();
  if (context == nullptr) {
    return OUTPUT_OPEN_FAILED;
  }
  context->list = Allocate<OutputList>();
  context->listWork = context->list;
  context->entries =
      context->list ? Allocate<OutputEntry>(sizeof(OutputEntry) * OUTPUT_MAX_ENTRIES) : nullptr;
  context->commands.base = context->entries ? Allocate<uint8_t>(kCommandChunkSize) : nullptr;
  context->commands.start = context->commands.base;
  context->commands.cursor = context->commands.base;
  context->commands.capacity = kCommandChunkSize;
  context->callState = context->commands.base ? Allocate<CallState>() : nullptr;
  if (context->callState == nullptr) {
    DestroyContext(context);
    return OUTPUT_OPEN_FAILED;
  }
  // State 1 of the normal table admits only code 1, OutputInitTwo, which moves it to state 2.
  context->callState->state = kStateOpen;
  context->callState->table = kTableNormal;
  context->lastLineNumber = -1;
  *handle = context;
  return OUTPUT_OPENED;
}

INKBAND_API void OutputClose(OutputContext **handle) {
  OutputContext *context = ContextOf(handle);
  // A null handle, or one already cleared by an earlier close, returns without work because the
  // handle is set to null after destruction.
  if (context == nullptr) {
    return;
  }
  DestroyContext(context);
  *handle = nullptr;
}

// Takes no handle and does no work; it always answers OUTPUT_BAD_ARGUMENT.
INKBAND_API int16_t OutputInit(void) { return OUTPUT_BAD_ARGUMENT; }

INKBAND_API int16_t OutputInitTwo(OutputContext **handle, const PrintParams *params, int16_t size) {
  OutputContext *context = ContextOf(handle);
  // Null pointers are refused before SetUpJob runs, so the call state is left as it was.
  if (context == nullptr || params == nullptr) {
    return OUTPUT_BAD_ARGUMENT;
  }
  return SetUpJob(context, params, size);
}

INKBAND_API int16_t OutputInitPart(OutputContext **handle, const PrintParams *params) {
  OutputContext *context = ContextOf(handle);
  if (context == nullptr || params == nullptr) {
    return OUTPUT_BAD_ARGUMENT;
  }
  return SetUpPage(context, params);
}

INKBAND_API int16_t OutputProduce(OutputContext **handle) {
  OutputContext *context = ContextOf(handle);
  if (context == nullptr) {
    return OUTPUT_BAD_ARGUMENT;
  }
  // The state is checked first without being moved: a negative status, such as a refusal in state
  // 2 before a page is set up, returns with nothing changed. In the normal table only state 3
  // admits code 4.
  int16_t status = CheckCallState(context->callState, kCallProduce);
  if (status < 0) {
    return status;
  }
  // The OutputComplete that follows has nothing to finish.
  context->lastAction = kActionNone;
  // The check has just admitted the call, so this advance cannot refuse, and its status is not
  // read.
  AdvanceCallState(context->callState, kCallProduce);
  return OUTPUT_OK;
}

INKBAND_API int16_t OutputProduceTwo(OutputContext **handle, RasterLine *line, OutputList **list) {
  OutputContext *context = ContextOf(handle);
  if (context == nullptr || line == nullptr || list == nullptr) {
    return OUTPUT_BAD_ARGUMENT;
  }
  return SubmitLine(context, line, list);
}

INKBAND_API int16_t OutputComplete(OutputContext **handle) {
  OutputContext *context = ContextOf(handle);
  if (context == nullptr) {
    return OUTPUT_BAD_ARGUMENT;
  }
  return CompleteOutput(context);
}

// The normal table admits code 6 from states 3 and 6, moving to 7.
INKBAND_API int16_t OutputFlush(OutputContext **handle, OutputList **list) {
  OutputContext *context = ContextOf(handle);
  if (context == nullptr || list == nullptr) {
    return OUTPUT_BAD_ARGUMENT;
  }
  return FlushPage(context, list);
}

// Of the two tables only the alternate one admits code 8, from states 11 and 14; in the normal
// table the run for code 8 is a lone end row with OUTPUT_NOT_ALLOWED.
INKBAND_API int16_t OutputFormFeed(OutputContext **handle, OutputList **list, int32_t lineCount) {
  OutputContext *context = ContextOf(handle);
  if (context == nullptr || list == nullptr) {
    return OUTPUT_BAD_ARGUMENT;
  }
  return FeedForm(context, list, lineCount);
}

}  // extern "C"
