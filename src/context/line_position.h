// Where a line lies on the page: its row within its band and its band, from
// its line number. Line preparation and line submission share it.
#pragma once

#include <bit>
#include <cstdint>

#include "context/context.h"

namespace inkband {

// Row, band and line number of a line: row = lineNumber % linesPerBand and
// band = lineNumber / linesPerBand, truncating toward zero (a negative line
// number gives a row of the same sign). A linesPerBand below 1, which the page
// set-up never leaves, counts as 1. Runs for every line, so it is inline.
inline void SetLinePosition(LineState *state, int32_t lineNumber, int16_t linesPerBand) {
  const int32_t lines = linesPerBand < 1 ? 1 : linesPerBand;
  state->lineNumber = lineNumber;
  if (lineNumber >= 0 && (lines & (lines - 1)) == 0) {
    // Bands are 1, 8 or 16 lines: every line pays a shift, not a division.
    state->row = static_cast<int16_t>(lineNumber & (lines - 1));
    state->band = lineNumber >> std::countr_zero(static_cast<uint32_t>(lines));
    return;
  }
  state->row = static_cast<int16_t>(lineNumber % lines);  // |row| < linesPerBand
  state->band = lineNumber / lines;
}

}  // namespace inkband
