// Deterministic test pages: each kind is drawn as pixel levels line by line
// from a fixed seed and packed at the plane's depth.
#include "test_pages.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace inkband::bench {
namespace {

// SplitMix64: the same numbers on every platform and standard library.
struct Random {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }  // [0, 1)
};

constexpr uint64_t kSeed = 0x1A4C0DE5EEDull;

// Levels of one line, one byte per pixel.
using Levels = std::array<uint8_t, kPageWidth>;

void PackLine(const Levels &levels, int bits, uint8_t *out) {
  const int perByte = 8 / bits;
  std::fill_n(out, BytesPerLine(bits), 0);
  for (int x = 0; x < kPageWidth; ++x) {
    out[x / perByte] |= static_cast<uint8_t>(levels[x] << (8 - bits * (x % perByte + 1)));
  }
}

// --- Text ----------------------------------------------------------------------
// Rows of 100 lines: 50 lines of glyphs, then 50 blank lines of leading. A
// row holds words of 2 to 9 glyphs between 1-inch margins, its right edge
// ragged; every seventh row ends a paragraph early.

constexpr int kTextMargin = 600;
constexpr int kRowPitch = 100;
constexpr int kGlyphHeight = 50;
constexpr int kGlyphWidth = 30;
constexpr int kGlyphAdvance = 36;
constexpr int kStroke = 3;
constexpr int kGlyphCount = 96;

using Glyph = std::array<uint8_t, kGlyphWidth * kGlyphHeight>;  // 1: ink

// Glyphs of two to four strokes: stems, bars and half bars.
std::array<Glyph, kGlyphCount> MakeFont() {
  std::array<Glyph, kGlyphCount> font{};
  Random random{kSeed ^ 0xF0};
  for (Glyph &glyph : font) {
    const int strokes = 2 + random.Below(3);
    for (int s = 0; s < strokes; ++s) {
      const bool stem = random.Below(2) == 0;
      const bool half = random.Below(3) == 0;
      const int lowHalf = random.Below(2);
      if (stem) {
        const int x0 = random.Below(kGlyphWidth - kStroke + 1);
        const int y0 = half ? lowHalf * kGlyphHeight / 2 : 0;
        const int y1 = half ? y0 + kGlyphHeight / 2 : kGlyphHeight;
        for (int y = y0; y < y1; ++y) {
          for (int x = x0; x < x0 + kStroke; ++x) glyph[y * kGlyphWidth + x] = 1;
        }
      } else {
        const int y0 = 10 + random.Below(kGlyphHeight - 10 - kStroke + 1);
        const int x0 = half ? lowHalf * kGlyphWidth / 2 : 0;
        const int x1 = half ? x0 + kGlyphWidth / 2 : kGlyphWidth;
        for (int y = y0; y < y0 + kStroke; ++y) {
          for (int x = x0; x < x1; ++x) glyph[y * kGlyphWidth + x] = 1;
        }
      }
    }
  }
  return font;
}

struct Placed {
  int x;
  int glyph;
};

std::vector<Placed> LayOutRow(int row, int plane) {
  Random random{kSeed ^ (static_cast<uint64_t>(plane) << 32) ^ static_cast<uint64_t>(row * 7919 + 1)};
  const int right = kPageWidth - kTextMargin;
  const int end = row % 7 == 6 ? kTextMargin + (right - kTextMargin) * (30 + random.Below(60)) / 100
                               : right - random.Below(300);
  std::vector<Placed> placed;
  int x = kTextMargin;
  for (;;) {
    const int letters = 2 + random.Below(8);
    if (x + letters * kGlyphAdvance > end) break;
    for (int i = 0; i < letters; ++i, x += kGlyphAdvance) placed.push_back({x, random.Below(kGlyphCount)});
    x += kGlyphAdvance;  // the space between words
  }
  return placed;
}

void TextLines(int bits, int maxLevel, int plane, int lines, uint8_t *out) {
  static const std::array<Glyph, kGlyphCount> font = MakeFont();
  Levels levels;
  std::vector<Placed> row;
  for (int y = 0; y < lines; ++y) {
    levels.fill(0);
    const int inRow = y % kRowPitch;
    if (inRow == 0) row = LayOutRow(y / kRowPitch, plane);
    if (inRow < kGlyphHeight) {
      for (const Placed &p : row) {
        const uint8_t *glyphLine = &font[p.glyph][inRow * kGlyphWidth];
        for (int x = 0; x < kGlyphWidth; ++x) {
          if (glyphLine[x] != 0) levels[p.x + x] = static_cast<uint8_t>(maxLevel);
        }
      }
    }
    PackLine(levels, bits, out + static_cast<size_t>(y) * BytesPerLine(bits));
  }
}

// --- Photo -------------------------------------------------------------------
// A smooth tone of two slow waves and a faster one, dithered with white
// noise into the neighbouring levels; a 0.2-inch white border.

constexpr int kPhotoMargin = 120;
constexpr double kPi = 3.14159265358979323846;

void PhotoLines(int bits, int maxLevel, int plane, int lines, uint8_t *out) {
  Random random{kSeed ^ 0x9407 ^ static_cast<uint64_t>(plane)};
  const double phase = 1.1 * plane;
  Levels levels;
  for (int y = 0; y < lines; ++y) {
    levels.fill(0);
    for (int x = kPhotoMargin; x < kPageWidth - kPhotoMargin; ++x) {
      double tone = 0.5 + 0.3 * std::sin(2 * kPi * x / 1700 + phase) * std::cos(2 * kPi * y / 2300 + phase) +
                    0.15 * std::sin(2 * kPi * (x + y) / 610 + 2 * phase);
      tone = std::clamp(tone, 0.0, 1.0) * maxLevel;
      levels[x] = static_cast<uint8_t>(std::min<double>(maxLevel, std::floor(tone + random.Unit())));
    }
    PackLine(levels, bits, out + static_cast<size_t>(y) * BytesPerLine(bits));
  }
}

// --- Form ----------------------------------------------------------------------
// Blocks of 512 lines: 96 blank lines, a box of 384 lines ruled every 64
// lines with five columns, 32 blank lines. Rules are 4 pixels thick.

constexpr int kFormBlock = 512;
constexpr int kBoxTop = 96;
constexpr int kBoxBottom = 480;  // exclusive
constexpr int kRuleStep = 64;
constexpr int kRule = 4;
constexpr int kFormLeft = 600;
constexpr int kFormRight = 4360;  // exclusive
constexpr int kColumns[] = {600, 1500, 2300, 3500, 4356};

void FormLines(int bits, int maxLevel, int plane, int lines, uint8_t *out) {
  const int shift = 24 * plane;  // each plane's box sits a little to the right
  Levels levels;
  for (int y = 0; y < lines; ++y) {
    levels.fill(0);
    const int inBlock = y % kFormBlock;
    if (inBlock >= kBoxTop && inBlock < kBoxBottom) {
      const int inBox = inBlock - kBoxTop;
      const bool rule = inBox % kRuleStep < kRule || inBlock >= kBoxBottom - kRule;
      if (rule) {
        std::fill(levels.begin() + kFormLeft + shift, levels.begin() + kFormRight + shift,
                  static_cast<uint8_t>(maxLevel));
      } else {
        for (int column : kColumns) {
          std::fill_n(levels.begin() + column + shift, kRule, static_cast<uint8_t>(maxLevel));
        }
      }
    }
    PackLine(levels, bits, out + static_cast<size_t>(y) * BytesPerLine(bits));
  }
}

// --- Gradient ------------------------------------------------------------------
// A triangle ramp across two page widths that drifts a quarter pixel per
// line: every level holds a run of about width / (levels) pixels.

void GradientLines(int bits, int maxLevel, int plane, int lines, uint8_t *out) {
  Levels levels;
  for (int y = 0; y < lines; ++y) {
    for (int x = 0; x < kPageWidth; ++x) {
      const int s = (x + y / 4 + 900 * plane) % (2 * kPageWidth);
      const int ramp = s < kPageWidth ? s : 2 * kPageWidth - 1 - s;  // 0 .. width - 1
      levels[x] = static_cast<uint8_t>(ramp * (maxLevel + 1) / kPageWidth);
    }
    PackLine(levels, bits, out + static_cast<size_t>(y) * BytesPerLine(bits));
  }
}

}  // namespace

const char *KindName(PageKind kind) {
  switch (kind) {
    case PageKind::kText: return "text";
    case PageKind::kPhoto: return "photo";
    case PageKind::kForm: return "form";
    case PageKind::kGradient: return "gradient";
  }
  return "?";
}

int KindBits(PageKind kind) {
  switch (kind) {
    case PageKind::kText: return 1;
    case PageKind::kPhoto: return 2;
    case PageKind::kForm: return 1;
    case PageKind::kGradient: return 4;
  }
  return 1;
}

std::vector<uint8_t> MakePlaneLines(PageKind kind, int bits, int maxLevel, int plane, int lines) {
  std::vector<uint8_t> bytes(static_cast<size_t>(lines) * BytesPerLine(bits));
  switch (kind) {
    case PageKind::kText: TextLines(bits, maxLevel, plane, lines, bytes.data()); break;
    case PageKind::kPhoto: PhotoLines(bits, maxLevel, plane, lines, bytes.data()); break;
    case PageKind::kForm: FormLines(bits, maxLevel, plane, lines, bytes.data()); break;
    case PageKind::kGradient: GradientLines(bits, maxLevel, plane, lines, bytes.data()); break;
  }
  return bytes;
}

}  // namespace inkband::bench
