// Resampling weights and the two passes of the streaming resampler.
#include "row_resampler.h"

#include <algorithm>
#include <cmath>

namespace inkband::readers {
namespace {

constexpr int32_t kOne = 1 << kWeightBits;
constexpr int kScaledFraction = 4;  // the window holds samples * 16

// Catmull-Rom cubic (B = 0, C = 1/2), support [-2, 2].
double CatmullRom(double t) {
  t = std::fabs(t);
  if (t < 1) return 1.5 * t * t * t - 2.5 * t * t + 1;
  if (t < 2) return -0.5 * t * t * t + 2.5 * t * t - 4 * t + 2;
  return 0;
}

// Quantises weights so that they sum to exactly kOne: the largest takes the
// rounding difference.
std::vector<int32_t> Quantise(const std::vector<double> &weights) {
  double sum = 0;
  for (double w : weights) sum += w;
  std::vector<int32_t> out(weights.size());
  int32_t total = 0;
  size_t largest = 0;
  for (size_t i = 0; i < weights.size(); ++i) {
    out[i] = static_cast<int32_t>(std::lround(weights[i] / sum * kOne));
    total += out[i];
    if (out[i] > out[largest]) largest = i;
  }
  out[largest] += kOne - total;
  return out;
}

}  // namespace

Taps ComputeTap(int32_t in, int32_t out, int32_t o) {
  const double scale = static_cast<double>(out) / in;
  std::vector<double> weights;
  int32_t first = 0;
  if (scale >= 1) {
    // Enlarging: the cubic around the output pixel's centre in the source.
    const double centre = (o + 0.5) / scale - 0.5;
    const int32_t base = static_cast<int32_t>(std::floor(centre));
    first = std::clamp(base - 1, 0, in - 1);
    const int32_t last = std::clamp(base + 2, 0, in - 1);
    weights.assign(static_cast<size_t>(last - first + 1), 0.0);
    for (int32_t i = base - 1; i <= base + 2; ++i) {
      weights[static_cast<size_t>(std::clamp(i, 0, in - 1) - first)] += CatmullRom(centre - i);
    }
  } else {
    // Shrinking: each source pixel weighs by how much of it the output pixel
    // covers.
    const double start = o / scale;
    const double end = (o + 1) / scale;
    first = std::min(static_cast<int32_t>(std::floor(start)), in - 1);
    const int32_t last = std::min(static_cast<int32_t>(std::ceil(end)) - 1, in - 1);
    for (int32_t i = first; i <= last; ++i) {
      weights.push_back(std::max(0.0, std::min<double>(end, i + 1) - std::max<double>(start, i)));
    }
  }
  return Taps{first, Quantise(weights)};
}

std::vector<Taps> ComputeTaps(int32_t in, int32_t out) {
  std::vector<Taps> taps(static_cast<size_t>(out));
  for (int32_t o = 0; o < out; ++o) taps[static_cast<size_t>(o)] = ComputeTap(in, out, o);
  return taps;
}

int32_t WindowRows(int32_t in, int32_t out) {
  // Enlarging: the cubic's four taps. Shrinking: an output pixel covers
  // in / out source pixels, touching at most one more.
  const int64_t most = out >= in ? 4 : (int64_t{in} + out - 1) / out + 1;
  return static_cast<int32_t>(std::min<int64_t>(most, in));
}

int32_t MaxTaps(const std::vector<Taps> &taps) {
  size_t most = 1;
  for (const Taps &t : taps) most = std::max(most, t.weights.size());
  return static_cast<int32_t>(most);
}

bool StartResampler(RowResampler *resampler, int32_t inWidth, int32_t inHeight, int32_t outWidth,
                    int32_t outHeight, int channels, int bits, std::string *error) {
  // A window row is outWidth * channels samples: shrinking a tall image into
  // a few rows would keep too many of them.
  if (static_cast<int64_t>(inHeight) > static_cast<int64_t>(outHeight) * (kMaxWindowRows - 2) ||
      static_cast<int64_t>(inWidth) > static_cast<int64_t>(outWidth) * 1024) {
    *error = "the image would shrink from " + std::to_string(inWidth) + " x " + std::to_string(inHeight) +
             " to " + std::to_string(outWidth) + " x " + std::to_string(outHeight) +
             " dots, more than 62 times: give it a lower resolution first";
    return false;
  }
  RowResampler &r = *resampler;
  r = RowResampler{};
  r.inWidth = inWidth;
  r.inHeight = inHeight;
  r.outWidth = outWidth;
  r.outHeight = outHeight;
  r.channels = channels;
  r.bits = bits;
  r.columns = ComputeTaps(inWidth, outWidth);
  r.window = WindowRows(inHeight, outHeight);
  r.scaled.assign(
      static_cast<size_t>(r.window) * static_cast<size_t>(outWidth) * static_cast<size_t>(channels), 0);
  r.sums.assign(static_cast<size_t>(outWidth) * static_cast<size_t>(channels), 0);
  r.sourceRow.assign(static_cast<size_t>(inWidth) * static_cast<size_t>(channels), 0);
  return true;
}

namespace {

// Horizontal pass: |sum of weights| stays under 1.25 (the cubic's lobes), so
// a 16-bit sample times the weights fits 32 bits.
template <typename Sample, size_t kChannels>
void ScaleRow(const RowResampler &r, const Sample *in, int32_t *out) {
  constexpr int32_t kRound = 1 << (kWeightBits - kScaledFraction - 1);
  for (size_t x = 0; x < static_cast<size_t>(r.outWidth); ++x) {
    const Taps &taps = r.columns[x];
    const Sample *pixel = in + static_cast<size_t>(taps.first) * kChannels;
    int32_t sums[kChannels];
    for (size_t c = 0; c < kChannels; ++c) sums[c] = kRound;
    for (int32_t w : taps.weights) {
      for (size_t c = 0; c < kChannels; ++c) sums[c] += w * static_cast<int32_t>(pixel[c]);
      pixel += kChannels;
    }
    // Keep 4 fractional bits: samples * 16.
    for (size_t c = 0; c < kChannels; ++c)
      out[x * kChannels + c] = sums[c] >> (kWeightBits - kScaledFraction);
  }
}

template <typename Sample>
void ScaleRow(const RowResampler &r, const Sample *in, int32_t *out) {
  switch (r.channels) {
    case 1: ScaleRow<Sample, 1>(r, in, out); break;
    case 3: ScaleRow<Sample, 3>(r, in, out); break;
    default: ScaleRow<Sample, 4>(r, in, out); break;
  }
}

// Vertical pass: 8-bit rows blend in 32 bits (5100 * 20480 at most), 16-bit
// rows in 64.
template <typename Sample, typename Sum>
void BlendRows(RowResampler &r, const Taps &taps, Sample *out) {
  constexpr int kShift = kWeightBits + kScaledFraction;
  constexpr Sum kFull = sizeof(Sample) == 2 ? 65535 : 255;
  const size_t samples = static_cast<size_t>(r.outWidth) * static_cast<size_t>(r.channels);
  Sum *sums = reinterpret_cast<Sum *>(r.sums.data());
  std::fill_n(sums, samples, Sum{1} << (kShift - 1));
  for (size_t t = 0; t < taps.weights.size(); ++t) {
    const Sum weight = taps.weights[t];
    const int32_t *row =
        r.scaled.data() + static_cast<size_t>((taps.first + static_cast<int32_t>(t)) % r.window) * samples;
    for (size_t i = 0; i < samples; ++i) sums[i] += weight * row[i];
  }
  // Clamped: the cubic's lobes may overshoot.
  for (size_t i = 0; i < samples; ++i)
    out[i] = static_cast<Sample>(std::clamp<Sum>(sums[i] >> kShift, 0, kFull));
}

}  // namespace

void ScaleSourceRow(RowResampler &r, const void *source) {
  int32_t *out = r.scaled.data() + static_cast<size_t>(r.fetched % r.window) *
                                       static_cast<size_t>(r.outWidth) * static_cast<size_t>(r.channels);
  if (r.bits == 16) {
    ScaleRow(r, static_cast<const uint16_t *>(source), out);
  } else {
    ScaleRow(r, static_cast<const uint8_t *>(source), out);
  }
}

void BlendWindow(RowResampler &r, const Taps &taps, void *out) {
  if (r.bits == 16) {
    BlendRows<uint16_t, int64_t>(r, taps, static_cast<uint16_t *>(out));
  } else {
    BlendRows<uint8_t, int32_t>(r, taps, static_cast<uint8_t *>(out));
  }
}

}  // namespace inkband::readers
