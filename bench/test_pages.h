// Deterministic 600-dpi A4 test pages for the benchmarks: four kinds of
// content at any plane depth, generated from a fixed seed.
#pragma once

#include <cstdint>
#include <vector>

namespace inkband::bench {

constexpr int kPageWidth = 4960;  // pixels of an A4 line at 600 dpi (8.27 in)
constexpr int kPageLines = 7016;  // lines of an A4 page at 600 dpi (11.69 in)
// The benchmarks run a slice of this many lines from the top of the page:
// 64 bands of 16 lines, enough to hold every pattern of each kind, small
// enough that eight planes of it stay in memory many times over.
constexpr int kSliceLines = 1024;

enum class PageKind : int8_t {
  kText,      // 1 bit: rows of glyphs, about 5% ink, half the lines blank
  kPhoto,     // 2 bits: a smooth tone dithered with noise, short runs
  kForm,      // 1 bit: mostly blank, boxes of thin rules
  kGradient,  // 4 bits: a smooth ramp, long runs
};

constexpr PageKind kPageKinds[] = {PageKind::kText, PageKind::kPhoto, PageKind::kForm, PageKind::kGradient};

// Lower-case name used in benchmark names: text, photo, form, gradient.
const char *KindName(PageKind kind);

// Bits per pixel the kind is rendered at when it stands alone.
int KindBits(PageKind kind);

// `lines` lines of one plane, pixel-packed at `bits` (1, 2 or 4) per pixel,
// the first pixel in the high bits, each line `BytesPerLine(bits)` bytes, one
// after the other. Pixel levels run from 0 (no ink) to `maxLevel`; `plane`
// varies the seed and the phase so that the planes of a page differ.
std::vector<uint8_t> MakePlaneLines(PageKind kind, int bits, int maxLevel, int plane, int lines);

constexpr int BytesPerLine(int bits) { return (kPageWidth * bits + 7) / 8; }

}  // namespace inkband::bench
