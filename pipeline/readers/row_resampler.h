// A separable streaming resampler: source rows in, scaled rows out, with only
// a window of horizontally scaled source rows kept. Catmull-Rom cubic where an
// axis enlarges (or keeps its size), the exact pixel-area average where it
// shrinks. Weights are fixed point (14 bits) and sum to exactly one, so a
// flat patch stays flat and a 1:1 axis is an exact copy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace inkband::readers {

constexpr int kWeightBits = 14;  // a weight of 1.0 is 1 << 14

// The source span and weights of one output coordinate.
struct Taps {
  int32_t first = 0;             // first source pixel or row
  std::vector<int32_t> weights;  // one a source pixel from `first`; sum 1 << kWeightBits
};

// Taps of output coordinate `o` of an axis scaled from `in` to `out`, and of
// every output coordinate.
Taps ComputeTap(int32_t in, int32_t out, int32_t o);
std::vector<Taps> ComputeTaps(int32_t in, int32_t out);

// Source rows the window keeps for an axis scaled from `in` to `out`: at
// least the taps of any output row.
int32_t WindowRows(int32_t in, int32_t out);

// Most source rows (or pixels) one output row needs: the window size.
int32_t MaxTaps(const std::vector<Taps> &taps);

struct RowResampler {
  int32_t inWidth = 0, inHeight = 0, outWidth = 0, outHeight = 0;
  int channels = 1;
  int bits = 8;
  std::vector<Taps> columns;        // outWidth entries
  Taps rowTaps;                     // the next output row's, worked out row by row
  int32_t window = 0;               // source rows kept
  std::vector<int32_t> scaled;      // window rows of outWidth * channels, sample * 16
  int32_t fetched = 0;              // source rows scaled so far
  int32_t produced = 0;             // output rows made so far
  std::vector<int64_t> sums;        // one output row being blended
  std::vector<uint16_t> sourceRow;  // one source row widened to 16 bits
};

// Most source rows a window may hold (shrinking by more is refused).
constexpr int32_t kMaxWindowRows = 64;

// Sets up a resampler; false with a message when the shrink is too strong.
bool StartResampler(RowResampler *resampler, int32_t inWidth, int32_t inHeight, int32_t outWidth,
                    int32_t outHeight, int channels, int bits, std::string *error);

// Source rows come through `fetch(row)` (bits-wide samples, inWidth *
// channels), in order, as the next output row needs them. Writes output row
// `produced` (outWidth * channels samples of `bits`) into `out`.
template <typename Fetch>
bool ResampleNextRow(RowResampler &resampler, void *out, Fetch &&fetch, std::string *error);

// The parts ResampleNextRow is made of.
void ScaleSourceRow(RowResampler &resampler, const void *source);
void BlendWindow(RowResampler &resampler, const Taps &taps, void *out);

template <typename Fetch>
bool ResampleNextRow(RowResampler &resampler, void *out, Fetch &&fetch, std::string *error) {
  resampler.rowTaps = ComputeTap(resampler.inHeight, resampler.outHeight, resampler.produced);
  const Taps &taps = resampler.rowTaps;
  const int32_t last = taps.first + static_cast<int32_t>(taps.weights.size()) - 1;
  while (resampler.fetched <= last) {
    if (!fetch(resampler.sourceRow.data(), error)) return false;
    ScaleSourceRow(resampler, resampler.sourceRow.data());
    ++resampler.fetched;
  }
  BlendWindow(resampler, taps, out);
  ++resampler.produced;
  return true;
}

}  // namespace inkband::readers
