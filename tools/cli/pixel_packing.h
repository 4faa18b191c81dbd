// Plane rows as bytes: pixels bit-packed at 1, 2 or 4 bits, the first pixel
// in the most significant bits; and the three-level rows of the stream, five
// pixels a byte as the base-3 digits of the byte's value, the first pixel the
// most significant digit (value 81 p0 + 27 p1 + 9 p2 + 3 p3 + p4).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace inkband::cli {

constexpr int kTernaryPixelsPerByte = 5;

// Bytes a row of `width` pixels takes at `bits` bits per pixel (ternary:
// five pixels a byte).
int RowBytes(int width, int bits, bool ternary);

// Packs levels (each below 2^bits) into ceil(width * bits / 8) bytes.
void PackLevels(std::span<const uint8_t> levels, int bits, std::vector<uint8_t> *bytes);

// Unpacks the first levels.size() pixels of a row; pixels past its bytes are
// 0. A ternary byte above 242 (no five-digit base-3 value) gives its first
// pixel level 2.
void UnpackRow(std::span<const uint8_t> bytes, int bits, bool ternary, std::span<uint8_t> levels);

}  // namespace inkband::cli
