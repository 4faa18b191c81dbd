// The eight-plane set's split table: how each of the eight printer planes is
// made from one of the four rendered 4-bit planes.
#pragma once

#include <array>
#include <cstdint>

namespace inkband {

struct SplitRow {
  int8_t inputPlane;            // input plane the output plane is taken from
  int8_t outShift;              // output depth as a shift: 1 (4 bits) or 2 (2 bits)
  int8_t maxValue;              // input values above it count as 0
  std::array<uint8_t, 10> map;  // output level by input value
};

// Is every row self-consistent: its input plane one of the four, its output
// depth 2 or 4 bits, its accepted values inside the map, level 0 for input 0,
// every level printable at the output depth, and 0 past the accepted values?
constexpr bool SplitRowsAreSound(const std::array<SplitRow, 8> &table) {
  for (const SplitRow &row : table) {
    if (row.inputPlane < 0 || row.inputPlane > 3 || row.outShift < 1 || row.outShift > 2 ||
        row.maxValue < 0 || row.maxValue >= static_cast<int>(row.map.size()) || row.map[0] != 0) {
      return false;
    }
    const int outMask = (1 << (8 >> row.outShift)) - 1;
    for (int v = 0; v < static_cast<int>(row.map.size()); ++v) {
      if ((row.map[v] & ~outMask) != 0 || (v > row.maxValue && row.map[v] != 0)) {
        return false;
      }
    }
  }
  return true;
}

// Columns: input plane, output depth as a shift (1: 4 bits, 2: 2 bits),
// largest accepted input value, output level for input value 0, 1, 2, ...
// Input planes 0 and 1 share two maps with their roles exchanged; so do the
// two outputs of planes 2 and 3, plane 3 accepting only 0 .. 4.
inline constexpr std::array<SplitRow, 8> kSplitTable = {{
    {0, 1, 9, {0, 0, 1, 3, 3, 6, 6, 4, 9, 9}},   // 0
    {1, 1, 9, {0, 1, 1, 1, 3, 3, 6, 9, 8, 11}},  // 1
    {2, 2, 7, {0, 1, 2, 2, 2, 3, 3, 3, 0, 0}},   // 2
    {3, 2, 4, {0, 1, 2, 2, 2, 0, 0, 0, 0, 0}},   // 3
    {0, 1, 9, {0, 1, 1, 1, 3, 3, 6, 9, 8, 11}},  // 4
    {1, 1, 9, {0, 0, 1, 3, 3, 6, 6, 4, 9, 9}},   // 5
    {2, 2, 7, {0, 0, 0, 1, 2, 1, 2, 3, 0, 0}},   // 6
    {3, 2, 4, {0, 0, 0, 1, 2, 0, 0, 0, 0, 0}},   // 7
}};
static_assert(SplitRowsAreSound(kSplitTable));

}  // namespace inkband
