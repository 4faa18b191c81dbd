// Drawing of the sample page: a 5 x 7 pixel font, ink ramps and a
// procedural landscape.
#include "sample_page.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace inkband::cli {

namespace {

// One character of the 5 x 7 font, stored as seven bit rows.
struct Glyph {
  char letter;
  std::array<uint8_t, 7> rows;  // top row first; bit 4 is the leftmost pixel
};

// Upper-case letters, digits and a little punctuation; anything else draws
// as a space.
constexpr Glyph kFont[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'/', {0x01, 0x02, 0x02, 0x04, 0x08, 0x08, 0x10}}, {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}},
};
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
// Each glyph cell is six columns wide, so the letter i of a string starts at left + i x 6 x scale.
constexpr int kGlyphPitch = kGlyphWidth + 1;  // one column between letters

using Cmyk = std::array<float, 4>;  // ink amounts 0 .. 1

// The page's layout, top to bottom, in lines. Blank stretches of several
// bands separate the parts.
constexpr int kMargin = 60;  // left and right, pixels
constexpr int kTitleTop = 48;
constexpr int kTitleScale = 8;
constexpr int kTextTop = 144;
constexpr int kTextScale = 3;
constexpr int kTextPitch = 35;
constexpr int kRampTop = 448;  // after a blank stretch of 8 bands at 16 lines a band
constexpr int kRampHeight = 48;
constexpr int kRampPitch = 64;
constexpr int kPhotoTop = 848;  // after a blank stretch of 10 bands
constexpr int kPhotoHeight = 420;
constexpr int kGrayRampTop = 1300;
constexpr int kGrayRampHeight = 32;
constexpr int kFooterTop = 1360;
// The footer, drawn at scale 2, must end above the page's last line.
static_assert(kFooterTop + kGlyphHeight * 2 < kSampleHeight);

constexpr std::string_view kTitle = "INKBAND SAMPLE PAGE";
constexpr std::string_view kText[] = {
    "THE OUTPUT STAGE OF AN INKJET DRIVER: RASTER LINES IN,",
    "COMPRESSED BANDS OUT. THIS PAGE HOLDS BLACK TEXT, A RAMP",
    "FOR EVERY INK, A PHOTO-LIKE GRADIENT AND BLANK STRETCHES",
    "THAT THE PRINTER PASSES OVER WITH BAND SKIPS.",
    "0123456789 - 600 DPI, 16 LINES A BAND, 100% BLACK.",
};
constexpr std::string_view kFooter = "PRINTED THROUGH THE TEN FUNCTIONS OF INKBAND.H";

struct Canvas {
  MemoryImage *image;

  // Pixels outside the image are dropped, so text or shapes can run past the edges without writing
  // out of bounds; each ink is clamped to 0 .. 1 and rounded to 0 .. 255.
  void Put(int x, int y, const Cmyk &ink) {
    if (x < 0 || y < 0 || x >= image->format.width || y >= image->format.height) return;
    // Samples are four interleaved bytes per pixel, matching the 4-channel 8-bit format
    // MakeSamplePage gives the image.
    uint8_t *pixel = &image->samples[(static_cast<size_t>(y) * image->format.width + x) * 4];
    for (int c = 0; c < 4; ++c) {
      pixel[c] = static_cast<uint8_t>(std::lround(std::clamp(ink[c], 0.0f, 1.0f) * 255.0f));
    }
  }
};

// Ink amounts of an sRGB colour with full under-colour removal, as the
// pipeline separates RGB rows: the grey part prints as black alone.
Cmyk FromRgb(float r, float g, float b) {
  const float c = 1.0f - std::clamp(r, 0.0f, 1.0f);
  const float m = 1.0f - std::clamp(g, 0.0f, 1.0f);
  const float y = 1.0f - std::clamp(b, 0.0f, 1.0f);
  // Example: r, g, b = 0.2, 0.5, 0.8 give c, m, y = 0.8, 0.5, 0.2; k = 0.2, so the inks are 0.6,
  // 0.3, 0, 0.2.
  const float k = std::min({c, m, y});
  return {c - k, m - k, y - k, k};
}

// A linear search of the font; a null result makes DrawText leave a blank cell.
const Glyph *FindGlyph(char letter) {
  for (const Glyph &glyph : kFont) {
    if (glyph.letter == letter) return &glyph;
  }
  return nullptr;
}

void DrawText(Canvas *canvas, int left, int top, int scale, std::string_view text, const Cmyk &ink) {
  for (size_t i = 0; i < text.size(); ++i) {
    const Glyph *glyph = FindGlyph(text[i]);
    // Unknown characters still use up their cell, because x0 is worked out from the index i and
    // not from a running position.
    if (glyph == nullptr) continue;
    const int x0 = left + static_cast<int>(i) * kGlyphPitch * scale;
    for (int row = 0; row < kGlyphHeight * scale; ++row) {
      for (int column = 0; column < kGlyphWidth * scale; ++column) {
        // Each font pixel becomes a scale x scale block: at scale 3, column 7 reads font column 2,
        // which is bit 4 - 2 = 2 of the row.
        if ((glyph->rows[row / scale] >> (kGlyphWidth - 1 - column / scale) & 1) != 0) {
          canvas->Put(x0 + column, top + row, ink);
        }
      }
    }
  }
}

float Mix(float a, float b, float t) { return a + (b - a) * t; }

// A small deterministic noise in -1 .. 1 for texture.
float Noise(int x, int y) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
  // The result is 16 bits of the hash mapped onto the range: 0 gives -1 and 65535 gives 1.
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 32767.5f - 1.0f;
}

// Sunset over two ranges of hills, u and v from 0 to 1 across and down.
std::array<float, 3> Landscape(float u, float v, int x, int y) {
  // The photo is 420 of 1080 pixels, so v is scaled by this before distances are measured and the
  // sun comes out round rather than stretched.
  constexpr float kAspect = static_cast<float>(kPhotoHeight) / (kSampleWidth - 2 * kMargin);
  // The sky gradient reaches its lowest colour at two thirds of the way down and stays there.
  const float t = std::min(1.0f, v / 0.66f);
  std::array<float, 3> colour = {Mix(0.10f, 0.97f, t * t), Mix(0.22f, 0.60f, t), Mix(0.55f, 0.35f, t)};

  const float du = (u - 0.68f), dv = (v - 0.52f) * kAspect;
  // The distance is in units of 0.06 of the photo's width: under 1 is the sun's disc, and from 1
  // to 4 the glow fades linearly from a 0.6 mix down to none.
  const float distance = std::sqrt(du * du + dv * dv) / 0.06f;  // in sun radii
  if (distance < 1.0f) {
    colour = {1.0f, 0.90f, 0.50f};
  } else if (distance < 4.0f) {
    const float glow = (4.0f - distance) / 3.0f * 0.6f;
    colour = {Mix(colour[0], 1.0f, glow), Mix(colour[1], 0.80f, glow), Mix(colour[2], 0.45f, glow)};
  }
  const float far = 0.58f + 0.05f * std::sin(u * 7.0f + 1.0f) + 0.02f * std::sin(u * 23.0f);
  // The far hills are tested after the sun, so they cover any part of the sun and glow below their
  // ridge.
  if (v > far) colour = {0.38f, 0.36f, 0.58f};
  const float near = 0.74f + 0.07f * std::sin(u * 4.3f + 2.0f) + 0.015f * std::sin(u * 31.0f);
  if (v > near) {
    // Depth runs from 0 at the near ridge to 1 at the bottom, darkening the grass to 40 % of its
    // colour, with noise of up to 5 % for texture.
    const float depth = (v - near) / (1.0f - near);
    const float shade = 1.0f - 0.6f * depth + 0.05f * Noise(x, y);
    colour = {0.22f * shade, 0.50f * shade, 0.20f * shade};
  }
  return colour;
}

}  // namespace

MemoryImage MakeSamplePage() {
  MemoryImage image;
  image.format = {kSampleWidth, kSampleHeight, 4, 8};
  // All samples start at zero ink, so everything left undrawn is blank paper and gives the blank
  // stretches.
  image.samples.assign(static_cast<size_t>(kSampleWidth) * kSampleHeight * 4, 0);
  Canvas canvas{&image};
  const Cmyk black = {0, 0, 0, 1};

  DrawText(&canvas, kMargin, kTitleTop, kTitleScale, kTitle, FromRgb(0.08f, 0.20f, 0.55f));
  for (size_t line = 0; line < std::size(kText); ++line) {
    DrawText(&canvas, kMargin, kTextTop + static_cast<int>(line) * kTextPitch, kTextScale, kText[line],
             black);
  }

  // One ramp per ink, 0 to 100 % from left to right, labelled in black.
  constexpr std::string_view kInkNames[] = {"C", "M", "Y", "K"};
  const int rampLeft = kMargin + 48;
  const int rampRight = kSampleWidth - kMargin;
  for (int ink = 0; ink < 4; ++ink) {
    const int top = kRampTop + ink * kRampPitch;
    // The ink letter is 28 lines tall at scale 4, set 10 lines into its 48-line ramp.
    DrawText(&canvas, kMargin, top + 10, 4, kInkNames[ink], black);
    for (int x = rampLeft; x < rampRight; ++x) {
      Cmyk amounts = {};
      // The divisor is the ramp's width less one, so the first column is exactly 0 and the last, x
      // = 1139, exactly 1.
      amounts[ink] = static_cast<float>(x - rampLeft) / static_cast<float>(rampRight - rampLeft - 1);
      for (int y = top; y < top + kRampHeight; ++y) canvas.Put(x, y, amounts);
    }
  }

  for (int y = 0; y < kPhotoHeight; ++y) {
    for (int x = kMargin; x < kSampleWidth - kMargin; ++x) {
      // u runs from 0 at the left margin to just under 1 at the right one; v likewise from 0 to
      // just under 1 down the photo.
      const float u = static_cast<float>(x - kMargin) / (kSampleWidth - 2 * kMargin);
      const float v = static_cast<float>(y) / kPhotoHeight;
      const auto rgb = Landscape(u, v, x, y);
      canvas.Put(x, kPhotoTop + y, FromRgb(rgb[0], rgb[1], rgb[2]));
    }
  }

  // A neutral ramp, white to black: under-colour removal prints it with the
  // black inks alone.
  for (int x = kMargin; x < kSampleWidth - kMargin; ++x) {
    // light is 1 at the left margin and exactly 0 in the last column, x = 1139.
    const float light = 1.0f - static_cast<float>(x - kMargin) / (kSampleWidth - 2 * kMargin - 1);
    for (int y = kGrayRampTop; y < kGrayRampTop + kGrayRampHeight; ++y) {
      canvas.Put(x, y, FromRgb(light, light, light));
    }
  }
  DrawText(&canvas, kMargin, kFooterTop, 2, kFooter, black);
  return image;
}

}  // namespace inkband::cli
