// The form feed of the alternate call order. No public call sequence reaches
// a state that admits it, so its work and its completion run on a context
// turned by hand into an alternate-order page that holds a band; and every
// public OutputFormFeed is refused and changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context/call_state.h"
#include "context/context.h"
#include "context_snapshot.h"
#include "format/band_block.h"
#include "platform/heap.h"
#include "test_support.h"

namespace inkband {
namespace {

using test::ContextSnapshot;
using test::Driver;
using test::Line;
using test::Params;

// The alternate order's page state: a form feed moves it to 15, whose
// OutputComplete returns to kStateAltJob.
constexpr int16_t kStateAltPage = 11;
constexpr int16_t kStateAltFormFeedPending = 15;

// One plane (K), 8 lines a band, 64 pixels a line.
constexpr Params kPage = {.quality = 20, .media = 0, .resolution = 300, .lineWidth = 64, .singlePlane = 1};

const std::string kSetUpPair = "1B 28 49 01 00 01 1B 28 4A 01 00 08";
const std::string kPlaneListK = "1B 28 4C 01 00 4B";
// Band 0 padded to 8 rows: line 3 holds 0x41, the other rows are blank.
const std::string kBand0 = "1B 28 46 0A 00 80 80 80 00 41 80 80 80 80 80";

// A page of the normal order with line 3 in band 0, then switched to the
// alternate order's page state, with the alternate flag.
struct AlternatePage {
  Driver job;

  AlternatePage() {
    EXPECT_EQ(job.Open(kPage), OUTPUT_OK);
    EXPECT_EQ(job.Page(kPage), OUTPUT_OK);
    Line line(3);
    line.Set(0, test::Bytes({0x41}), 8);
    EXPECT_EQ(job.Line(line.get()), OUTPUT_OK);
    job.handle->callState->table = kTableAlternate;
    job.handle->callState->state = kStateAltPage;
    job.handle->altMode = 1;
  }
  OutputContext *context() { return job.handle; }
  int16_t FormFeed(int32_t lineCount) { return OutputFormFeed(&job.handle, &job.list, lineCount); }
};

// The bands before lineCount / linesPerBand are handed out, at most the one
// band the page holds, after a set-up pair; the completion drops what was
// handed out and keeps the rest, padded.
TEST(FormFeedTest, HandsOutTheBandsAboveTheLineCountAndCompletionDropsThem) {
  struct Case {
    int32_t lineCount;
    std::vector<std::string> pieces;
    int32_t bandAfter;    // band of plane 0 after the completion
    int32_t lengthAfter;  // its block length then
  };
  const Case cases[] = {
      {-8, {kSetUpPair}, 0, 10},
      {0, {kSetUpPair}, 0, 10},
      {7, {kSetUpPair}, 0, 10},
      {8, {kSetUpPair, kPlaneListK, kBand0}, 1, 0},
      {100000, {kSetUpPair, kPlaneListK, kBand0}, 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("line count " + std::to_string(c.lineCount));
    AlternatePage page;
    ASSERT_EQ(page.FormFeed(c.lineCount), OUTPUT_OK);
    EXPECT_EQ(test::Hex(test::CopyPieces(page.job.list)), c.pieces);
    EXPECT_EQ(page.context()->callState->state, kStateAltFormFeedPending);
    EXPECT_EQ(page.context()->planes[0].lastLine.band, 0) << "the band is handed out, not yet dropped";
    ASSERT_EQ(OutputComplete(&page.job.handle), OUTPUT_OK);
    EXPECT_EQ(page.context()->callState->state, kStateAltJob);
    EXPECT_EQ(page.context()->planes[0].lastLine.band, c.bandAfter);
    EXPECT_EQ(BlockLength(page.context()->planes[0].chain), c.lengthAfter);
  }
}

// The band and the skips pending before it must fit one list with the set-up
// pair: 123 skip commands, the plane list and the block fill it exactly; one
// more skip command is refused.
TEST(FormFeedTest, PendingSkipsFillingTheListExactly) {
  for (int32_t extra : {0, 1}) {
    SCOPED_TRACE(extra);
    AlternatePage page;
    page.context()->pendingSkip = (OUTPUT_MAX_ENTRIES - 3) * INKBAND_MAX_SKIP_COUNT + extra;
    const ContextSnapshot before(page.context());
    OutputList *const untouched = page.job.list;
    const int16_t status = page.FormFeed(8);
    if (extra == 0) {
      ASSERT_EQ(status, OUTPUT_OK);
      EXPECT_EQ(page.job.list->count, OUTPUT_MAX_ENTRIES);
      EXPECT_EQ(test::Hex(test::CopyPieces(page.job.list)).back(), kBand0);
    } else {
      EXPECT_EQ(status, OUTPUT_BAD_ARGUMENT);
      EXPECT_TRUE(ContextSnapshot(page.context()) == before);
      EXPECT_EQ(page.job.list, untouched);
    }
  }
}

// A refused form feed changes nothing, and the call made again once the
// cause is gone gives the stream of a call never refused.
TEST(FormFeedTest, RefusalsChangeNothing) {
  struct Case {
    const char *name;
    void (*spoil)(OutputContext *);
    void (*mend)(OutputContext *);
    int16_t status;
  };
  const Case cases[] = {
      {"normal-order page flag", [](OutputContext *c) { c->altMode = 0; },
       [](OutputContext *c) { c->altMode = 1; }, OUTPUT_BAD_ARGUMENT},
      {"alternate job state", [](OutputContext *c) { c->callState->state = kStateAltJob; },
       [](OutputContext *c) { c->callState->state = kStateAltPage; }, OUTPUT_OUT_OF_ORDER},
      {"a command chunk that cannot be had", [](OutputContext *) { FailAllocationAfter(1); },
       [](OutputContext *) { FailAllocationAfter(0); }, OUTPUT_NO_MEMORY},
  };
  AlternatePage reference;
  ASSERT_EQ(reference.FormFeed(8), OUTPUT_OK);
  const std::vector<test::Piece> expected = test::CopyPieces(reference.job.list);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    AlternatePage page;
    c.spoil(page.context());
    const ContextSnapshot before(page.context());
    const int64_t live = LiveBlocks();
    OutputList *const untouched = page.job.list;
    EXPECT_EQ(page.FormFeed(8), c.status);
    EXPECT_TRUE(ContextSnapshot(page.context()) == before);
    EXPECT_EQ(LiveBlocks(), live);
    EXPECT_EQ(page.job.list, untouched);
    c.mend(page.context());
    ASSERT_EQ(page.FormFeed(8), OUTPUT_OK);
    EXPECT_EQ(test::CopyPieces(page.job.list), expected);
  }
}

// Through the public calls every state refuses a form feed: the normal order
// with OUTPUT_NOT_ALLOWED, the alternate one with OUTPUT_OUT_OF_ORDER, and
// the refusal changes nothing.
TEST(FormFeedTest, EveryReachableStateRefusesAndChangesNothing) {
  using Step = int16_t (*)(Driver &, const Params &);
  struct Case {
    const char *name;
    Params params;
    std::vector<Step> steps;
    int16_t status;
  };
  const Step open = [](Driver &d, const Params &) {
    return OutputOpen(&d.handle) == OUTPUT_OPENED ? int16_t{OUTPUT_OK} : int16_t{OUTPUT_OPEN_FAILED};
  };
  const Step job = [](Driver &d, const Params &p) { return d.Open(p); };
  const Step page = [](Driver &d, const Params &p) { return d.Page(p); };
  const Step line = [](Driver &d, const Params &) {
    Line l(0);
    l.Set(0, test::Bytes({0x41}), 8);
    return OutputProduceTwo(&d.handle, l.get(), &d.list);
  };
  const Step flush = [](Driver &d, const Params &) { return OutputFlush(&d.handle, &d.list); };
  const Step complete = [](Driver &d, const Params &) { return OutputComplete(&d.handle); };
  Params alternate = kPage;
  alternate.altMode = 1;
  const Case cases[] = {
      {"opened", kPage, {open}, OUTPUT_NOT_ALLOWED},
      {"job", kPage, {job}, OUTPUT_NOT_ALLOWED},
      {"page", kPage, {job, page}, OUTPUT_NOT_ALLOWED},
      {"line pending", kPage, {job, page, line}, OUTPUT_NOT_ALLOWED},
      {"page end pending", kPage, {job, page, flush}, OUTPUT_NOT_ALLOWED},
      {"next page's job", kPage, {job, page, flush, complete}, OUTPUT_NOT_ALLOWED},
      {"alternate job", alternate, {job}, OUTPUT_OUT_OF_ORDER},
      {"alternate page set up", alternate, {job, page}, OUTPUT_OUT_OF_ORDER},
      {"alternate page end pending", alternate, {job, page, flush}, OUTPUT_OUT_OF_ORDER},
      {"alternate done", alternate, {job, page, flush, complete}, OUTPUT_OUT_OF_ORDER},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Driver driver;
    for (Step step : c.steps) ASSERT_EQ(step(driver, c.params), OUTPUT_OK);
    const ContextSnapshot before(driver.handle);
    const int64_t live = LiveBlocks();
    OutputList *untouched = nullptr;
    for (int32_t lineCount : {0, 8, -1}) {
      EXPECT_EQ(OutputFormFeed(&driver.handle, &untouched, lineCount), c.status);
    }
    EXPECT_EQ(untouched, nullptr);
    EXPECT_EQ(LiveBlocks(), live);
    EXPECT_TRUE(ContextSnapshot(driver.handle) == before);
  }
}

}  // namespace
}  // namespace inkband
