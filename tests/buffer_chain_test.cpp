// Chunk chains: reset, save, reserve and release, and allocation failures.
#include "context/buffer_chain.h"

#include <gtest/gtest.h>

#include "platform/heap.h"

namespace inkband {
namespace {

// A command chain's first chunk, as a context holds it.
struct Chain {
  BufferChunk first{};
  Chain() {
    first.base = static_cast<uint8_t *>(AllocateBlock(kCommandChunkSize));
    first.start = first.cursor = first.base;
    first.capacity = kCommandChunkSize;
  }
  ~Chain() { FreeChain(&first); }
  int Length() const {
    int n = 0;
    for (const BufferChunk *c = &first; c; c = c->link) ++n;
    return n;
  }
};

TEST(BufferChainTest, EveryCommandGetsAChunkOfItsOwn) {
  Chain chain;
  for (int i = 0; i < 3; ++i) {
    BufferChunk *chunk = FindEmptyChunk(&chain.first);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk == &chain.first, i == 0);
    *chunk->cursor++ = static_cast<uint8_t>(i);
  }
  EXPECT_EQ(chain.Length(), 3);
  SaveChainLengths(&chain.first);
  // Next call: positions come back from the kept lengths.
  ResetChain(&chain.first);
  EXPECT_EQ(chain.first.cursor, chain.first.base + 1);
  EXPECT_EQ(chain.first.next, chain.first.link);
  EXPECT_EQ(CountEmptyCommandChunks(&chain.first), 0);
}

TEST(BufferChainTest, ReserveLinksEmptyChunksOrNothing) {
  Chain chain;
  ASSERT_TRUE(ReserveCommandChunks(&chain.first, 3));
  EXPECT_EQ(chain.Length(), 3);
  EXPECT_EQ(CountEmptyCommandChunks(&chain.first), 3);
  ASSERT_TRUE(ReserveCommandChunks(&chain.first, 2));
  EXPECT_EQ(chain.Length(), 3);

  Chain failing;
  int64_t live = LiveBlocks();
  FailAllocationAfter(4);  // the second chunk's buffer
  EXPECT_FALSE(ReserveCommandChunks(&failing.first, 4));
  FailAllocationAfter(0);
  EXPECT_EQ(failing.Length(), 1);
  EXPECT_EQ(LiveBlocks(), live);
  FailAllocationAfter(1);
  EXPECT_EQ(AppendChunk(&failing.first, kCommandChunkSize), nullptr);
  EXPECT_EQ(failing.first.link, nullptr);
  FailAllocationAfter(0);
}

TEST(BufferChainTest, FreeChainReleasesEverything) {
  int64_t live = LiveBlocks();
  {
    Chain chain;
    ASSERT_TRUE(ReserveCommandChunks(&chain.first, 5));
    EXPECT_EQ(LiveBlocks(), live + 9);
  }
  EXPECT_EQ(LiveBlocks(), live);
  BufferChunk none{};
  FreeChain(&none);  // nothing allocated: nothing to do
}

}  // namespace
}  // namespace inkband
