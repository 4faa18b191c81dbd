// Whole pages through the public entry points: the stream, entry by entry.
#include <gtest/gtest.h>

#include "context/context.h"
#include "test_support.h"

namespace inkband {
namespace {

using test::Bytes;
using test::Driver;
using test::Hex;
using test::Line;
using test::Params;
using Entries = std::vector<std::string>;

// The set-up entry that a page's first call sends when bands are 8 lines high. Its last byte is
// the band height, which BandHeights reads with substr(33), the width of eleven hex bytes and
// their spaces.
constexpr const char *kSetUp8 = "1B 28 49 01 00 01 1B 28 4A 01 00 08";

// Ink set 3 with 1-bit planes (C M Y K), 8 lines a band.
constexpr Params kCmykMono = {.quality = 15, .media = 0, .resolution = 300, .lineWidth = 64};

// Joins `times` copies with single spaces, the layout Hex gives, so Repeat("FD FF 80", 8) stands
// for eight identical rows.
std::string Repeat(const std::string &text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += (i ? " " : "") + text;
  return all;
}

TEST(PageStreamTest, WholePageExample) {
  Driver job;
  ASSERT_EQ(job.Open(kCmykMono), 0);
  ASSERT_EQ(job.Page(kCmykMono), 0);
  for (int n = 0; n < 8; ++n) {
    Line line(n);
    line.Set(0, Bytes({0xFF, 0xFF, 0xFF, 0xFF}), 32);
    ASSERT_EQ(job.Line(line.get()), 0);
  }
  Line last(30);
  last.Set(3, Bytes({0x00, 0x00, 0x0F}), 24);
  ASSERT_EQ(job.Line(last.get()), 0);
  ASSERT_EQ(job.Flush(), 0);

  std::vector<Entries> calls;
  for (const auto &output : job.outputs) calls.push_back(Hex(output));
  std::vector<Entries> expected(10);
  expected[0] = {kSetUp8};
  expected[8] = {"1B 28 4C 04 00 43 4D 59 4B",
                 "1B 28 46 18 00 " + Repeat("FD FF 80", 8),
                 "1B 28 46 00 00",
                 "1B 28 46 00 00",
                 "1B 28 46 00 00",
                 "1B 28 65 02 00 00 02"};
  expected[9] = {"1B 28 4C 01 00 4B", "1B 28 46 0C 00 80 80 80 80 80 80 FF 00 00 0F 80 80"};
  EXPECT_EQ(calls, expected);
}

// Lines of one plane: `inked` lines carry ink on plane 0, the others none.
Driver *RunLines(Driver *job, const Params &params, std::initializer_list<std::pair<int, bool>> lines) {
  EXPECT_EQ(job->Open(params), 0);
  EXPECT_EQ(job->Page(params), 0);
  for (auto [number, inked] : lines) {
    Line line(number);
    if (inked) line.Set(0, Bytes({0x41}), 8);
    EXPECT_EQ(job->Line(line.get()), 0);
  }
  EXPECT_EQ(job->Flush(), 0);
  return job;
}

// Keeps the payload of each entry starting 1B 28 65 by dropping its first 15 characters, five
// bytes in Hex form, so "1B 28 65 02 00 00 02" yields "00 02".
std::vector<std::string> Skips(const Driver &job) {
  std::vector<std::string> skips;
  for (const std::string &entry : Hex(job.Pieces())) {
    if (entry.rfind("1B 28 65", 0) == 0) skips.push_back(entry.substr(15));
  }
  return skips;
}

TEST(PageStreamTest, SkipsBeforeTheFirstBandAndForEmptyBands) {
  Driver direct;
  RunLines(&direct, kCmykMono, {{24, true}});
  EXPECT_EQ(Skips(direct), Entries{"00 03"});
  Driver emptyFirst;
  RunLines(&emptyFirst, kCmykMono, {{0, false}, {3, false}, {24, true}});
  EXPECT_EQ(Skips(emptyFirst), (Entries{"00 02", "00 01"}));
  Driver gap;
  RunLines(&gap, kCmykMono, {{0, true}, {40, true}});
  EXPECT_EQ(Skips(gap), Entries{"00 04"});
  Driver firstAt20;
  RunLines(&firstAt20, kCmykMono, {{20, true}, {21, true}});
  // A first line past band 0 sends only the set-up entry at once; its skip comes out later with
  // the band.
  EXPECT_EQ(Hex(firstAt20.outputs[0]), Entries{kSetUp8});
  EXPECT_EQ(Skips(firstAt20), Entries{"00 02"});
}

TEST(PageStreamTest, LongSkipsSplitAt32767) {
  Params oneLine = kCmykMono;
  // With one line a band, each skipped line is one band. The gap of 40000 bands splits into 32767
  // and 7233 (0x1C41), and the 65535 bands before a first line split into 32767, 32767 and 1.
  oneLine.resolution = 360;  // 1 line a band
  Driver gap;
  RunLines(&gap, oneLine, {{0, true}, {40001, true}});
  EXPECT_EQ(Skips(gap), (Entries{"7F FF", "1C 41"}));
  Driver first;
  RunLines(&first, oneLine, {{65535, true}});
  EXPECT_EQ(Skips(first), (Entries{"7F FF", "7F FF", "00 01"}));
}

TEST(PageStreamTest, BandHeights) {
  for (auto [resolution, height] : {std::pair{300, 8}, {600, 16}, {360, 1}}) {
    Params params = kCmykMono;
    params.resolution = static_cast<int16_t>(resolution);
    Driver job;
    // Each run yields six entries: the set-up, the plane list and four blocks, with the block of
    // plane 0 third.
    RunLines(&job, params, {{0, true}});
    Entries entries = Hex(job.Pieces());
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0].substr(33), Hex(Bytes({height})));
    // A block of `height` rows: the line's row, then blank rows.
    std::string block = "1B 28 46 ";
    // The little-endian block length counts the row 00 41 80 (a one-byte literal and its end) plus
    // one 0x80 for each of the height - 1 blank rows, so height + 2. At 8 lines that is 0x0A.
    block += Hex(Bytes({height + 2, 0}));
    block += " 00 41 80";
    for (int row = 1; row < height; ++row) block += " 80";
    EXPECT_EQ(entries[2], block);
  }
}

// Ink set 5 (C M Y K k): which planes a band sends.
TEST(PageStreamTest, PlaneSetCodes) {
  const Params params = {.quality = 10, .media = 7, .resolution = 300, .lineWidth = 64};
  struct Case {
    std::vector<int> planes;
    Entries expected;
  } cases[] = {
      {{3}, {"1B 28 4C 01 00 4B", "1B 28 46 0A 00 00 41 80 80 80 80 80 80 80 80"}},
      {{4}, {"1B 28 4C 01 00 6B", "1B 28 46 0A 00 00 1B 80 80 80 80 80 80 80 80"}},
      {{4, 3},
       {"1B 28 4C 02 00 4B 6B", "1B 28 46 0A 00 00 41 80 80 80 80 80 80 80 80",
        "1B 28 46 0A 00 00 1B 80 80 80 80 80 80 80 80"}},
      {{2},
       {"1B 28 4C 05 00 43 4D 59 4B 6B", "1B 28 46 00 00", "1B 28 46 00 00",
        "1B 28 46 0A 00 00 41 80 80 80 80 80 80 80 80", "1B 28 46 00 00", "1B 28 46 00 00"}},
  };
  // A single K or k plane, or both together, send only their own planes. A set such as Y alone
  // sends the whole list of five, with empty blocks for the unused planes.
  for (const Case &c : cases) {
    Driver job;
    ASSERT_EQ(job.Open(params), 0);
    ASSERT_EQ(job.Page(params), 0);
    Line line(0);
    // 0x41 on 1-bit planes; on the three-level k plane 0x10 (pixel 1 at level
    // 1) packs to 27
    for (int plane : c.planes) {
      line.Set(plane, Bytes({plane == 4 ? 0x10 : 0x41}), plane == 4 ? 4 : 8);
    }
    ASSERT_EQ(job.Line(line.get()), 0);
    ASSERT_EQ(job.Flush(), 0);
    // There is one output from the line, holding the set-up entry, and one from Flush, holding the
    // band.
    ASSERT_EQ(job.outputs.size(), 2u);
    EXPECT_EQ(Hex(job.outputs[1]), c.expected) << c.planes[0];
  }
}

TEST(PageStreamTest, PlaneListOnlyWhenTheSetChanges) {
  Driver job;
  ASSERT_EQ(job.Open(kCmykMono), 0);
  ASSERT_EQ(job.Page(kCmykMono), 0);
  // Bands 0, 1 and 3 ink plane 3 and band 2 inks plane 0, so band 1 repeats band 0's set and sends
  // no list.
  for (int band = 0; band < 4; ++band) {
    Line line(band * 8);
    line.Set(band == 2 ? 0 : 3, Bytes({0x41}), 8);
    ASSERT_EQ(job.Line(line.get()), 0);
  }
  ASSERT_EQ(job.Flush(), 0);
  int lists = 0;
  for (const std::string &entry : Hex(job.Pieces())) lists += entry.rfind("1B 28 4C", 0) == 0 ? 1 : 0;
  EXPECT_EQ(lists, 3);  // K, C M Y K, K
}

TEST(PageStreamTest, MultiPageJobRepeatsTheSetUpPair) {
  Driver job;
  ASSERT_EQ(job.Open(kCmykMono), 0);
  for (int page = 0; page < 3; ++page) {
    ASSERT_EQ(job.Page(kCmykMono), 0);
    Line line(5);
    line.Set(1, Bytes({0x41}), 8);
    ASSERT_EQ(job.Line(line.get()), 0);
    ASSERT_EQ(job.Flush(), 0);
    EXPECT_EQ(job.handle->lineBuffer[0], nullptr);  // released at the page end
  }
  Entries entries = Hex(job.Pieces());
  EXPECT_EQ(std::count(entries.begin(), entries.end(), kSetUp8), 3);
  EXPECT_EQ(entries.size(), 3u * 6u);
}

TEST(PageStreamTest, FlushOfAPageWithoutLinesSendsOnlyTheSetUpPair) {
  Driver job;
  ASSERT_EQ(job.Open(kCmykMono), 0);
  ASSERT_EQ(job.Page(kCmykMono), 0);
  ASSERT_EQ(job.Flush(), 0);
  EXPECT_EQ(Hex(job.Pieces()), Entries{kSetUp8});
}

TEST(PageStreamTest, ProduceBetweenLinesKeepsTheBand) {
  Driver job;
  ASSERT_EQ(job.Open(kCmykMono), 0);
  ASSERT_EQ(job.Page(kCmykMono), 0);
  Line first(0);
  first.Set(0, Bytes({0x41}), 8);
  ASSERT_EQ(job.Line(first.get()), 0);
  Line second(8);  // closes band 0, parks row 0 of band 1
  second.Set(0, Bytes({0x42}), 8);
  ASSERT_EQ(job.Line(second.get()), 0);
  // Producing and completing between lines must neither send nor drop the parked row. Flush then
  // sends band 1 as four blocks with no list, since its set matches band 0's, and row 0 holds
  // 0x42.
  ASSERT_EQ(OutputProduce(&job.handle), 0);
  ASSERT_EQ(OutputComplete(&job.handle), 0);
  ASSERT_EQ(job.Flush(), 0);
  Entries last = Hex(job.outputs.back());
  ASSERT_EQ(last.size(), 4u);
  EXPECT_EQ(last[0], "1B 28 46 0A 00 00 42 80 80 80 80 80 80 80 80");
}

TEST(PageStreamTest, PageWithoutPlanesAnnouncesItselfAndEnds) {
  Driver job;
  ASSERT_EQ(job.Open({.quality = 20, .singlePlane = 1}), 0);
  ASSERT_EQ(job.Page({.quality = 20}), 0);
  // Lines without plane data send nothing, so the page holds only its set-up entry, and the next
  // Page call is still accepted.
  for (int n : {0, 1, 40}) {
    Line line(n);
    ASSERT_EQ(job.Line(line.get()), 0);
  }
  ASSERT_EQ(job.Flush(), 0);
  EXPECT_EQ(Hex(job.Pieces()), Entries{"1B 28 49 01 00 01 1B 28 4A 01 00 10"});
  ASSERT_EQ(job.Page({.quality = 20, .singlePlane = 1}), 0);
}

TEST(PageStreamTest, AlternateFlagOnANormalPageEndsWithAFormFeed) {
  Driver job;
  ASSERT_EQ(job.Open(kCmykMono), 0);
  Params flagged = kCmykMono;
  flagged.altMode = 1;
  for (int page = 0; page < 2; ++page) {
    ASSERT_EQ(job.Page(flagged), 0);
    Line line(2);
    line.Set(3, Bytes({0x41}), 8);
    ASSERT_EQ(job.Line(line.get()), 0);
    // Flushing straight into job.list leaves the call state at 7 until OutputComplete. With the
    // flag set, the page ends in a separate 0C entry, and this repeats on the second page.
    ASSERT_EQ(OutputFlush(&job.handle, &job.list), 0);
    EXPECT_EQ(job.handle->callState->state, 7);
    EXPECT_EQ(Hex(test::CopyPieces(job.list)),
              (Entries{kSetUp8, "1B 28 4C 01 00 4B", "1B 28 46 0A 00 80 80 00 41 80 80 80 80 80 80", "0C"}));
    ASSERT_EQ(OutputComplete(&job.handle), 0);
  }
}

TEST(PageStreamTest, OutputCallsAppendOneChunkPerCommand) {
  Driver job;
  ASSERT_EQ(job.Open(kCmykMono), 0);
  ASSERT_EQ(job.Page(kCmykMono), 0);
  Line first(0);
  first.Set(0, Bytes({0x41}), 8);
  // The output list hands out the handle's own entry array, and its first entry points at the
  // start of the command buffer.
  ASSERT_EQ(OutputProduceTwo(&job.handle, first.get(), &job.list), 0);
  EXPECT_EQ(job.list->entries, job.handle->entries);
  EXPECT_EQ(job.list->workEntries, job.handle->entries);
  EXPECT_EQ(job.list->entries[0].data, job.handle->commands.base);
  ASSERT_EQ(OutputComplete(&job.handle), 0);
  Line later(1000);  // plane list, four blocks, a gap skip
  later.Set(0, Bytes({0x41}), 8);
  // Band 0 closes with a plane list and four blocks, the five pending skips go in front, and bands
  // 1 to 124 add one gap skip: seven entries, with entries[2] the first block.
  job.handle->pendingSkip = 5;  // and pending skips in front
  ASSERT_EQ(OutputProduceTwo(&job.handle, later.get(), &job.list), 0);
  ASSERT_EQ(job.list->count, 7);
  int chunks = 0;
  for (const BufferChunk *chunk = &job.handle->commands; chunk; chunk = chunk->link) ++chunks;
  EXPECT_EQ(chunks, 3);
  // The blocks point into the band buffers: nothing is copied.
  EXPECT_EQ(job.list->entries[2].data, job.handle->planes[0].chain.base);
  // Refused calls leave the list as it was.
  EXPECT_EQ(OutputProduceTwo(&job.handle, later.get(), &job.list), OUTPUT_OUT_OF_ORDER);
  EXPECT_EQ(job.list->count, 7);
  // Completing drops the extra command chunks and rewinds the first one, ready for the next call.
  ASSERT_EQ(OutputComplete(&job.handle), 0);
  EXPECT_EQ(job.handle->commands.link, nullptr);
  EXPECT_EQ(job.handle->commands.cursor, job.handle->commands.start);
}

}  // namespace
}  // namespace inkband
