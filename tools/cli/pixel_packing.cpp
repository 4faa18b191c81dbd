// Bit packing of plane rows and base-3 unpacking of three-level rows.
#include "pixel_packing.h"

#include <algorithm>

namespace inkband::cli {

// Rounds up to whole bytes. For example, 7 pixels at 2 bits take (14 + 7) / 8 = 2 bytes, and 7
// ternary pixels take (7 + 4) / 5 = 2 bytes.
int RowBytes(int width, int bits, bool ternary) {
  if (ternary) return (width + kTernaryPixelsPerByte - 1) / kTernaryPixelsPerByte;
  return (width * bits + 7) / 8;
}

void PackLevels(std::span<const uint8_t> levels, int bits, std::vector<uint8_t> *bytes) {
  const int perByte = 8 / bits;
  const auto mask = static_cast<uint8_t>((1 << bits) - 1);
  bytes->assign(static_cast<size_t>(RowBytes(static_cast<int>(levels.size()), bits, false)), 0);
  for (size_t x = 0; x < levels.size(); ++x) {
    // Pixel x goes into byte x / perByte, in slots that fill from the top bits down. At 2 bits,
    // pixel 5 lands in byte 1 at shift 8 - 2 * 2 = 4.
    const int shift = 8 - bits * (static_cast<int>(x % perByte) + 1);
    (*bytes)[x / perByte] |= static_cast<uint8_t>((levels[x] & mask) << shift);
  }
}

void UnpackRow(std::span<const uint8_t> bytes, int bits, bool ternary, std::span<uint8_t> levels) {
  std::fill(levels.begin(), levels.end(), 0);
  if (ternary) {
    // Digits are read from the top: byte 100 gives 100/81 = 1, 100/27 % 3 = 0, 100/9 % 3 = 2,
    // 100/3 % 3 = 0 and 100 % 3 = 1, so the pixels are 1 0 2 0 1.
    static constexpr int kWeights[kTernaryPixelsPerByte] = {81, 27, 9, 3, 1};
    for (size_t i = 0; i < bytes.size(); ++i) {
      for (int digit = 0; digit < kTernaryPixelsPerByte; ++digit) {
        const size_t x = i * kTernaryPixelsPerByte + digit;
        // Returning at the row's last pixel ignores the unused padding digits of the final byte.
        if (x >= levels.size()) return;
        const int value = bytes[i] / kWeights[digit];
        levels[x] = static_cast<uint8_t>(digit == 0 ? std::min(value, 2) : value % 3);
      }
    }
    return;
  }
  const int perByte = 8 / bits;
  const int mask = (1 << bits) - 1;
  // Only pixels the bytes actually hold are read. The rest keep the 0 written by the fill above.
  const size_t count = std::min(levels.size(), bytes.size() * perByte);
  for (size_t x = 0; x < count; ++x) {
    const int shift = 8 - bits * (static_cast<int>(x % perByte) + 1);
    levels[x] = static_cast<uint8_t>((bytes[x / perByte] >> shift) & mask);
  }
}

}  // namespace inkband::cli
