// The eight-plane preview: joining a colour's two printer planes gives back
// the level the page was rendered at, for every value of every input plane,
// through the split maps of the library's page format.
#include "preview.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "decoder/stream_decoder.h"
#include "inkband_page.h"
#include "pixel_packing.h"
#include "print_setup.h"

namespace inkband::cli {
namespace {

// A plane whose line 0 holds one pixel at `level`, packed at `bits` bits.
tools::DecodedPlane OnePixelPlane(uint8_t letter, int bits, int level) {
  tools::DecodedPlane plane;
  plane.letter = letter;
  const std::vector<uint8_t> levels = {static_cast<uint8_t>(level)};
  std::vector<uint8_t> bytes;
  PackLevels(levels, bits, &bytes);
  plane.widestRow = bytes.size();
  plane.rows.push_back({0, bytes});
  return plane;
}

TEST(EightPlanePreview, JoinsBothPlanesBackIntoTheRenderedLevel) {
  PrintSetup eight;
  ASSERT_TRUE(ResolvePrintSetup({.quality = 0, .media = 51}, &eight));
  ASSERT_EQ(eight.inkSet, INKBAND_INK_SET_EIGHT_PLANE);
  for (int i = 0; i < eight.inputPlanes; ++i) {
    const PlaneFormat &rendered = eight.input[i];
    // The reference: the rendered plane sent alone, at its own depth and range.
    PrintSetup alone = eight;
    alone.inkSet = INKBAND_INK_SET_CMY_LIGHT_K;
    alone.outputPlanes = 1;
    alone.output[0] = rendered;
    for (int level = 0; level <= rendered.maxLevel; ++level) {
      tools::DecodedPage split;
      for (int j = 0; j < eight.outputPlanes; ++j) {
        const InkbandSplitMap &map = eight.split[j];
        if (map.inputPlane != i) continue;
        split.planes.push_back(
            OnePixelPlane(eight.output[j].letter, eight.output[j].bits, map.levels[level]));
      }
      ASSERT_EQ(split.planes.size(), 2u) << PlaneName(rendered);
      tools::DecodedPage reference;
      reference.planes.push_back(OnePixelPlane(rendered.letter, rendered.bits, level));
      EXPECT_EQ(RenderPreview(split, eight, 1, 1).pixels, RenderPreview(reference, alone, 1, 1).pixels)
          << PlaneName(rendered) << " at level " << level;
    }
  }
}

}  // namespace
}  // namespace inkband::cli
