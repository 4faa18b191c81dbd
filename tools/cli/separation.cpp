// Pixel separation: channel amounts, under-colour removal, dark and light
// inks.
#include "separation.h"

#include <algorithm>

namespace inkband::cli {

namespace {

// Ink values used as indices into the four channel amounts and Separation::channels.
constexpr int kCyan = static_cast<int>(Ink::kCyan);
constexpr int kMagenta = static_cast<int>(Ink::kMagenta);
constexpr int kYellow = static_cast<int>(Ink::kYellow);
constexpr int kBlack = static_cast<int>(Ink::kBlack);

// Maps 0 .. 255 onto 0 .. 1: 255 gives 1.
float Unit(uint8_t sample) { return sample * (1.0f / 255.0f); }

// Rec. 601 luma of light values 0 .. 1.
float Luma(float r, float g, float b) { return 0.299f * r + 0.587f * g + 0.114f * b; }

}  // namespace

Separation MakeSeparation(const PrintSetup &setup) {
  Separation separation;
  // A later plane with the same ink and lightness replaces an earlier one in its slot.
  separation.planes = setup.inputPlanes;
  for (int plane = 0; plane < setup.inputPlanes; ++plane) {
    const PlaneFormat &format = setup.input[plane];
    Separation::Inks &inks = separation.channels[static_cast<int>(format.ink)];
    (format.light ? inks.light : inks.dark) = plane;
  }
  for (int channel : {kCyan, kMagenta, kYellow}) {
    const Separation::Inks &inks = separation.channels[channel];
    // If cyan, magenta or yellow has no plane at all, the set is treated as black-only and every
    // pixel prints through luma.
    if (inks.dark < 0 && inks.light < 0) separation.blackOnly = true;
  }
  return separation;
}

std::array<float, 4> ChannelAmounts(ColorModel model, const uint8_t *pixel, bool blackOnly) {
  std::array<float, 4> amounts = {};
  switch (model) {
    case ColorModel::kGray: amounts[kBlack] = 1.0f - Unit(pixel[0]); return amounts;
    case ColorModel::kRgb: {
      const float r = Unit(pixel[0]), g = Unit(pixel[1]), b = Unit(pixel[2]);
      if (blackOnly) {
        amounts[kBlack] = 1.0f - Luma(r, g, b);
        return amounts;
      }
      const float c = 1.0f - r, m = 1.0f - g, y = 1.0f - b;
      const float k = std::min({c, m, y});
      return {c - k, m - k, y - k, k};
    }
    case ColorModel::kCmyk: {
      for (int i = 0; i < 4; ++i) amounts[i] = Unit(pixel[i]);
      if (blackOnly) {
        const float white = 1.0f - amounts[kBlack];
        // The colour a CMYK pixel would print is reduced to luma: C = M = Y = 0 with K = 0.25
        // gives luma 0.75 and so black 0.25.
        const float luma = Luma((1.0f - amounts[kCyan]) * white, (1.0f - amounts[kMagenta]) * white,
                                (1.0f - amounts[kYellow]) * white);
        return {0.0f, 0.0f, 0.0f, 1.0f - luma};
      }
      return amounts;
    }
  }
  return amounts;
}

void SeparatePixel(const Separation &separation, ColorModel model, const uint8_t *pixel, float *amounts) {
  // Every plane is zeroed first, so planes whose channel is never assigned print no ink.
  std::array<float, 4> channels = ChannelAmounts(model, pixel, separation.blackOnly);
  for (int plane = 0; plane < separation.planes; ++plane) amounts[plane] = 0.0f;

  // Black first: what its inks cannot print goes to the colours as process
  // black.
  for (int channel : {kBlack, kCyan, kMagenta, kYellow}) {
    const Separation::Inks &inks = separation.channels[channel];
    const float amount = std::clamp(channels[channel], 0.0f, 1.0f);
    // The share above the light ink's density, rescaled to 0 .. 1: an amount of 2/3 gives 0.5.
    const float dark = std::max(0.0f, (amount - kLightInkDensity) / (1.0f - kLightInkDensity));
    float processBlack = 0.0f;
    if (inks.light < 0 && inks.dark < 0) {
      processBlack = amount;
    } else if (inks.light < 0) {
      amounts[inks.dark] = amount;
    } else if (inks.dark >= 0) {
      amounts[inks.dark] = dark;
      // For amount 2/3: dark 0.5, light 1 - 0.5 = 0.5, printed density 0.5 + 0.5 / 3 = 2/3.
      amounts[inks.light] = amount <= kLightInkDensity ? amount / kLightInkDensity : 1.0f - dark;
    } else {
      // For amount 0.6: the light ink saturates at 1 and the rest, (0.6 - 1/3) / (2/3) = 0.4,
      // becomes process black.
      amounts[inks.light] = std::min(1.0f, amount / kLightInkDensity);
      processBlack = dark;
    }
    if (channel == kBlack) {
      // Colour channels can exceed 1 here; the clamp at the top of the loop limits them before
      // they are split.
      for (int colour : {kCyan, kMagenta, kYellow}) channels[colour] += processBlack;
    }
  }
}

}  // namespace inkband::cli
