// The resampler's weights: every output coordinate's taps lie inside the
// source and sum to exactly one, for enlarging, shrinking and 1:1 axes; a
// 16-bit flat patch stays flat at full scale.
#include "row_resampler.h"

#include <gtest/gtest.h>

#include <numeric>

namespace inkband::readers {
namespace {

TEST(RowResampler, TapsStayInsideTheSourceAndSumToOne) {
  const std::pair<int32_t, int32_t> axes[] = {{1, 1},       {1, 7},    {7, 1},    {10, 10},
                                              {10, 13},     {13, 10},  {3, 1000}, {1000, 3},
                                              {4960, 4818}, {997, 61}, {61, 997}, {62, 1}};
  for (const auto &[in, out] : axes) {
    SCOPED_TRACE(std::to_string(in) + " to " + std::to_string(out));
    const std::vector<Taps> taps = ComputeTaps(in, out);
    ASSERT_EQ(taps.size(), static_cast<size_t>(out));
    EXPECT_LE(MaxTaps(taps), WindowRows(in, out));
    int32_t previousFirst = 0;
    for (const Taps &t : taps) {
      ASSERT_GE(t.first, previousFirst);  // the window only moves forward
      ASSERT_GE(t.first, 0);
      ASSERT_LE(t.first + static_cast<int32_t>(t.weights.size()), in);
      ASSERT_EQ(std::accumulate(t.weights.begin(), t.weights.end(), 0), 1 << kWeightBits);
      previousFirst = t.first;
    }
    if (in == out) {
      for (int32_t o = 0; o < out; ++o) {
        // 1:1 is a copy: all the weight on the same source pixel.
        const Taps &t = taps[static_cast<size_t>(o)];
        for (size_t i = 0; i < t.weights.size(); ++i) {
          EXPECT_EQ(t.weights[i], t.first + static_cast<int32_t>(i) == o ? 1 << kWeightBits : 0) << o;
        }
      }
    }
  }
}

TEST(RowResampler, SixteenBitFullScaleStaysFull) {
  for (const auto &[inSize, outSize] : {std::pair{5, 17}, std::pair{17, 5}, std::pair{9, 9}}) {
    const int32_t in = inSize, out = outSize;  // lambdas capture variables, not bindings
    RowResampler resampler;
    std::string error;
    ASSERT_TRUE(StartResampler(&resampler, in, in, out, out, 3, 16, &error)) << error;
    auto fetch = [&](void *row, std::string *) {
      std::fill_n(static_cast<uint16_t *>(row), static_cast<size_t>(in) * 3, uint16_t{65535});
      return true;
    };
    std::vector<uint16_t> row(static_cast<size_t>(out) * 3);
    for (int32_t y = 0; y < out; ++y) {
      ASSERT_TRUE(ResampleNextRow(resampler, row.data(), fetch, &error));
      for (uint16_t sample : row) ASSERT_EQ(sample, 65535) << in << " to " << out;
    }
  }
}

}  // namespace
}  // namespace inkband::readers
