// Every allocation of a representative set of jobs failing in turn: jobs of
// every ink set, several pages each, lines with and without ink, skipped
// bands, OutputProduce between lines, a page without planes and the
// alternate order's page end. For every N up to the allocation count of the
// whole set, allocation N fails; the call it belongs to must return its
// failure status and change nothing the caller can see, the driver retries
// that call, and the final stream must equal the one of the run without
// failures, piece by piece. No block may be live after OutputClose.
#include "allocation_sweep.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "test_support.h"

namespace inkband {
namespace {

using test::MakeParams;
using test::Params;
using test::Piece;

using test::Driver;
using test::JobCall;
using test::JobRun;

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
void AddPage(Driver *s, const PageSpec &page, std::vector<JobCall> *calls) {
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
                        return s->Produce(&line);
                      }});
    calls->push_back({"OutputComplete", [s] { return OutputComplete(&s->handle); }});
  }
  calls->push_back({"OutputFlush", [s] { return s->EndPage(); }});
  calls->push_back({"OutputComplete", [s] { return OutputComplete(&s->handle); }});
}

void AddJob(Driver *s, const Params &job, const std::vector<PageSpec> &pages, std::vector<JobCall> *calls) {
  calls->push_back({"OutputOpen", [s] { return s->OpenContext(); }, true});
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
std::vector<JobCall> Jobs(Driver sessions[5]) {
  std::vector<JobCall> calls;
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
  Driver *alt = &sessions[4];
  Params alternate = {.quality = 10, .media = 0, .altMode = 1};
  calls.push_back({"OutputOpen", [alt] { return alt->OpenContext(); }, true});
  calls.push_back({"OutputInitTwo", [alt, alternate] {
                     PrintParams params = MakeParams(alternate);
                     return OutputInitTwo(&alt->handle, &params, static_cast<int16_t>(sizeof params));
                   }});
  calls.push_back({"OutputInitPart", [alt, alternate] {
                     PrintParams params = MakeParams(alternate);
                     return OutputInitPart(&alt->handle, &params);
                   }});
  calls.push_back({"OutputFlush", [alt] { return alt->EndPage(); }});
  calls.push_back({"OutputComplete", [alt] { return OutputComplete(&alt->handle); }});
  calls.push_back({"OutputClose", [alt] {
                     OutputClose(&alt->handle);
                     return int16_t{OUTPUT_OK};
                   }});
  return calls;
}

JobRun StartJobs() {
  auto sessions = std::make_shared<std::array<Driver, 5>>();
  JobRun run;
  run.calls = Jobs(sessions->data());
  run.pieces = [sessions] {
    std::vector<Piece> all;
    for (const Driver &driver : *sessions) {
      for (const Piece &piece : driver.Pieces()) all.push_back(piece);
    }
    return all;
  };
  return run;
}

TEST(AllocationSweepTest, EveryAllocationFailingInTurnGivesTheSameStream) {
  const int64_t allocations = test::SweepAllocations(StartJobs);
  RecordProperty("allocations", std::to_string(allocations));
  std::printf("allocation sweep: %lld allocations\n", static_cast<long long>(allocations));
}

}  // namespace
}  // namespace inkband
