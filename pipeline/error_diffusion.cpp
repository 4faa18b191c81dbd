// Floyd-Steinberg error diffusion in integers: each pixel's error in value
// units is handed on as 7, 3, 5 and 1 sixteenths kept exactly (the rows hold
// sixteenths), and rounded once to value units where it arrives. Every
// plane's chain runs in one lane of a vector, so the planes of a row go
// through it together.
#include "error_diffusion.h"

#include <algorithm>
#include <cstring>

#include "pipeline_state.h"

namespace inkband::pipeline {
namespace {

constexpr int kHalfStep = kLevelUnit / 2;
constexpr int kSkip = 8;         // pixels of a white stretch passed over at once
constexpr int kSixteenths = 16;  // the error rows and shares hold 16 x value units

// A pixel's error is at most about one level step (256) either way: the
// level is the nearest one, or the end of the range that the value, never 0
// or full, lies strictly inside; and the error reaching a pixel is a weighted
// mean of such errors. A sum, an error row entry (9/16 of three errors in
// sixteenths) and the carry (7/16 of one) stay within a few thousand: int16_t
// holds them, and the sixteen-bit lanes below never overflow.

// True when the eight tones of every plane from pixel `low` on are 0.
bool BlankStretch(PlaneRows *rows, int planes, int32_t low) {
  for (int p = 0; p < planes; ++p) {
    uint64_t tones;
    std::memcpy(&tones, rows[p].tones + low, sizeof tones);
    if (tones != 0) return false;
  }
  return true;
}

void PassBlankStretch(PlaneRows *rows, int planes, int32_t low) {
  for (int p = 0; p < planes; ++p) std::memset(rows[p].levels + low, 0, kSkip);
}

#if defined(__GNUC__)
// Eight 16-bit lanes, one a plane (GCC's and Clang's vector extensions: SSE2
// on x86-64, NEON on AArch64, no flag needed).
typedef int16_t Lanes __attribute__((vector_size(2 * kErrorLanes)));
static_assert(sizeof(Lanes) == kErrorLanes * sizeof(int16_t));

Lanes LoadLanes(const int16_t *p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void StoreLanes(int16_t *p, Lanes v) { std::memcpy(p, &v, sizeof v); }

// The next row's error at pixels from .. from + kSkip - 1 is 0: the entries
// that a white stretch passed over would have written, one pixel behind it.
// Whole-vector stores, not a call: white stretches are frequent on text.
void ClearStretchError(int16_t *row, int32_t from) {
  for (int k = 0; k < kSkip; ++k) StoreLanes(row + (from + k) * kErrorLanes, Lanes{});
}

bool AnyLane(Lanes v) {
  uint64_t halves[2];
  std::memcpy(halves, &v, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

template <int kPlanes, int kStep>
void DiffuseSpan(ErrorRows *error, PlaneRows *rows, int32_t first, int32_t end) {
  const uint8_t *tones[kPlanes];
  const uint16_t *value[kPlanes];
  uint8_t *levels[kPlanes];
  Lanes maxValue = {}, full = {};
  for (int p = 0; p < kPlanes; ++p) {
    tones[p] = rows[p].tones;
    value[p] = rows[p].value;
    levels[p] = rows[p].levels;
    maxValue[p] = rows[p].maxValue;
    full[p] = static_cast<int16_t>(rows[p].maxValue * kLevelUnit);
  }
  // now + x * kErrorLanes: pixel x; read at x, then rewritten with the next
  // row's error when the row has passed x.
  int16_t *now = error->now + kErrorLanes;
  Lanes ahead = {}, behind = {}, here = {};  // as in DiffuseRowPortable, a lane a plane
  const Lanes zero = {};
  const int32_t count = end - first;
  int32_t x = kStep > 0 ? first : end - 1;
  for (int32_t i = 0; i < count; ++i, x += kStep) {
    if ((i & (kSkip - 1)) == 0 && i + kSkip <= count && !AnyLane(ahead | behind | here)) {
      const int32_t low = kStep > 0 ? x : x - (kSkip - 1);
      if (BlankStretch(rows, kPlanes, low)) {
        PassBlankStretch(rows, kPlanes, low);
        ClearStretchError(now, low - kStep);
        i += kSkip - 1;
        x += kStep * (kSkip - 1);
        continue;
      }
    }
    Lanes v = {};
    for (int p = 0; p < kPlanes; ++p) v[p] = static_cast<int16_t>(value[p][tones[p][x]]);
    const Lanes sum = v + ((LoadLanes(now + x * kErrorLanes) + ahead + int16_t{kSixteenths / 2}) >> 4);
    Lanes level = (sum + int16_t{kHalfStep}) >> 8;
    level = level < zero ? zero : level;
    level = level > maxValue ? maxValue : level;
    // Paper and full ink stay as they are and pass no error on; the masks
    // are all ones or all zeros a lane.
    const Lanes isFull = v == full;
    const Lanes between = (v != zero) & ~isFull;
    level = (level & between) | (maxValue & isFull);
    const Lanes err = (sum - level * int16_t{kLevelUnit}) & between;
    for (int p = 0; p < kPlanes; ++p) levels[p][x] = static_cast<uint8_t>(level[p]);
    ahead = err * int16_t{7};
    StoreLanes(now + (x - kStep) * kErrorLanes, behind + err * int16_t{3});
    behind = here + err * int16_t{5};
    here = err;
  }
  const int32_t last = x - kStep;
  StoreLanes(now + last * kErrorLanes, behind);
  StoreLanes(now + (last + kStep) * kErrorLanes, here);
}

template <int kPlanes>
void DiffuseAll(ErrorRows *error, PlaneRows *rows, int32_t first, int32_t end, uint32_t row) {
  if ((row & 1) == 0) {
    DiffuseSpan<kPlanes, 1>(error, rows, first, end);
  } else {
    DiffuseSpan<kPlanes, -1>(error, rows, first, end);
  }
}
#endif

// One plane's pass through a row, in plain integers.
template <int kStep>
void DiffusePlane(ErrorRows *error, PlaneRows *rows, int plane, int32_t first, int32_t end) {
  const PlaneRows &r = rows[plane];
  const int full = r.maxValue * kLevelUnit;
  // now[x * kErrorLanes]: pixel x; read at x, then rewritten with the next
  // row's error when the row has passed x.
  int16_t *now = error->now + kErrorLanes + plane;
  int ahead = 0;   // error for the next pixel of this row: 7/16, in sixteenths
  int behind = 0;  // the next row's error at the pixel just passed, still to get its 3/16
  int here = 0;    // the next row's error at this pixel so far (1/16 of the one passed)
  int32_t x = kStep > 0 ? first : end - 1;
  for (int32_t i = 0; i < end - first; ++i, x += kStep) {
    const int value = r.value[r.tones[x]];
    int level = 0;
    int err = 0;
    if (value == full) {
      level = r.maxValue;
    } else if (value != 0) {
      const int sum = value + ((now[x * kErrorLanes] + ahead + kSixteenths / 2) >> 4);
      level = sum + kHalfStep < 0 ? 0 : (sum + kHalfStep) >> 8;
      if (level > r.maxValue) level = r.maxValue;
      err = sum - level * kLevelUnit;
    }
    r.levels[x] = static_cast<uint8_t>(level);
    ahead = err * 7;
    now[(x - kStep) * kErrorLanes] = static_cast<int16_t>(behind + err * 3);
    behind = here + err * 5;
    here = err;
  }
  const int32_t last = x - kStep;
  now[last * kErrorLanes] = static_cast<int16_t>(behind);
  now[(last + kStep) * kErrorLanes] = static_cast<int16_t>(here);
}

// The row has written the next row's error into entries first .. end + 1
// (pixels first - 1 .. end); clears what is left of this row's error on
// either side of them.
void EndRow(ErrorRows *error, int32_t first, int32_t end) {
  const int32_t keptEnd = end + 2;
  std::memset(error->now, 0,
              static_cast<size_t>(std::min(first, error->nowEnd)) * kErrorLanes * sizeof(int16_t));
  if (error->nowEnd > keptEnd)
    std::memset(error->now + keptEnd * kErrorLanes, 0,
                static_cast<size_t>(error->nowEnd - keptEnd) * kErrorLanes * sizeof(int16_t));
  error->nowEnd = keptEnd;
}

}  // namespace

void DiffuseRowPortable(ErrorRows *error, PlaneRows *rows, int planes, int32_t first, int32_t end,
                        uint32_t row) {
  if (first >= end) {
    ClearError(error);
    return;
  }
  for (int p = 0; p < planes; ++p) {
    if ((row & 1) == 0) {
      DiffusePlane<1>(error, rows, p, first, end);
    } else {
      DiffusePlane<-1>(error, rows, p, first, end);
    }
  }
  EndRow(error, first, end);
}

void DiffuseRow(ErrorRows *error, PlaneRows *rows, int planes, int32_t first, int32_t end, uint32_t row) {
#if defined(__GNUC__)
  if (first >= end) {
    ClearError(error);
    return;
  }
  switch (planes) {
    case 1: DiffuseAll<1>(error, rows, first, end, row); break;
    case 2: DiffuseAll<2>(error, rows, first, end, row); break;
    case 3: DiffuseAll<3>(error, rows, first, end, row); break;
    case 4: DiffuseAll<4>(error, rows, first, end, row); break;
    case 5: DiffuseAll<5>(error, rows, first, end, row); break;
    case 6: DiffuseAll<6>(error, rows, first, end, row); break;
    case 7: DiffuseAll<7>(error, rows, first, end, row); break;
    default: DiffuseAll<8>(error, rows, first, end, row); break;
  }
  EndRow(error, first, end);
#else
  DiffuseRowPortable(error, rows, planes, first, end, row);
#endif
}

void ClearError(ErrorRows *error) {
  std::memset(error->now, 0, static_cast<size_t>(error->nowEnd) * kErrorLanes * sizeof(int16_t));
  error->nowEnd = 0;
}

}  // namespace inkband::pipeline
