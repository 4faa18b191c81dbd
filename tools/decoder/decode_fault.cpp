// Names and text helpers for decoding faults.
#include "decoder/decode_fault.h"

namespace inkband::tools {

namespace {

// Always gives four characters, for example 27 becomes "0x1B": 27 >> 4 is 1 and 27 & 0x0F is 11,
// which is 'B'.
std::string Hex(uint8_t value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string{'0', 'x', kDigits[value >> 4], kDigits[value & 0x0F]};
}

// Space (0x20), DEL and all control bytes count as unprintable, so they appear as hex only.
bool IsPrintable(uint8_t value) { return value > 0x20 && value < 0x7F; }

}  // namespace

const char *FaultName(DecodeFault kind) {
  switch (kind) {
    case DecodeFault::kNone: return "no fault";
    case DecodeFault::kBadFraming: return "bad framing";
    case DecodeFault::kUnknownCommand: return "unknown command";
    case DecodeFault::kTruncated: return "truncated command";
    case DecodeFault::kBadLength: return "bad parameter length";
    case DecodeFault::kBadParameter: return "bad parameter";
    case DecodeFault::kOutOfOrder: return "command out of order";
    case DecodeFault::kBadRow: return "bad row";
    case DecodeFault::kRowCount: return "wrong row count";
  }
  // Reached only for a value outside the enumerators, since every named kind returns inside the
  // switch.
  return "unknown fault";
}

std::string ByteText(uint8_t value) {
  if (!IsPrintable(value)) return Hex(value);
  return Hex(value) + " '" + static_cast<char>(value) + "'";
}

// Unlike ByteText, a printable letter appears bare and unquoted, without its hex value.
std::string PlaneLetterText(uint8_t letter) {
  if (!IsPrintable(letter)) return Hex(letter);
  return std::string(1, static_cast<char>(letter));
}

}  // namespace inkband::tools
