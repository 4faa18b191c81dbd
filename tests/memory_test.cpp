// Memory of a job, seen through the heap layer's counters: a line allocates
// nothing but the command chunks its output list needs, OutputComplete
// allocates nothing, and the peak of live blocks does not grow with the
// number of pages or their length.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "format/command_layouts.h"
#include "platform/heap.h"
#include "test_support.h"

namespace inkband {
namespace {

using test::Params;

struct InkSetJob {
  const char *name;
  Params params;
};

const InkSetJob kJobs[] = {
    {"inkset1", {.quality = 10, .media = 0, .lineWidth = 600, .singlePlane = 1}},
    {"inkset3", {.quality = 10, .media = 0, .lineWidth = 600}},
    {"inkset5", {.quality = 10, .media = 7, .lineWidth = 600}},
    {"inkset7", {.quality = 0, .media = 51, .lineWidth = 600}},
};

// Which lines of a page carry ink: bands with ink, bands without (skipped),
// planes that come and go (the plane list changes), single lines in a band.
bool LineHasInk(int line, int plane) {
  const int band = line / 16;
  if (band % 5 == 3) return false;                    // a blank band now and then
  if (band % 7 == 6) return line % 16 == 9;           // a band with one line
  return plane == 0 || (line / 16 + plane) % 3 != 0;  // planes come and go
}

// The bytes a band data block starts with; every other entry is a command.
bool IsBandBlock(const OutputEntry &entry) {
  return entry.length >= 3 && entry.data[0] == kBandHeader[0] && entry.data[1] == kBandHeader[1] &&
         entry.data[2] == kBandHeader[2];
}

// Runs a job of `pages` alike pages of `lines` lines through the public calls.
// Checks that every OutputProduceTwo makes at most two allocations (a chunk
// record and its buffer) per command entry of its list and none for band
// blocks, that OutputComplete makes none, and that the job leaves no block
// behind. Returns the peak of live blocks during the job.
int64_t RunJob(const InkSetJob &job, int pages, int lines) {
  const int64_t before = LiveBlocks();
  ResetPeakBlocks();
  {
    test::Driver driver;
    EXPECT_EQ(driver.Open(job.params), OUTPUT_OK);
    const InkbandPageFormat format = test::FormatOf(job.params);
    std::vector<std::vector<uint8_t>> planes(static_cast<size_t>(format.inputPlanes));
    for (int page = 0; page < pages; ++page) {
      EXPECT_EQ(driver.Page(job.params), OUTPUT_OK);
      for (int y = 0; y < lines; ++y) {
        RasterLine line{};
        line.lineNumber = y;
        for (int p = 0; p < format.inputPlanes; ++p) {
          planes[p].assign(
              static_cast<size_t>(test::BytesOfPixels(job.params.lineWidth, format.input[p].bits)), 0);
          if (LineHasInk(y, p)) {
            for (size_t b = static_cast<size_t>(y % 7); b < planes[p].size(); b += 11) {
              planes[p][b] = static_cast<uint8_t>(0x11 * (1 + (b + static_cast<size_t>(p)) % 2));
            }
          }
          line.planes[p] = {planes[p].data(), job.params.lineWidth, 0, 0, 0};
        }
        const int64_t allocations = AllocationCount();
        EXPECT_EQ(OutputProduceTwo(&driver.handle, &line, &driver.list), OUTPUT_OK);
        int commands = 0;
        for (int e = 0; e < driver.list->count; ++e) commands += IsBandBlock(driver.list->entries[e]) ? 0 : 1;
        EXPECT_LE(AllocationCount() - allocations, 2 * commands) << "page " << page << " line " << y;
        const int64_t completing = AllocationCount();
        EXPECT_EQ(driver.Complete(), OUTPUT_OK);
        EXPECT_EQ(AllocationCount(), completing) << "page " << page << " line " << y;
      }
      EXPECT_EQ(driver.Flush(), OUTPUT_OK);
    }
  }
  EXPECT_EQ(LiveBlocks(), before);
  return PeakBlocks() - before;
}

class MemoryTest : public testing::TestWithParam<InkSetJob> {};

TEST_P(MemoryTest, PeakDoesNotGrowWithPages) {
  const int64_t onePage = RunJob(GetParam(), 1, 160);
  EXPECT_GT(onePage, 0);
  EXPECT_EQ(RunJob(GetParam(), 50, 160), onePage);
}

TEST_P(MemoryTest, PeakDoesNotGrowWithPageLength) {
  EXPECT_EQ(RunJob(GetParam(), 1, 3000), RunJob(GetParam(), 1, 48));
}

INSTANTIATE_TEST_SUITE_P(InkSets, MemoryTest, testing::ValuesIn(kJobs),
                         [](const testing::TestParamInfo<InkSetJob> &jobInfo) { return jobInfo.param.name; });

}  // namespace
}  // namespace inkband
