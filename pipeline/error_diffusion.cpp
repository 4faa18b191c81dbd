// Floyd-Steinberg error diffusion in integers: each pixel's error in value
// units is handed on as 7, 3, 5 and 1 sixteenths kept exactly (the rows hold
// sixteenths), and rounded once to value units where it arrives.
#include "error_diffusion.h"

#include <cstring>
#include <utility>

#include "pipeline_state.h"

namespace inkband::pipeline {
namespace {

constexpr int kHalfStep = kLevelUnit / 2;
constexpr int kSkip = 8;         // pixels of a white stretch passed over at once
constexpr int kSixteenths = 16;  // the error rows and shares hold 16 x value units

// A pixel's error is at most about one level step (256) either way: the
// level is the nearest one, or the end of the range that the value, never 0
// or full, lies strictly inside; and the error reaching a pixel is a weighted
// mean of such errors. An error row entry holds at most 9/16 of three of
// them in sixteenths, about 9 x 256 + rounding: int16_t holds it.

// One plane's pass through a row.
struct Chain {
  const uint8_t *tones;
  const uint16_t *value;
  uint8_t *levels;
  const int16_t *now;  // now[x]: error reaching pixel x
  int16_t *next;       // next[-1 .. width]
  int maxValue;
  int full;
  int ahead;   // error for the next pixel of this row: 7/16, in sixteenths
  int behind;  // the next row's error at the pixel just passed, still to get its 3/16
  int here;    // the next row's error at this pixel so far (1/16 of the one passed)
};

template <int kPlanes, int kStep>
void DiffuseSpan(PlaneRows *rows, int32_t first, int32_t end) {
  Chain chains[kPlanes];
  for (int p = 0; p < kPlanes; ++p) {
    chains[p] = {rows[p].tones,
                 rows[p].value,
                 rows[p].levels,
                 rows[p].errorNow + 1,
                 rows[p].errorNext + 1,
                 rows[p].maxValue,
                 rows[p].maxValue * kLevelUnit,
                 0,
                 0,
                 0};
  }
  const int32_t count = end - first;
  int32_t x = kStep > 0 ? first : end - 1;
  for (int32_t i = 0; i < count; ++i, x += kStep) {
    // Paper with no error in flight: pass eight pixels at once. Their levels
    // are 0, and the next row's error there stays 0 (errorNext is clear).
    // Looked for every eighth pixel only, so that inked stretches pay little.
    if ((i & (kSkip - 1)) == 0 && i + kSkip <= count) {
      bool blank = true;
      const int32_t low = kStep > 0 ? x : x - (kSkip - 1);
      for (int p = 0; p < kPlanes; ++p) {
        uint64_t tones;
        std::memcpy(&tones, chains[p].tones + low, sizeof tones);
        blank = blank && tones == 0 && (chains[p].ahead | chains[p].behind | chains[p].here) == 0;
      }
      if (blank) {
        for (int p = 0; p < kPlanes; ++p) std::memset(chains[p].levels + low, 0, kSkip);
        i += kSkip - 1;
        x += kStep * (kSkip - 1);
        continue;
      }
    }
    for (int p = 0; p < kPlanes; ++p) {
      Chain &c = chains[p];
      const int value = c.value[c.tones[x]];
      int level;
      int error;
      // Paper and full ink stay as they are and pass no error on; one
      // unsigned compare finds the values strictly between.
      if (static_cast<unsigned>(value - 1) < static_cast<unsigned>(c.full - 1)) [[likely]] {
        const int sum = value + ((c.now[x] + c.ahead + kSixteenths / 2) >> 4);
        level = (sum + kHalfStep) >> 8;
        if (static_cast<unsigned>(level) > static_cast<unsigned>(c.maxValue)) [[unlikely]] {
          level = level < 0 ? 0 : c.maxValue;
        }
        error = sum - level * kLevelUnit;
      } else {
        level = value == 0 ? 0 : c.maxValue;
        error = 0;
      }
      c.levels[x] = static_cast<uint8_t>(level);
      // Shares in sixteenths of a value unit, divided once where they arrive.
      c.ahead = error * 7;
      c.next[x - kStep] = static_cast<int16_t>(c.behind + error * 3);
      c.behind = c.here + error * 5;
      c.here = error;
    }
  }
  // The pixel after the last one passed, and the one past it.
  const int32_t last = x - kStep;
  for (int p = 0; p < kPlanes; ++p) {
    chains[p].next[last] = static_cast<int16_t>(chains[p].next[last] + chains[p].behind);
    chains[p].next[last + kStep] = static_cast<int16_t>(chains[p].next[last + kStep] + chains[p].here);
  }
}

template <int kPlanes>
void DiffuseAll(PlaneRows *rows, int32_t first, int32_t end, uint32_t row) {
  if ((row & 1) == 0) {
    DiffuseSpan<kPlanes, 1>(rows, first, end);
  } else {
    DiffuseSpan<kPlanes, -1>(rows, first, end);
  }
}

}  // namespace

void DiffuseRow(PlaneRows *rows, int planes, int32_t first, int32_t end, uint32_t row) {
  switch (planes) {
    case 1: DiffuseAll<1>(rows, first, end, row); break;
    case 2: DiffuseAll<2>(rows, first, end, row); break;
    case 3: DiffuseAll<3>(rows, first, end, row); break;
    case 4: DiffuseAll<4>(rows, first, end, row); break;
    case 5: DiffuseAll<5>(rows, first, end, row); break;
    case 6: DiffuseAll<6>(rows, first, end, row); break;
    case 7: DiffuseAll<7>(rows, first, end, row); break;
    default: DiffuseAll<8>(rows, first, end, row); break;
  }
  // The next row's error lies in entries first .. end + 1 (pixels first - 1 ..
  // end); the rest of errorNext is still clear.
  for (int p = 0; p < planes; ++p) {
    PlaneRows &r = rows[p];
    std::memset(r.errorNow, 0, static_cast<size_t>(r.errorNowEnd) * sizeof(int16_t));
    std::swap(r.errorNow, r.errorNext);
    r.errorNowEnd = end + 2;
  }
}

void ClearError(PlaneRows *rows) {
  std::memset(rows->errorNow, 0, static_cast<size_t>(rows->errorNowEnd) * sizeof(int16_t));
  rows->errorNowEnd = 0;
}

}  // namespace inkband::pipeline
