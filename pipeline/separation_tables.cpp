// Separation tables, built once per job in floating point, and the integer
// per-pixel separation of a row through them.
#include "separation_tables.h"

#include <algorithm>
#include <cstring>

#include "inkband_pipeline.h"
#include "white_scan.h"

namespace inkband::pipeline {
namespace {

// Density of a light ink at full coverage, relative to its dark ink.
constexpr double kLightInkDensity = 1.0 / 3.0;

// Rec. 601 luma weights in 1/256 (77 + 150 + 29 = 256).
constexpr int kLumaRed = 77;
constexpr int kLumaGreen = 150;
constexpr int kLumaBlue = 29;
static_assert(kLumaRed + kLumaGreen + kLumaBlue == 256);

constexpr int kMaxTone = kTones - 1;

// The Channel a plane letter prints, or kChannels for none.
int ChannelOf(uint8_t letter) {
  switch (letter & ~INKBAND_SECOND_PLANE) {
    case 'C':
    case 'c': return kCyan;
    case 'M':
    case 'm': return kMagenta;
    case 'Y':
    case 'y': return kYellow;
    case 'K':
    case 'k': return kBlack;
    default: return kChannels;
  }
}

bool IsLight(uint8_t letter) {
  const int base = letter & ~INKBAND_SECOND_PLANE;
  return base >= 'a' && base <= 'z';
}

// The dark ink's share of a tone when a light ink takes the light tones.
double DarkPart(double amount) {
  return std::max(0.0, (amount - kLightInkDensity) / (1.0 - kLightInkDensity));
}

// Nearest whole number of a value >= 0 (no libm: the archive links from C
// with libc alone).
int Round(double value) { return static_cast<int>(value + 0.5); }

uint16_t ToValue(double amount, int maxValue) {
  return static_cast<uint16_t>(Round(std::clamp(amount, 0.0, 1.0) * maxValue * kLevelUnit));
}

// Rows with 16-bit samples keep their high byte: 257 x t becomes t exactly,
// so 8-bit images widened to 16 bits separate as they were.
inline int Tone8(uint8_t sample) { return sample; }
inline int Tone8(uint16_t sample) { return sample >> 8; }

// CMYK samples that need no arithmetic: each channel's tone is its sample.
template <typename Sample>
void SplitChannels(const Sample *pixels, int32_t first, int32_t end, uint8_t *const *tones) {
  uint8_t *c = tones[kCyan], *m = tones[kMagenta], *y = tones[kYellow], *k = tones[kBlack];
  for (int32_t x = first; x < end; ++x) {
    const Sample *p = pixels + static_cast<size_t>(x) * kChannels;
    c[x] = static_cast<uint8_t>(Tone8(p[0]));
    m[x] = static_cast<uint8_t>(Tone8(p[1]));
    y[x] = static_cast<uint8_t>(Tone8(p[2]));
    k[x] = static_cast<uint8_t>(Tone8(p[3]));
  }
}

template <typename Sample, int kColor>
void SeparateRowAs(const SeparationTables &t, const Sample *pixels, int32_t first, int32_t end,
                   uint8_t *const *tones) {
  if constexpr (kColor == INKBAND_COLOR_CMYK) {
    if (!t.blackOnly && !t.processBlack) {
      SplitChannels(pixels, first, end, tones);
      return;
    }
  }
  const auto *bytes = reinterpret_cast<const uint8_t *>(pixels);
  constexpr int32_t kPixelBytes = kColor * static_cast<int32_t>(sizeof(Sample));
  constexpr uint8_t kWhite = kColor == INKBAND_COLOR_CMYK ? 0x00 : 0xFF;
  int32_t x = first;
  while (x < end) {
    const Sample *p = pixels + static_cast<size_t>(x) * kColor;
    bool white = true;
    for (int s = 0; s < kColor; ++s) white = white && p[s] == static_cast<Sample>(kWhite * 0x0101);
    if (white) {
      // Text and forms are mostly paper: skip the whole white run at once.
      const int32_t runEnd =
          std::min(end, FindNotWhite(bytes, x * kPixelBytes, end * kPixelBytes, kWhite) / kPixelBytes);
      for (int channel = 0; channel < kChannels; ++channel) {
        std::memset(tones[channel] + x, 0, static_cast<size_t>(runEnd - x));
      }
      x = runEnd;
      continue;
    }
    int tone[kChannels] = {0, 0, 0, 0};
    if constexpr (kColor == INKBAND_COLOR_GRAY) {
      tone[kBlack] = kMaxTone - Tone8(p[0]);
    } else if constexpr (kColor == INKBAND_COLOR_RGB) {
      const int r = Tone8(p[0]), g = Tone8(p[1]), b = Tone8(p[2]);
      if (t.blackOnly) {
        tone[kBlack] = kMaxTone - ((kLumaRed * r + kLumaGreen * g + kLumaBlue * b + 128) >> 8);
      } else {
        const int c = kMaxTone - r, m = kMaxTone - g, y = kMaxTone - b;
        const int k = std::min({c, m, y});  // full under-colour removal
        tone[kCyan] = c - k;
        tone[kMagenta] = m - k;
        tone[kYellow] = y - k;
        tone[kBlack] = k;
      }
    } else {
      const int c = Tone8(p[0]), m = Tone8(p[1]), y = Tone8(p[2]), k = Tone8(p[3]);
      if (t.blackOnly) {
        // Light of each colour times the light the black leaves, 0 .. 255 x 255.
        const int paper = kMaxTone - k;
        const int light = kLumaRed * (kMaxTone - c) * paper + kLumaGreen * (kMaxTone - m) * paper +
                          kLumaBlue * (kMaxTone - y) * paper;
        tone[kBlack] = kMaxTone - (light + 256 * kMaxTone / 2) / (256 * kMaxTone);
      } else {
        tone[kCyan] = c;
        tone[kMagenta] = m;
        tone[kYellow] = y;
        tone[kBlack] = k;
      }
    }
    if (t.processBlack) {
      const int added = t.processBlackTone[tone[kBlack]];
      tone[kCyan] = std::min(kMaxTone, tone[kCyan] + added);
      tone[kMagenta] = std::min(kMaxTone, tone[kMagenta] + added);
      tone[kYellow] = std::min(kMaxTone, tone[kYellow] + added);
    }
    for (int channel = 0; channel < kChannels; ++channel)
      tones[channel][x] = static_cast<uint8_t>(tone[channel]);
    ++x;
  }
}

}  // namespace

bool BuildSeparation(const InkbandPageFormat &format, int16_t color, SeparationTables *t) {
  std::memset(t, 0, sizeof *t);
  t->color = color;
  t->planes = format.inputPlanes;
  int dark[kChannels] = {-1, -1, -1, -1};
  int light[kChannels] = {-1, -1, -1, -1};
  for (int plane = 0; plane < format.inputPlanes; ++plane) {
    const InkbandPlaneFormat &input = format.input[plane];
    const int channel = ChannelOf(input.letter);
    const bool depthOk = input.bits == 1 || input.bits == 2 || input.bits == 4;
    if (channel == kChannels || !depthOk || input.maxValue < 1 || input.maxValue >= (1 << input.bits))
      return false;
    t->channel[plane] = static_cast<uint8_t>(channel);
    (IsLight(input.letter) ? light : dark)[channel] = plane;
  }
  t->blackOnly = true;
  for (int channel : {kCyan, kMagenta, kYellow}) {
    if (dark[channel] >= 0 || light[channel] >= 0) t->blackOnly = false;
  }

  for (int channel = 0; channel < kChannels; ++channel) {
    const int darkPlane = dark[channel], lightPlane = light[channel];
    for (int tone = 0; tone < kTones; ++tone) {
      const double amount = tone / static_cast<double>(kMaxTone);
      if (darkPlane >= 0 && lightPlane < 0) {
        t->value[darkPlane][tone] = ToValue(amount, format.input[darkPlane].maxValue);
      } else if (darkPlane >= 0) {
        // Light ink alone up to its density, then the dark ink grows while the
        // light fades: dark + light x density stays equal to the tone.
        const double darkPart = DarkPart(amount);
        const double lightPart = amount <= kLightInkDensity ? amount / kLightInkDensity : 1.0 - darkPart;
        t->value[darkPlane][tone] = ToValue(darkPart, format.input[darkPlane].maxValue);
        t->value[lightPlane][tone] = ToValue(lightPart, format.input[lightPlane].maxValue);
      } else if (lightPlane >= 0) {
        t->value[lightPlane][tone] = ToValue(amount / kLightInkDensity, format.input[lightPlane].maxValue);
      }
    }
  }
  // Black that its own planes cannot print goes to C, M and Y: all of it
  // without black planes, the dark part beside a light black alone.
  if (dark[kBlack] < 0 && !t->blackOnly) {
    t->processBlack = true;
    for (int tone = 0; tone < kTones; ++tone) {
      const double amount = tone / static_cast<double>(kMaxTone);
      const double part = light[kBlack] >= 0 ? DarkPart(amount) : amount;
      t->processBlackTone[tone] = static_cast<uint8_t>(Round(part * kMaxTone));
    }
  }
  return true;
}

void SeparateRow(const SeparationTables &t, const void *pixels, int16_t bitsPerSample, int32_t first,
                 int32_t end, uint8_t *const *tones) {
  if (bitsPerSample == 16) {
    const auto *samples = static_cast<const uint16_t *>(pixels);
    switch (t.color) {
      case INKBAND_COLOR_GRAY:
        SeparateRowAs<uint16_t, INKBAND_COLOR_GRAY>(t, samples, first, end, tones);
        return;
      case INKBAND_COLOR_RGB:
        SeparateRowAs<uint16_t, INKBAND_COLOR_RGB>(t, samples, first, end, tones);
        return;
      default: SeparateRowAs<uint16_t, INKBAND_COLOR_CMYK>(t, samples, first, end, tones); return;
    }
  }
  const auto *samples = static_cast<const uint8_t *>(pixels);
  switch (t.color) {
    case INKBAND_COLOR_GRAY:
      SeparateRowAs<uint8_t, INKBAND_COLOR_GRAY>(t, samples, first, end, tones);
      return;
    case INKBAND_COLOR_RGB: SeparateRowAs<uint8_t, INKBAND_COLOR_RGB>(t, samples, first, end, tones); return;
    default: SeparateRowAs<uint8_t, INKBAND_COLOR_CMYK>(t, samples, first, end, tones); return;
  }
}

}  // namespace inkband::pipeline
