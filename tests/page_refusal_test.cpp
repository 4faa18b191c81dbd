// Refused calls: a clear status, nothing changed, and the next valid call
// carries on as if the refused one never happened. Also every allocation of
// a whole job failing in turn.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

#include "allocation_sweep.h"
#include "context/context.h"
#include "context_snapshot.h"
#include "format/band_block.h"
#include "format/row_encoder.h"
#include "inkband_page.h"
#include "platform/heap.h"
#include "row_code_reference.h"
#include "stream/band_assembly.h"
#include "test_support.h"

namespace inkband {
namespace {

using test::Bytes;
using test::Driver;
using test::Line;
using test::Params;
using test::Piece;

constexpr Params kCmykMono = {.quality = 15, .media = 0, .resolution = 300, .lineWidth = 64};

using Snapshot = test::ContextSnapshot;

// Two jobs fed alike, but for the lines that one of them must refuse: their
// streams must end up equal.
struct JobPair {
  void Start(const Params &params) {
    ASSERT_EQ(job.Open(params), 0);
    ASSERT_EQ(job.Page(params), 0);
    ASSERT_EQ(reference.Open(params), 0);
    ASSERT_EQ(reference.Page(params), 0);
  }
  // A line both jobs take.
  void Accept(int number, int plane = 0, Piece bytes = Bytes({0x41}), int16_t width = 8) {
    Line a(number), b(number);
    a.Set(plane, bytes, width);
    b.Set(plane, bytes, width);
    ASSERT_EQ(job.Line(a.get()), 0);
    ASSERT_EQ(reference.Line(b.get()), 0);
  }
  // A line the job refuses with `status` and that changes nothing.
  void Refuse(Line &line, int16_t status) {
    Snapshot before(job.handle);
    std::vector<Piece> bytes = line.planes;
    OutputList *untouched = nullptr;
    EXPECT_EQ(OutputProduceTwo(&job.handle, line.get(), &untouched), status);
    EXPECT_EQ(untouched, nullptr);
    EXPECT_TRUE(Snapshot(job.handle) == before);
    EXPECT_EQ(line.planes, bytes);
  }
  void Finish() {
    ASSERT_EQ(job.Flush(), 0);
    ASSERT_EQ(reference.Flush(), 0);
    EXPECT_EQ(test::Hex(job.Pieces()), test::Hex(reference.Pieces()));
  }

  Driver job, reference;
};

class RefusalTest : public testing::Test, protected JobPair {};

TEST_F(RefusalTest, LineNumbersMustIncrease) {
  Start(kCmykMono);
  Accept(5);
  for (int number : {5, 4, 0, -1, -100000}) {
    Line line(number);
    line.Set(0, Bytes({0x41}), 8);
    Refuse(line, OUTPUT_BAD_ARGUMENT);
  }
  Accept(6);
  Accept(17);
  Line back(16);
  Refuse(back, OUTPUT_BAD_ARGUMENT);
  Finish();
}

TEST_F(RefusalTest, NegativePlaneFields) {
  // Three-level planes are packed in place: a refusal must not touch them.
  Start({.quality = 10, .media = 0, .resolution = 300, .lineWidth = 64});
  Accept(0, 0, Bytes({0x41}), 4);
  for (int field = 0; field < 3; ++field) {
    Line line(1);
    line.Set(0, Bytes({0x60, 0x24}), 8);
    line.Set(2, Bytes({0x41}), 8);
    RasterPlane &plane = line->planes[2];
    (field == 0 ? plane.width : field == 1 ? plane.first : plane.trailing) = -1;
    Refuse(line, OUTPUT_BAD_ARGUMENT);
  }
  Line nullData(1);
  nullData->planes[1].width = -5;  // no data: a blank plane, whatever its fields
  ASSERT_EQ(job.Line(nullData.get()), 0);
  Line same(1);
  ASSERT_EQ(reference.Line(same.get()), 0);
  Finish();
}

TEST_F(RefusalTest, EightPlaneLineWiderThanThePage) {
  Start({.quality = 0, .media = 51, .resolution = 300, .lineWidth = 16});
  Line wide(0);
  wide.Set(1, Piece(9, 0x22), 17);
  Refuse(wide, OUTPUT_BAD_ARGUMENT);
  Accept(0, 1, Piece(8, 0x22), 16);
  Finish();
}

TEST_F(RefusalTest, RowsThatMightOverflowTheBandBuffer) {
  // Ink set 3 at 4 bits per pixel on planes C and M, 16 lines a band.
  Params wide = {.quality = 5, .media = 0, .resolution = 600, .lineWidth = 32767};
  Start(wide);
  Piece noise(16384);
  std::mt19937 random(7);
  for (uint8_t &b : noise) b = static_cast<uint8_t>(random() | 1);
  for (int n = 0; n < 3; ++n) Accept(n, 0, noise, 32767);
  Line fourth(3);
  fourth.Set(0, noise, 32767);
  Refuse(fourth, OUTPUT_BAD_ARGUMENT);
  Accept(3, 0, Piece(100, 0x55), 200);  // a narrower line still fits
  Accept(16, 0, noise, 32767);          // and the next band starts afresh
  Finish();
}

// The widest line of a 4-bit plane on a 600-dpi page is 16,384 bytes. Three
// such rows, a fourth row of kFillingBytes and the blank rows still to come
// in the 16-line band fill a band data block exactly, when every row is as
// long as its bound.
constexpr int32_t kWidestBytes = 16384;
constexpr int32_t kFillingBytes = 12792;
static_assert(3 * RowBound(kWidestBytes) + RowBound(kFillingBytes) + 12 == kMaxBandLength);
static_assert(RowBound(kFillingBytes + 1) == RowBound(kFillingBytes) + 1);

// The band check counts the terminators of the rows still to come: a fourth
// row whose bound fills the block exactly is accepted wherever it lies in the
// band, a fourth row one byte longer is refused, and the flushed block is
// then exactly its buffer, never longer.
TEST(BandBoundTest, BlockExactlyFullIsAcceptedOneByteMoreIsRefused) {
  const Params wide = {.quality = 5, .media = 0, .resolution = 600, .lineWidth = 32767};
  const InkbandPageFormat format = test::FormatOf(wide);
  ASSERT_EQ(format.input[0].bits, 4);
  ASSERT_EQ(format.linesPerBand, 16);
  const Piece widest = reference::WorstRowLine(kWidestBytes);
  for (int fourth : {3, 9, 15}) {
    SCOPED_TRACE("fourth line " + std::to_string(fourth));
    JobPair pair;
    pair.Start(wide);
    for (int n = 0; n < 3; ++n) pair.Accept(n, 0, widest, 32767);
    ASSERT_EQ(BlockLength(pair.job.handle->planes[0].chain), 3 * RowBound(kWidestBytes));
    Line over(fourth);
    over.Set(0, reference::WorstRowLine(kFillingBytes + 1), 2 * (kFillingBytes + 1));
    pair.Refuse(over, OUTPUT_BAD_ARGUMENT);
    pair.Accept(fourth, 0, reference::WorstRowLine(kFillingBytes), 2 * kFillingBytes);
    pair.Finish();
    int fullBlocks = 0;
    for (const Piece &piece : pair.job.outputs.back()) fullBlocks += piece.size() == kBandChunkSize ? 1 : 0;
    EXPECT_EQ(fullBlocks, 1);
  }
}

// A line after a gap hands out the band before it, the band's plane list and
// the gap's band-skip commands in one list: a gap whose list needs exactly
// OUTPUT_MAX_ENTRIES entries is accepted, a gap one band longer, which needs
// one more skip command, is refused.
TEST(ListBoundTest, GapFillingTheListExactlyIsAcceptedOneEntryMoreIsRefused) {
  struct Case {
    const char *name;
    Params params;
    int32_t first;  // the page's first line, inked on plane 0
    int32_t fixed;  // entries besides the gap's skips
  };
  const Case cases[] = {
      {"K: plane list, one block",
       {.quality = 20, .resolution = 360, .lineWidth = 64, .singlePlane = 1},
       0,
       2},
      {"CMYK: pending skip, plane list, four blocks",
       {.quality = 15, .resolution = 360, .lineWidth = 64},
       10,
       6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    JobPair pair;
    pair.Start(c.params);
    pair.Accept(c.first);
    const int32_t fullGap = (OUTPUT_MAX_ENTRIES - c.fixed) * INKBAND_MAX_SKIP_COUNT;
    Line over(c.first + 1 + fullGap + 1);
    over.Set(0, Bytes({0x41}), 8);
    pair.Refuse(over, OUTPUT_BAD_ARGUMENT);
    pair.Accept(c.first + 1 + fullGap);
    EXPECT_EQ(pair.job.outputs.back().size(), size_t{OUTPUT_MAX_ENTRIES});
    pair.Finish();
  }
}

TEST(BandBoundTest, A3LineAt600DpiAlwaysFits) {
  Params a3 = {.quality = 5, .media = 0, .resolution = 600, .lineWidth = 7016};
  Driver job;
  ASSERT_EQ(job.Open(a3), 0);
  ASSERT_EQ(job.Page(a3), 0);
  std::mt19937 random(11);
  for (int n = 0; n < 48; ++n) {
    Line line(n);
    for (int plane = 0; plane < 2; ++plane) {
      Piece noise(3508);
      for (uint8_t &b : noise) b = static_cast<uint8_t>(random());
      line.Set(plane, noise, 7016);
    }
    ASSERT_EQ(job.Line(line.get()), 0) << n;
  }
  ASSERT_EQ(job.Flush(), 0);
}

TEST_F(RefusalTest, SkipsThatWouldOverflowTheOutputList) {
  Params oneLine = kCmykMono;
  oneLine.resolution = 360;
  Start(oneLine);
  Line tooFar(115 * 32767 + 1);  // the first line's pending skip
  tooFar.Set(0, Bytes({0x41}), 8);
  Refuse(tooFar, OUTPUT_BAD_ARGUMENT);
  Accept(10);
  Line gap(10 + 126 * 32767);  // a gap of 126 skip commands
  gap.Set(0, Bytes({0x41}), 8);
  Refuse(gap, OUTPUT_BAD_ARGUMENT);
  Accept(10 + 100 * 32767);  // 100 commands fit
  Finish();
}

// Blank bands are counted, to be announced with the next band that has ink:
// a blank first line at the last band whose count still fits a list lets a
// later line close it; one band further down, the count would pass that bound
// and the next line is refused.
TEST(ListBoundTest, BlankBandsUpToThePendingSkipBound) {
  const Params oneLine = {.quality = 20, .resolution = 360, .lineWidth = 64, .singlePlane = 1};
  for (int32_t blank : {kMaxPendingSkip - 1, kMaxPendingSkip}) {
    SCOPED_TRACE(blank);
    JobPair pair;
    pair.Start(oneLine);
    Line a(blank), b(blank);
    ASSERT_EQ(pair.job.Line(a.get()), OUTPUT_OK);
    ASSERT_EQ(pair.reference.Line(b.get()), OUTPUT_OK);
    if (blank < kMaxPendingSkip) {
      pair.Accept(blank + 1);
      // The skips, the plane list and the block.
      ASSERT_EQ(pair.job.Flush(), OUTPUT_OK);
      EXPECT_EQ(pair.job.outputs.back().size(),
                static_cast<size_t>(kMaxPendingSkip / INKBAND_MAX_SKIP_COUNT + 2));
      ASSERT_EQ(pair.reference.Flush(), OUTPUT_OK);
    } else {
      Line next(blank + 1);
      next.Set(0, Bytes({0x41}), 8);
      pair.Refuse(next, OUTPUT_BAD_ARGUMENT);
      pair.Finish();
    }
  }
}

// A two-page job, one call at a time, so that any call can be retried.
test::JobRun TwoPageJob() {
  auto driver = std::make_shared<Driver>();
  test::JobRun run;
  Params params = {.quality = 10, .media = 7, .resolution = 300, .lineWidth = 40};
  run.calls.push_back({"OutputOpen", [driver] { return driver->OpenContext(); }, true});
  run.calls.push_back({"OutputInitTwo", [driver, params] { return driver->SetUpJob(params); }});
  for (int page = 0; page < 2; ++page) {
    run.calls.push_back({"OutputInitPart", [driver, params] { return driver->Page(params); }});
    for (int n : {0, 3, 9, 30, 31, 70}) {
      run.calls.push_back({"line " + std::to_string(n), [driver, n, page] {
                             Line line(n);
                             for (int plane = 0; plane < 5; ++plane) {
                               if ((n + plane + page) % 3 != 0)
                                 line.Set(plane, Piece(10, static_cast<uint8_t>(0x15 * (plane + 1))), 40);
                             }
                             return driver->Line(line.get());
                           }});
    }
    run.calls.push_back({"page end", [driver] { return driver->Flush(); }});
  }
  run.pieces = [driver] { return driver->Pieces(); };
  return run;
}

TEST(AllocationFailureTest, WholeJobRetriesToTheSameStream) { test::SweepAllocations(TwoPageJob); }

}  // namespace
}  // namespace inkband
