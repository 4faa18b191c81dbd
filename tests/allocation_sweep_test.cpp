// Every allocation of a representative set of jobs failing in turn: jobs of
// every ink set, several pages each, lines with and without ink, skipped
// bands, OutputProduce between lines, a page without planes and the
// alternate order's page end. For every N up to the allocation count of the
// whole set, allocation N fails; the call it belongs to must return its
// failure status and change nothing the caller can see, the driver retries
// that call, and the final stream must equal the one of the run without
// failures, piece by piece. No block may be live after OutputClose.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "test_support.h"

namespace inkband {
namespace {

using test::CopyPieces;
using test::MakeParams;
using test::Params;
using test::Piece;

// One public call of a job, made again after a failure.
struct Call {
  std::string name;
  std::function<int16_t()> run;

  int16_t Success() const { return name == "OutputOpen" ? int16_t{OUTPUT_OPENED} : int16_t{OUTPUT_OK}; }
  int16_t Failure() const {
    return name == "OutputOpen" ? int16_t{OUTPUT_OPEN_FAILED} : int16_t{OUTPUT_NO_MEMORY};
  }
};

// A driver that makes the calls one at a time and keeps every piece that the
// successful output calls hand back.
struct Session {
  OutputContext *handle = nullptr;
  OutputList *list = nullptr;
  std::vector<Piece> pieces;

  Session() = default;
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;
  ~Session() { OutputClose(&handle); }

  int16_t Keep(int16_t status) {
    if (status == OUTPUT_OK) {
      for (Piece &piece : CopyPieces(list)) pieces.push_back(std::move(piece));
    }
    return status;
  }
};

// Plane bytes of a line: a pattern that differs from line to line and plane
// to plane, with runs and single bytes, or nothing when `inked` is false.
Piece PlaneBytes(int line, int plane, size_t size, bool inked) {
  Piece bytes(size, 0);
  if (!inked) return bytes;
  for (size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<uint8_t>(
        (i / 3 + static_cast<size_t>(line * 7 + plane * 13)) % 5 == 0 ? 0 : line + plane + i);
  }
  return bytes;
}

// What a page of the set looks like.
struct PageSpec {
  Params params;
  int planes;                  // input planes of the page's ink set
  int bytesPerLine;            // bytes that cover lineWidth at the page's widest depth
  std::vector<int> lines;      // line numbers, increasing
  std::vector<int> produceAt;  // OutputProduce (and its OutputComplete) before these lines
};

// The calls of one page: set-up, its lines, a state step between some of
// them, and the page end.
void AddPage(Session *s, const PageSpec &page, std::vector<Call> *calls) {
  calls->push_back({"OutputInitPart", [s, page] {
                      PrintParams params = MakeParams(page.params);
                      return OutputInitPart(&s->handle, &params);
                    }});
  for (size_t n = 0; n < page.lines.size(); ++n) {
    const int number = page.lines[n];
    for (int at : page.produceAt) {
      if (at != number) continue;
      calls->push_back({"OutputProduce", [s] { return OutputProduce(&s->handle); }});
      calls->push_back({"OutputComplete", [s] { return OutputComplete(&s->handle); }});
    }
    calls->push_back({"OutputProduceTwo line " + std::to_string(number), [s, page, number] {
                        // Fresh bytes for every attempt: a successful call may
                        // rewrite them in place.
                        RasterLine line{};
                        line.lineNumber = number;
                        std::vector<Piece> planes;
                        planes.reserve(static_cast<size_t>(page.planes));
                        for (int p = 0; p < page.planes; ++p) {
                          // Every third plane of a line is left out, every
                          // fifth is handed over without ink.
                          const int pick = (number + 2 * p) % 15;
                          planes.push_back(
                              PlaneBytes(number, p, static_cast<size_t>(page.bytesPerLine), pick % 5 != 0));
                          if (pick % 3 == 0) continue;
                          line.planes[p].data = planes.back().data();
                          line.planes[p].width = page.params.lineWidth;
                        }
                        return s->Keep(OutputProduceTwo(&s->handle, &line, &s->list));
                      }});
    calls->push_back({"OutputComplete", [s] { return OutputComplete(&s->handle); }});
  }
  calls->push_back({"OutputFlush", [s] { return s->Keep(OutputFlush(&s->handle, &s->list)); }});
  calls->push_back({"OutputComplete", [s] { return OutputComplete(&s->handle); }});
}

void AddJob(Session *s, const Params &job, const std::vector<PageSpec> &pages, std::vector<Call> *calls) {
  calls->push_back({"OutputOpen", [s] { return OutputOpen(&s->handle); }});
  calls->push_back({"OutputInitTwo", [s, job] {
                      PrintParams params = MakeParams(job);
                      return OutputInitTwo(&s->handle, &params, static_cast<int16_t>(sizeof params));
                    }});
  for (const PageSpec &page : pages) AddPage(s, page, calls);
  calls->push_back({"OutputClose", [s] {
                      OutputClose(&s->handle);
                      return int16_t{OUTPUT_OK};
                    }});
}

// The set of jobs, in the order they run. Ink sets by page: 5, 4, 1; 3 (4,
// 4, 2, 1 bits), 3 (three-level); 7, 7; 1, 0, 1; and the alternate order.
std::vector<Call> Jobs(Session sessions[5]) {
  std::vector<Call> calls;
  const std::vector<int> lines = {0, 1, 5, 9, 30, 31, 70, 71, 72, 200};
  const std::vector<int> produceAt = {5, 31, 200};

  Params cmykk = {.quality = 10, .media = 7, .resolution = 300, .lineWidth = 120};
  Params cmyLightK = cmykk;
  cmyLightK.kPlane = 1;
  cmyLightK.resolution = 600;
  Params k = cmykk;
  k.singlePlane = 1;
  k.resolution = 360;
  AddJob(
      &sessions[0], cmykk,
      {{cmykk, 5, 30, lines, produceAt}, {cmyLightK, 4, 30, lines, produceAt}, {k, 1, 15, lines, produceAt}},
      &calls);

  Params deep = {.quality = 5, .media = 0, .resolution = 360, .lineWidth = 64};
  Params threeLevel = deep;
  threeLevel.levelMode = 1;
  threeLevel.resolution = 300;
  AddJob(&sessions[1], deep, {{deep, 4, 32, lines, produceAt}, {threeLevel, 4, 16, lines, produceAt}},
         &calls);

  Params eight = {.quality = 0, .media = 51, .resolution = 300, .lineWidth = 48};
  Params eightTall = eight;
  eightTall.resolution = 600;
  AddJob(&sessions[2], eight, {{eight, 4, 24, lines, produceAt}, {eightTall, 4, 24, lines, produceAt}},
         &calls);

  // Quality 20 names no ink set: only the one-plane request gives one.
  Params single = {.quality = 20, .media = 0, .resolution = 300, .lineWidth = 40, .singlePlane = 1};
  Params none = single;
  none.singlePlane = 0;
  AddJob(&sessions[3], single,
         {{single, 1, 5, lines, produceAt}, {none, 0, 0, {0, 3, 40}, {3}}, {single, 1, 5, {2, 50}, {}}},
         &calls);

  // The alternate order: a page set-up that allocates nothing, then the page
  // end's set-up pair and form feed.
  Session *alt = &sessions[4];
  Params alternate = {.quality = 10, .media = 0, .altMode = 1};
  calls.push_back({"OutputOpen", [alt] { return OutputOpen(&alt->handle); }});
  calls.push_back({"OutputInitTwo", [alt, alternate] {
                     PrintParams params = MakeParams(alternate);
                     return OutputInitTwo(&alt->handle, &params, static_cast<int16_t>(sizeof params));
                   }});
  calls.push_back({"OutputInitPart", [alt, alternate] {
                     PrintParams params = MakeParams(alternate);
                     return OutputInitPart(&alt->handle, &params);
                   }});
  calls.push_back({"OutputFlush", [alt] { return alt->Keep(OutputFlush(&alt->handle, &alt->list)); }});
  calls.push_back({"OutputComplete", [alt] { return OutputComplete(&alt->handle); }});
  calls.push_back({"OutputClose", [alt] {
                     OutputClose(&alt->handle);
                     return int16_t{OUTPUT_OK};
                   }});
  return calls;
}

std::vector<Piece> AllPieces(Session sessions[5]) {
  std::vector<Piece> all;
  for (int i = 0; i < 5; ++i) all.insert(all.end(), sessions[i].pieces.begin(), sessions[i].pieces.end());
  return all;
}

// Index of the first piece where two streams differ, for the failure report.
size_t FirstDifference(const std::vector<Piece> &a, const std::vector<Piece> &b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

TEST(AllocationSweepTest, EveryAllocationFailingInTurnGivesTheSameStream) {
  ASSERT_EQ(LiveBlocks(), 0);
  std::vector<Piece> expected;
  int64_t allocations = 0;
  {
    Session sessions[5];
    const int64_t before = AllocationCount();
    for (const Call &call : Jobs(sessions)) ASSERT_EQ(call.run(), call.Success()) << call.name;
    allocations = AllocationCount() - before;
    expected = AllPieces(sessions);
  }
  ASSERT_EQ(LiveBlocks(), 0);
  ASSERT_GT(allocations, 0);
  RecordProperty("allocations", std::to_string(allocations));
  std::printf("allocation sweep: %lld allocations, %zu pieces\n", static_cast<long long>(allocations),
              expected.size());

  for (int64_t n = 1; n <= allocations; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
    Session sessions[5];
    int failures = 0;
    FailAllocationAfter(n);
    const int64_t failAt = AllocationCount() + n;
    for (const Call &call : Jobs(sessions)) {
      const int64_t live = LiveBlocks();
      const int64_t before = AllocationCount();
      int16_t status = call.run();
      const bool failedHere = before < failAt && AllocationCount() >= failAt;
      if (failedHere) {
        ++failures;
        ASSERT_EQ(status, call.Failure()) << call.name;
        EXPECT_EQ(LiveBlocks(), live) << call.name << " kept blocks after failing";
        status = call.run();  // the countdown is spent: the retry succeeds
      }
      ASSERT_EQ(status, call.Success()) << call.name;
    }
    FailAllocationAfter(0);
    EXPECT_EQ(failures, 1);
    const std::vector<Piece> got = AllPieces(sessions);
    ASSERT_TRUE(got == expected) << "first difference at piece " << FirstDifference(got, expected) << " of "
                                 << expected.size();
    EXPECT_EQ(LiveBlocks(), 0);
  }
}

}  // namespace
}  // namespace inkband
