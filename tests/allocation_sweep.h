// Every allocation of a job failing in turn: the one sweep that the tests of
// page set-up, refusals and whole jobs share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "test_support.h"

namespace inkband::test {

// One public call of a job, made again after a failure.
struct JobCall {
  std::string name;
  std::function<int16_t()> run;
  bool opens = false;                  // OutputOpen: OUTPUT_OPENED, or OUTPUT_OPEN_FAILED
  std::function<void()> refused = {};  // further checks after the call failed

  int16_t Success() const { return opens ? int16_t{OUTPUT_OPENED} : int16_t{OUTPUT_OK}; }
  int16_t Failure() const { return opens ? int16_t{OUTPUT_OPEN_FAILED} : int16_t{OUTPUT_NO_MEMORY}; }
};

// A job ready to run: its calls in order, the pieces they handed out, and
// checks once every call succeeded. Its drivers live as long as it does.
struct JobRun {
  std::vector<JobCall> calls;
  std::function<std::vector<Piece>()> pieces;
  std::function<void()> finished = {};
};

// Runs the job that `start` builds once without failures, then once for
// every allocation N of that run with allocation N failing. The call it
// falls into must return its failure status and keep the live blocks as they
// were; the same call made again must succeed. Every run must hand out the
// pieces of the run without failures, and leave no block live once its
// drivers are gone. Returns the allocations of the job.
inline int64_t SweepAllocations(const std::function<JobRun()> &start) {
  EXPECT_EQ(LiveBlocks(), 0);
  std::vector<Piece> expected;
  int64_t allocations = 0;
  {
    JobRun run = start();
    const int64_t before = AllocationCount();
    for (const JobCall &call : run.calls) {
      EXPECT_EQ(call.run(), call.Success()) << call.name;
      if (testing::Test::HasFatalFailure()) return 0;
    }
    allocations = AllocationCount() - before;
    if (run.finished) run.finished();
    expected = run.pieces();
  }
  EXPECT_EQ(LiveBlocks(), 0);
  EXPECT_GT(allocations, 0);

  for (int64_t n = 1; n <= allocations; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
    {
      JobRun run = start();
      int failures = 0;
      FailAllocationAfter(n);
      const int64_t failAt = AllocationCount() + n;
      for (const JobCall &call : run.calls) {
        const int64_t live = LiveBlocks();
        const int64_t before = AllocationCount();
        int16_t status = call.run();
        if (before < failAt && AllocationCount() >= failAt) {
          ++failures;
          EXPECT_EQ(status, call.Failure()) << call.name;
          EXPECT_EQ(LiveBlocks(), live) << call.name << " kept blocks after failing";
          if (call.refused) call.refused();
          status = call.run();  // the countdown is spent: the retry succeeds
        }
        EXPECT_EQ(status, call.Success()) << call.name;
        if (status != call.Success()) break;
      }
      FailAllocationAfter(0);
      EXPECT_EQ(failures, 1);
      if (run.finished) run.finished();
      const std::vector<Piece> got = run.pieces();
      size_t same = 0;
      while (same < got.size() && same < expected.size() && got[same] == expected[same]) ++same;
      EXPECT_TRUE(got == expected) << "first difference at piece " << same << " of " << expected.size();
    }
    EXPECT_EQ(LiveBlocks(), 0);
  }
  return allocations;
}

}  // namespace inkband::test
