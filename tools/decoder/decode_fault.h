// The faults a command stream can have, and the report of the first one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace inkband::tools {

enum class DecodeFault : uint8_t {
  kNone,
  kBadFraming,      // a byte that starts no command, or ESC without "("
  kUnknownCommand,  // a command letter other than I, J, L, e and F
  kTruncated,       // the stream ends inside a command
  kBadLength,       // a parameter length the command does not take
  kBadParameter,    // a parameter value outside the command's range
  kOutOfOrder,      // a command (or the stream's end) where the page structure allows none
  kBadRow,          // a row cut by its block's end, without terminator, or too long
  kRowCount,        // a block whose rows do not match the band height
};

// The first fault of a stream. `offset` is the byte at fault: the first byte
// of a command cut by the stream's end or standing out of place (the stream's
// size when the stream ends too early), the parameter byte or length field
// that is wrong, the row byte that cannot be decoded. `message` says what was
// expected there and what was found; it does not repeat the offset.
struct Fault {
  DecodeFault kind = DecodeFault::kNone;
  size_t offset = 0;
  std::string message;
};

// Short name of a fault kind, e.g. "truncated command".
const char *FaultName(DecodeFault kind);

// A byte for messages: "0x41 'A'" when printable, "0xC3" otherwise.
std::string ByteText(uint8_t value);

// A plane letter as written in listings: "K", or "0xC3" for the letters with
// bit 7 set that name the second plane of a colour.
std::string PlaneLetterText(uint8_t letter);

}  // namespace inkband::tools
