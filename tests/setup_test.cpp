// Job and page set-up: the choices, the page buffers, and what a failed
// allocation leaves behind.
#include <gtest/gtest.h>

#include <memory>

#include "allocation_sweep.h"
#include "context/context.h"
#include "platform/heap.h"
#include "setup/page_setup.h"
#include "test_support.h"

namespace inkband {
namespace {

using test::MakeParams;
using test::Params;

struct Job {
  OutputContext *handle = nullptr;
  ~Job() { OutputClose(&handle); }
};

OutputContext *OpenPage(Job *job, const Params &jobParams, const Params &pageParams) {
  PrintParams params = MakeParams(jobParams);
  PrintParams page = MakeParams(pageParams);
  EXPECT_EQ(OutputOpen(&job->handle), OUTPUT_OPENED);
  EXPECT_EQ(OutputInitTwo(&job->handle, &params, sizeof params), 0);
  EXPECT_EQ(OutputInitPart(&job->handle, &page), 0);
  return job->handle;
}

// The size of a plane's line buffer as the page set-up allocates it.
int32_t BufferSize(const OutputContext *context, int plane) {
  int16_t shift = context->inkSet == 7 ? context->planes[plane].outShift : context->planes[plane].shift;
  return LineBufferSize(context->lineWidth, shift);
}

TEST(SetupTest, LinesPerBandFromResolutionAndFlag) {
  struct Case {
    int16_t resolution, altMode, linesPerBand;
  } cases[] = {{300, 0, 8}, {600, 0, 16}, {360, 0, 1}, {0, 0, 1}, {600, 1, 8}, {360, 1, 8}};
  for (const Case &c : cases) {
    Job job;
    OutputContext *context = OpenPage(&job, {}, {.resolution = c.resolution, .altMode = c.altMode});
    EXPECT_EQ(context->linesPerBand, c.linesPerBand) << c.resolution << " " << c.altMode;
    EXPECT_EQ(context->callState->state, 3);
  }
}

TEST(SetupTest, PlaneBuffersStartAsEmptyBandBlocks) {
  Job job;
  OutputContext *context = OpenPage(&job, {.quality = 10, .media = 7, .lineWidth = 1000}, {});
  EXPECT_EQ(context->inkSet, 5);
  EXPECT_EQ(context->planeCount, 5);
  EXPECT_EQ(context->ringSize, 1);
  const int16_t shifts[5] = {2, 2, 3, 3, 2};
  const int16_t ternary[5] = {1, 1, 0, 0, 1};
  const int32_t sizes[5] = {251, 251, 126, 126, 251};
  for (int i = 0; i < 5; ++i) {
    const PlaneSlot &plane = context->planes[i];
    EXPECT_EQ(plane.shift, shifts[i]);
    EXPECT_EQ(plane.ternaryPack != 0, ternary[i] != 0);
    EXPECT_EQ(BufferSize(context, i), sizes[i]);
    EXPECT_NE(context->lineBuffer[i], nullptr);
    for (const BufferChunk *chunk : {&plane.chain, static_cast<const BufferChunk *>(&context->spare[i])}) {
      ASSERT_NE(chunk->base, nullptr);
      EXPECT_EQ(chunk->capacity, 62464);
      EXPECT_EQ(chunk->kept, 5);
      EXPECT_EQ(chunk->cursor, chunk->base + 5);
      EXPECT_EQ(test::Hex(test::Piece(chunk->base, chunk->base + 5)), "1B 28 46 00 00");
    }
    EXPECT_EQ(plane.lastLine.row, -1);
    EXPECT_EQ(plane.lastLine.blank, 1);
    EXPECT_EQ(plane.newLine.row, -1);
  }
  EXPECT_EQ(context->lineBuffer[5], nullptr);
}

TEST(SetupTest, EightPlaneSetSplitsFourInputs) {
  Job job;
  OutputContext *context = OpenPage(&job, {.quality = 0, .media = 51, .lineWidth = 1000}, {});
  EXPECT_EQ(context->inkSet, 7);
  EXPECT_EQ(context->planeCount, 8);
  EXPECT_EQ(context->inputPlaneCount, 4);
  const int32_t sizes[8] = {501, 501, 251, 251, 501, 501, 251, 251};
  for (int i = 0; i < 8; ++i) {
    if (i < 4) {
      EXPECT_EQ(context->planes[i].shift, 1);
    }
    EXPECT_EQ(BufferSize(context, i), sizes[i]) << i;
  }
}

// The bytes of a line at the plane's depth, and one more that the
// preparation may write: at each depth the widths on both sides of a byte
// boundary.
TEST(SetupTest, LineBufferSizes) {
  struct Case {
    int16_t width;
    int16_t shift;
    int32_t size;
  } cases[] = {{1000, 3, 126}, {1001, 3, 127}, {1008, 3, 127},    {1009, 3, 128},
               {1000, 2, 251}, {1001, 2, 252}, {1004, 2, 252},    {1005, 2, 253},
               {1000, 1, 501}, {1001, 1, 502}, {1002, 1, 502},    {0, 1, 1},
               {0, 3, 1},      {1, 3, 2},      {32767, 1, 16385}, {32767, 3, 4097}};
  for (const Case &c : cases) {
    EXPECT_EQ(LineBufferSize(c.width, c.shift), c.size) << c.width << " pixels, shift " << c.shift;
  }
}

TEST(SetupTest, PageRequestsWithoutInkSetGiveAnEmptyPage) {
  Job job;
  // The job names a set only through its single-plane request; the page
  // drops the request, and the table has no set for an unlisted quality.
  int64_t before = LiveBlocks();
  OutputContext *context = OpenPage(&job, {.quality = 20, .singlePlane = 1}, {.quality = 20});
  EXPECT_EQ(context->inkSet, 0);
  EXPECT_EQ(context->planeCount, 0);
  EXPECT_EQ(context->callState->state, 3);
  EXPECT_EQ(LiveBlocks(), before + 5);  // the context's own five blocks
}

TEST(SetupTest, AlternateFlagOnAPageOfTheNormalOrderStillSetsUpPages) {
  Job job;
  OutputContext *context = OpenPage(&job, {}, {.altMode = 1});
  EXPECT_EQ(context->callState->state, 3);
  EXPECT_EQ(context->altMode, 1);
  EXPECT_NE(context->lineBuffer[0], nullptr);
}

// Every allocation of open, job and page set-up failing in turn: the call
// reports it, leaves nothing behind, a failed page set-up leaves the job's
// state and no line buffer, and the retry succeeds.
test::JobRun EightPlanePageSetUp() {
  auto driver = std::make_shared<test::Driver>();
  auto jobBlocks = std::make_shared<int64_t>(0);  // live once the job is set up
  const Params params = {.quality = 0, .media = 51, .lineWidth = 2000};
  test::JobRun run;
  run.calls.push_back({"OutputOpen", [driver] { return driver->OpenContext(); }, true});
  run.calls.push_back({"OutputInitTwo", [driver, jobBlocks, params] {
                         const int16_t status = driver->SetUpJob(params);
                         *jobBlocks = LiveBlocks();
                         return status;
                       }});
  run.calls.push_back({"OutputInitPart", [driver, params] { return driver->Page(params); }, false,
                       [driver] {
                         EXPECT_EQ(driver->handle->callState->state, 2);
                         EXPECT_EQ(driver->handle->lineBuffer[0], nullptr);
                       }});
  run.finished = [driver, jobBlocks] {
    EXPECT_EQ(driver->handle->callState->state, 3);
    EXPECT_EQ(LiveBlocks(), *jobBlocks + 24);  // 8 planes x line, band and spare buffers
  };
  run.pieces = [] { return std::vector<test::Piece>{}; };
  return run;
}

TEST(SetupTest, AllocationFailureSweep) { test::SweepAllocations(EightPlanePageSetUp); }

}  // namespace
}  // namespace inkband
