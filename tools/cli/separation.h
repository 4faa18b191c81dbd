// Separation of image pixels into the ink amounts of an ink set's planes.
//
// A pixel first becomes four channel amounts from 0 (no ink) to 1 (full
// ink): cyan, magenta, yellow and black.
//   gray:  black = 1 - gray; no colour.
//   RGB:   c = 1 - r, m = 1 - g, y = 1 - b; full under-colour removal: the
//          gray part, min(c, m, y), is printed with black alone and taken out
//          of the three colours.
//   CMYK:  the four samples as they are (ink amounts already).
// An ink set without colour planes (the one-plane set) prints the pixel's
// luma as black instead.
//
// Then every channel goes to the planes of its ink, by the plane letters:
//   one dark ink (C, M, Y, K): the channel's amount.
//   a dark and a light ink (K and k in ink set 5; C and c, M and m in ink
//     set 6): the light ink takes the light tones. Up to kLightInkDensity the
//     light ink alone prints, at amount / kLightInkDensity; above it the dark
//     ink grows from 0 to 1 while the light ink fades back to 0, so that the
//     printed density, dark + kLightInkDensity x light, equals the amount.
//   a light ink alone (the k of ink sets 4, 6 and 7): the light ink takes the
//     tones up to kLightInkDensity; the darker rest of the channel is printed
//     as process black, added to cyan, magenta and yellow before they are
//     split.
#pragma once

#include <array>

#include "image_input.h"
#include "print_setup.h"

namespace inkband::cli {

// Density of a light ink at full coverage, relative to its dark ink.
constexpr float kLightInkDensity = 1.0f / 3.0f;

struct Separation {
  bool blackOnly = false;  // no colour planes: print luma as black
  struct Inks {
    int dark = -1;   // input plane of the dark ink, -1 none
    int light = -1;  // input plane of the light ink, -1 none
  };
  std::array<Inks, 4> channels{};  // by Ink: cyan, magenta, yellow, black
  int planes = 0;
};

Separation MakeSeparation(const PrintSetup &setup);

// Channel amounts (0 .. 1, by Ink) of one pixel of `model`.
std::array<float, 4> ChannelAmounts(ColorModel model, const uint8_t *pixel, bool blackOnly);

// Ink amounts (0 .. 1) of every input plane for one pixel; amounts[plane]
// for plane < separation.planes.
void SeparatePixel(const Separation &separation, ColorModel model, const uint8_t *pixel, float *amounts);

}  // namespace inkband::cli
