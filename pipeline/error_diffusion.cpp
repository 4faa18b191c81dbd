// Floyd-Steinberg error diffusion in integers: value units, a 16th of the
// error per weight step, the rounding remainder kept in the 7/16 share so no
// error is lost.
#include "error_diffusion.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "pipeline_state.h"

namespace inkband::pipeline {
namespace {

constexpr int kHalfStep = kLevelUnit / 2;

// The error rows' bound: a pixel's error is at most about one level step
// either way, and the error reaching a pixel is a weighted mean of such
// errors, so int16_t holds it with room to spare.

template <int kStep>
void DiffuseSpan(PlaneRows *rows, int32_t first, int32_t end) {
  const uint16_t *values = rows->values;
  uint8_t *levels = rows->levels;
  const int16_t *now = rows->errorNow + 1;  // now[x]: error reaching pixel x
  int16_t *next = rows->errorNext + 1;      // next[-1 .. width]
  const int maxValue = rows->maxValue;
  const int full = maxValue * kLevelUnit;
  int ahead = 0;  // the 7/16 share for the next pixel of this row
  const int32_t count = end - first;
  int32_t x = kStep > 0 ? first : end - 1;
  for (int32_t i = 0; i < count; ++i, x += kStep) {
    const int value = values[x];
    if (value == 0 || value == full) {
      levels[x] = static_cast<uint8_t>(value == 0 ? 0 : maxValue);
      ahead = 0;
      continue;
    }
    const int sum = value + now[x] + ahead;
    const int level = std::clamp((sum + kHalfStep) >> 8, 0, maxValue);
    levels[x] = static_cast<uint8_t>(level);
    const int error = sum - level * kLevelUnit;
    const int one = error >> 4;          // floor(error / 16)
    const int three = (error * 3) >> 4;  // floor(3 error / 16)
    const int five = (error * 5) >> 4;
    ahead = error - one - three - five;  // 7/16 and the remainders
    next[x - kStep] = static_cast<int16_t>(next[x - kStep] + three);
    next[x] = static_cast<int16_t>(next[x] + five);
    next[x + kStep] = static_cast<int16_t>(next[x + kStep] + one);
  }
}

}  // namespace

void DiffuseRow(PlaneRows *rows, int32_t first, int32_t end, uint32_t row) {
  if ((row & 1) == 0) {
    DiffuseSpan<1>(rows, first, end);
  } else {
    DiffuseSpan<-1>(rows, first, end);
  }
  // The next row's error lies in entries first .. end + 1 (pixels first - 1 ..
  // end); the rest of errorNext is still clear.
  std::memset(rows->errorNow, 0, static_cast<size_t>(rows->errorNowEnd) * sizeof(int16_t));
  std::swap(rows->errorNow, rows->errorNext);
  rows->errorNowEnd = end > first ? end + 2 : 0;
}

void ClearError(PlaneRows *rows) {
  std::memset(rows->errorNow, 0, static_cast<size_t>(rows->errorNowEnd) * sizeof(int16_t));
  rows->errorNowEnd = 0;
}

}  // namespace inkband::pipeline
