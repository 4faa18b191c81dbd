// Command templates: the printer's bytes for the set-up pair, band header,
// skip prefix and every plane-list command.
#include "format/command_layouts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "context/context.h"

namespace inkband {
namespace {

using Bytes = std::vector<uint8_t>;

// Each case copies the set-up pair template, writes one band height into it and compares all
// twelve bytes, so only the byte at kSetUpBandHeightOffset may differ between cases.
TEST(CommandLayouts, SetUpPairCarriesBandHeight) {
  struct Case {
    uint8_t linesPerBand;
    Bytes expected;
  };
  const Case cases[] = {
      {16, {0x1B, 0x28, 0x49, 0x01, 0x00, 0x01, 0x1B, 0x28, 0x4A, 0x01, 0x00, 0x10}},
      {8, {0x1B, 0x28, 0x49, 0x01, 0x00, 0x01, 0x1B, 0x28, 0x4A, 0x01, 0x00, 0x08}},
      {1, {0x1B, 0x28, 0x49, 0x01, 0x00, 0x01, 0x1B, 0x28, 0x4A, 0x01, 0x00, 0x01}},
  };
  for (const Case &c : cases) {
    // Working on a copy leaves kSetUpPair unchanged for the next case.
    Bytes pair(kSetUpPair.begin(), kSetUpPair.end());
    pair[kSetUpBandHeightOffset] = c.linesPerBand;
    // Vector equality also checks that the template holds exactly twelve bytes.
    EXPECT_TRUE(pair == c.expected) << "linesPerBand " << int{c.linesPerBand};
  }
}

TEST(CommandLayouts, BandHeaderAndSkipPrefix) {
  // The header as first written is the empty band data block.
  EXPECT_TRUE(Bytes(kBandHeader.begin(), kBandHeader.end()) == Bytes({0x1B, 0x28, 0x46, 0x00, 0x00}));
  EXPECT_TRUE(Bytes(kSkipPrefix.begin(), kSkipPrefix.end()) == Bytes({0x1B, 0x28, 0x65, 0x02, 0x00}));
}

// Checks which list PlaneListFor returns for each plane set and ink set pair, and that every list
// fits within kLargestCommand.
TEST(CommandLayouts, EveryPlaneList) {
  struct Case {
    int16_t planeSet;
    int16_t inkSet;
    Bytes expected;
  };
  const Case cases[] = {
      {kPlaneSetK, 1, {0x1B, 0x28, 0x4C, 0x01, 0x00, 0x4B}},
      {kPlaneSetLightK, 4, {0x1B, 0x28, 0x4C, 0x01, 0x00, 0x6B}},
      {kPlaneSetBothK, 5, {0x1B, 0x28, 0x4C, 0x02, 0x00, 0x4B, 0x6B}},
      {kPlaneSetAll, 2, {0x1B, 0x28, 0x4C, 0x03, 0x00, 0x43, 0x4D, 0x59}},
      {kPlaneSetAll, 3, {0x1B, 0x28, 0x4C, 0x04, 0x00, 0x43, 0x4D, 0x59, 0x4B}},
      {kPlaneSetAll, 4, {0x1B, 0x28, 0x4C, 0x04, 0x00, 0x43, 0x4D, 0x59, 0x6B}},
      {kPlaneSetAll, 5, {0x1B, 0x28, 0x4C, 0x05, 0x00, 0x43, 0x4D, 0x59, 0x4B, 0x6B}},
      {kPlaneSetAll, 6, {0x1B, 0x28, 0x4C, 0x06, 0x00, 0x43, 0x4D, 0x59, 0x63, 0x6D, 0x6B}},
      {kPlaneSetAll, 7, {0x1B, 0x28, 0x4C, 0x08, 0x00, 0x43, 0x4D, 0x59, 0x6B, 0xC3, 0xCD, 0xD9, 0xEB}},
  };
  for (const Case &c : cases) {
    // The cases have no names, so SCOPED_TRACE tags each failure with the pair being checked.
    SCOPED_TRACE("plane set " + std::to_string(c.planeSet) + ", ink set " + std::to_string(c.inkSet));
    const PlaneList &list = PlaneListFor(c.planeSet, c.inkSet);
    // Only the first list.size bytes are compared; the list's storage past that is ignored.
    EXPECT_TRUE(Bytes(list.bytes.begin(), list.bytes.begin() + list.size) == c.expected);
    EXPECT_LE(list.size, kLargestCommand);
  }
  // The K-only variants do not depend on the ink set.
  for (int16_t inkSet : {1, 3, 5}) EXPECT_EQ(&PlaneListFor(kPlaneSetK, inkSet), &kPlaneListK);
  // Comparing addresses shows that the same shared list object comes back for every ink set tried,
  // not just one with equal bytes.
  for (int16_t inkSet : {4, 5, 6, 7}) EXPECT_EQ(&PlaneListFor(kPlaneSetLightK, inkSet), &kPlaneListLightK);
}

}  // namespace
}  // namespace inkband
