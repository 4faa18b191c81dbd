// Helpers shared by the tests: print parameters, a job driver that collects
// the stream, and hex formatting.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "inkband.h"

namespace inkband::test {

struct Params {
  int16_t quality = 10;
  int16_t media = 0;
  int16_t resolution = 600;
  int16_t lineWidth = 64;
  int16_t singlePlane = 0;
  int16_t kPlane = 0;
  int16_t levelMode = 0;
  int16_t altMode = 0;
};

inline PrintParams MakeParams(const Params &p) {
  PrintParams params;
  std::memset(&params, 0, sizeof params);
  params.qualityCode = p.quality;
  params.mediaCode = p.media;
  params.resolution = p.resolution;
  params.lineWidth = p.lineWidth;
  params.singlePlaneRequest = p.singlePlane;
  params.kPlaneRequest = p.kPlane;
  params.levelMode = p.levelMode;
  params.altMode = p.altMode;
  return params;
}

// One entry of an output list, copied out.
using Piece = std::vector<uint8_t>;

inline std::vector<Piece> CopyPieces(const OutputList *list) {
  std::vector<Piece> pieces;
  for (int i = 0; i < list->count; ++i) {
    const OutputEntry &entry = list->entries[i];
    pieces.emplace_back(entry.data, entry.data + entry.length);
  }
  return pieces;
}

inline std::string Hex(const Piece &bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) text += ' ';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

inline std::vector<std::string> Hex(const std::vector<Piece> &pieces) {
  std::vector<std::string> lines;
  for (const Piece &piece : pieces) lines.push_back(Hex(piece));
  return lines;
}

inline Piece Bytes(std::initializer_list<int> values) {
  Piece bytes;
  for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
  return bytes;
}

}  // namespace inkband::test
