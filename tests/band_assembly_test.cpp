// Band emission for the ink sets that the selection never picks (2 and 6):
// their plane roles and plane-list commands.
#include "stream/band_assembly.h"

#include <gtest/gtest.h>

#include <cstring>

#include "context/buffer_chain.h"
#include "format/row_encoder.h"
#include "test_support.h"

namespace inkband {
namespace {

using test::Piece;

// A page context built by hand, one line a band.
struct HandPage {
  OutputContext context{};
  OutputList list{};
  OutputEntry entries[OUTPUT_MAX_ENTRIES]{};
  std::vector<Piece> buffers;

  HandPage(int16_t inkSet, int16_t planes) : buffers(planes + 1) {
    context.inkSet = inkSet;
    context.planeCount = planes;
    context.linesPerBand = 1;
    context.list = context.listWork = &list;
    context.entries = list.workEntries = list.entries = entries;
    buffers[0].resize(kCommandChunkSize);
    context.commands.base = context.commands.start = context.commands.cursor = buffers[0].data();
    context.commands.capacity = kCommandChunkSize;
    for (int i = 0; i < planes; ++i) {
      Piece &buffer = buffers[i + 1];
      buffer.assign(kBandChunkSize, 0);
      std::memcpy(buffer.data(), "\x1B(F\0\0", 5);
      BufferChunk &chunk = context.planes[i].chain;
      chunk.base = chunk.start = buffer.data();
      chunk.cursor = chunk.start + 5;
      chunk.capacity = kBandChunkSize;
      context.planes[i].lastLine.row = 0;
    }
  }
  ~HandPage() {
    context.commands.base = nullptr;  // the first chunk's buffer is ours
    ReleaseCommandExtras(&context);
  }
  void Ink(int plane) {
    LineState line = {0, 0, 0, 0, 0, kInked};
    const uint8_t byte = 0x41;
    EncodeLine(line, &context.planes[plane].chain, &byte);
  }
  void Blank(int plane) { EncodeLine(kInitialLine, &context.planes[plane].chain, nullptr); }
};

std::vector<std::string> Emit(int16_t inkSet, int16_t planes, std::initializer_list<int> inked) {
  HandPage page(inkSet, planes);
  for (int i = 0; i < planes; ++i) {
    if (std::find(inked.begin(), inked.end(), i) != inked.end()) {
      page.Ink(i);
    } else {
      page.Blank(i);
    }
  }
  EmitBand(&page.context);
  return test::Hex(test::CopyPieces(&page.list));
}

TEST(BandAssemblyTest, InkSetsWithoutAKPlaneSendEveryPlane) {
  const std::string block = "1B 28 46 03 00 00 41 80", empty = "1B 28 46 00 00";
  EXPECT_EQ(Emit(2, 3, {1}), (std::vector<std::string>{"1B 28 4C 03 00 43 4D 59", empty, block, empty}));
  EXPECT_EQ(Emit(6, 6, {3}), (std::vector<std::string>{"1B 28 4C 06 00 43 4D 59 63 6D 6B", empty, empty,
                                                       empty, block, empty, empty}));
  // Set 6's plane 5 is the k plane: sent alone.
  EXPECT_EQ(Emit(6, 6, {5}), (std::vector<std::string>{"1B 28 4C 01 00 6B", block}));
  // A band without ink is counted, not sent.
  EXPECT_EQ(Emit(6, 6, {}), std::vector<std::string>{});
}

}  // namespace
}  // namespace inkband
