// The vector error diffusion against its plain definition: the same levels
// and the same error rows, row after row, for every plane count and depth,
// on random tones through rising and falling value tables.
#include "error_diffusion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "pipeline_state.h"

namespace inkband::pipeline {
namespace {

// One side of the comparison: rows and error rows of its own.
struct DiffusionRows {
  std::vector<std::vector<uint8_t>> levels;
  std::vector<int16_t> now;
  PlaneRows planes[INKBAND_PAGE_MAX_PLANES] = {};
  ErrorRows error = {};

  DiffusionRows(int planeCount, int32_t width, const std::vector<std::vector<uint8_t>> &tones,
                const std::vector<std::vector<uint16_t>> &values, const std::vector<int> &maxValues)
      : levels(planeCount, std::vector<uint8_t>(width + 8, 0)), now((width + 2) * kErrorLanes, 0) {
    for (int p = 0; p < planeCount; ++p) {
      planes[p].tones = tones[p].data();
      planes[p].value = values[p].data();
      planes[p].levels = levels[p].data();
      planes[p].maxValue = static_cast<int16_t>(maxValues[p]);
    }
    error.now = now.data();
  }
};

TEST(ErrorDiffusionTest, VectorFormMatchesPlainDefinition) {
  std::mt19937 random(20261217);
  constexpr int32_t kWidth = 203;
  const int depths[] = {1, 2, 3, 15, 9, 7, 4};
  for (int planeCount = 1; planeCount <= INKBAND_PAGE_MAX_PLANES; ++planeCount) {
    std::vector<std::vector<uint8_t>> tones(planeCount, std::vector<uint8_t>(kWidth + 8, 0));
    std::vector<std::vector<uint16_t>> values(planeCount, std::vector<uint16_t>(kTones));
    std::vector<int> maxValues(planeCount);
    for (int p = 0; p < planeCount; ++p) {
      maxValues[p] = depths[(p + planeCount) % 7];
      const bool falling = p % 3 == 2;  // like a light ink fading under its dark one
      for (int t = 0; t < kTones; ++t) {
        const int rising = t * maxValues[p] * kLevelUnit / (kTones - 1);
        values[p][t] =
            static_cast<uint16_t>(falling && t > 128 ? maxValues[p] * kLevelUnit - rising : rising);
      }
    }
    DiffusionRows vector(planeCount, kWidth, tones, values, maxValues);
    DiffusionRows plain(planeCount, kWidth, tones, values, maxValues);
    for (uint32_t row = 0; row < 24; ++row) {
      // Stretches of paper, full ink and random tones, at random places.
      for (auto &plane : tones) {
        for (int32_t x = 0; x < kWidth; ++x) {
          const unsigned kind = (static_cast<unsigned>(x) / 17 + row + random() % 2) % 4;
          plane[x] = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<uint8_t>(random());
        }
        // Every third row, paper across all planes after full ink: a white
        // stretch that the vector form passes over at once, under a row of
        // random tones that must find no error left there.
        if (row % 3 == 0) {
          std::fill(plane.begin() + 60, plane.begin() + 64, uint8_t{255});
          std::fill(plane.begin() + 64, plane.begin() + 96, uint8_t{0});
        }
      }
      const int32_t first = 8 * static_cast<int32_t>(random() % 4);
      const int32_t end = kWidth - static_cast<int32_t>(random() % 20);
      DiffuseRow(&vector.error, vector.planes, planeCount, first, end, row);
      DiffuseRowPortable(&plain.error, plain.planes, planeCount, first, end, row);
      for (int p = 0; p < planeCount; ++p) {
        ASSERT_EQ(vector.levels[p], plain.levels[p])
            << planeCount << " planes, row " << row << ", plane " << p;
      }
      ASSERT_EQ(std::vector<int16_t>(vector.error.now, vector.error.now + vector.now.size()),
                std::vector<int16_t>(plain.error.now, plain.error.now + plain.now.size()))
          << planeCount << " planes, row " << row;
      // The next row's error reaches pixels first - 1 .. end only (entries
      // first .. end + 1): none is left of the rows before.
      for (size_t i = 0; i < vector.now.size(); ++i) {
        if (i >= static_cast<size_t>(first) * kErrorLanes && i < static_cast<size_t>(end + 2) * kErrorLanes)
          continue;
        ASSERT_EQ(vector.now[i], 0) << planeCount << " planes, row " << row << ", entry " << i;
      }
    }
  }
}

}  // namespace
}  // namespace inkband::pipeline
