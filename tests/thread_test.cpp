// Separate contexts share no mutable data: jobs run on several threads at
// once give, byte for byte, the streams they give run one after another.
#include <gtest/gtest.h>

#include <latch>
#include <random>
#include <thread>

#include "test_support.h"

namespace inkband {
namespace {

using test::Driver;
using test::Line;
using test::Params;
using test::Piece;

// Jobs of different ink sets, band heights and line widths.
const Params kJobs[] = {
    {.quality = 20, .media = 0, .resolution = 300, .lineWidth = 180, .singlePlane = 1},  // K
    {.quality = 5, .media = 0, .resolution = 600, .lineWidth = 240},                     // CMYK, deep
    {.quality = 10, .media = 0, .resolution = 600, .lineWidth = 96},                     // CMYK, three-level
    {.quality = 10, .media = 0, .resolution = 300, .lineWidth = 130, .kPlane = 1},       // CMYk
    {.quality = 10, .media = 7, .resolution = 300, .lineWidth = 77},                     // CMYKk
    {.quality = 0, .media = 51, .resolution = 300, .lineWidth = 150},                    // eight planes
    {.quality = 15, .media = 0, .resolution = 360, .lineWidth = 64},                     // one-line bands
};
constexpr int kJobCount = static_cast<int>(std::size(kJobs));
constexpr int kPages = 3;
constexpr int kThreads = 4;

struct JobResult {
  int16_t status = 0;  // the first failed call's status; 0 when all succeeded
  Piece stream;
};

// Runs job `index` whole: kPages pages of lines generated from the job's
// own seed, so every run of the same job submits the same bytes.
JobResult RunJob(int index) {
  const Params &params = kJobs[index];
  JobResult result;
  Driver driver;
  auto failed = [&](int16_t status) {
    result.status = status;
    return status != 0;
  };
  if (failed(driver.Open(params))) return result;
  const InkbandPageFormat format = test::FormatOf(params);
  const int inputs = format.inputPlanes;
  std::mt19937 random(static_cast<uint32_t>(1000 + index));
  for (int page = 0; page < kPages; ++page) {
    if (failed(driver.Page(params))) return result;
    for (int number = static_cast<int>(random() % 3); number < 48;
         number += 1 + static_cast<int>(random() % 4)) {
      Line line(number);
      for (int p = 0; p < inputs; ++p) {
        if (random() % 4 == 0) continue;  // a plane without data
        const int bits = format.input[p].bits;
        int levels = bits == 2 ? 3 : 1 << bits;  // 2-bit planes here are three-level
        int perByte = 8 / bits;
        Piece bytes((params.lineWidth + perByte - 1) / perByte, 0);
        for (int x = 0; x < params.lineWidth; ++x) {
          int level = random() % 3 == 0 ? static_cast<int>(random() % levels) : 0;
          bytes[x / perByte] |= static_cast<uint8_t>(level << (8 - bits * (x % perByte + 1)));
        }
        line.Set(p, std::move(bytes), params.lineWidth);
      }
      if (failed(driver.Line(line.get()))) return result;
    }
    if (failed(driver.Flush())) return result;
  }
  result.stream = driver.Stream();
  return result;
}

TEST(ThreadTest, ConcurrentJobsMatchSequentialRuns) {
  std::vector<JobResult> expected;
  for (int job = 0; job < kJobCount; ++job) {
    expected.push_back(RunJob(job));
    ASSERT_EQ(expected.back().status, 0) << "job " << job;
    ASSERT_FALSE(expected.back().stream.empty()) << "job " << job;
  }

  // Every thread runs every job, each starting at a different one, so the
  // same job also runs on several threads at once.
  std::vector<std::vector<JobResult>> actual(kThreads, std::vector<JobResult>(kJobCount));
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int k = 0; k < kJobCount; ++k) {
        int job = (t + k) % kJobCount;
        actual[t][job] = RunJob(job);
      }
    });
  }
  for (std::thread &thread : threads) thread.join();

  for (int t = 0; t < kThreads; ++t) {
    for (int job = 0; job < kJobCount; ++job) {
      EXPECT_EQ(actual[t][job].status, 0) << "thread " << t << " job " << job;
      EXPECT_TRUE(actual[t][job].stream == expected[job].stream) << "thread " << t << " job " << job;
    }
  }
}

}  // namespace
}  // namespace inkband
