// Framing of the command stream.
#include "decoder/command_frame.h"

#include <string>
#include <utility>

namespace inkband::tools {

namespace {

// The five command letters ReadFrame accepts after "ESC (". The form feed is not among them
// because it is recognised earlier by its lead byte; any other letter is refused as
// kUnknownCommand.
bool IsKnownLetter(uint8_t letter) {
  return letter == kSetUpLetter || letter == kBandHeightLetter || letter == kPlaneListLetter ||
         letter == kBandSkipLetter || letter == kBandDataLetter;
}

// Always returns false, so each check can be written as `return Refuse(...)`. The fault is written
// only when the caller passed one; FormFeedBeforeSetUp passes null to scan ahead without
// reporting.
bool Refuse(Fault *fault, DecodeFault kind, size_t offset, std::string message) {
  if (fault != nullptr) *fault = {kind, offset, std::move(message)};
  return false;
}

}  // namespace

bool ReadFrame(std::span<const uint8_t> stream, size_t offset, Frame *frame, Fault *fault) {
  // The precondition offset < stream.size() makes available at least 1, so the lead byte can be
  // read without a check.
  const size_t available = stream.size() - offset;
  const uint8_t lead = stream[offset];
  // A form feed is a complete command of 1 byte with letter 0 and no parameters; CommandName maps
  // letter 0 to "form feed".
  if (lead == INKBAND_FORM_FEED) {
    *frame = {offset, 1, 0, {}};
    return true;
  }
  if (lead != INKBAND_ESC) {
    return Refuse(fault, DecodeFault::kBadFraming, offset,
                  "expected a command (ESC 0x1B) or a form feed (0x0C), found " + ByteText(lead));
  }
  // Each length check comes before the byte it guards is read. Truncation faults point at the ESC
  // that starts the command, while framing and letter faults point at the offending byte itself.
  if (available < 2) {
    return Refuse(fault, DecodeFault::kTruncated, offset, "expected '(' after ESC, the stream ends");
  }
  if (stream[offset + 1] != '(') {
    return Refuse(fault, DecodeFault::kBadFraming, offset + 1,
                  "expected '(' after ESC, found " + ByteText(stream[offset + 1]));
  }
  if (available < 3) {
    return Refuse(fault, DecodeFault::kTruncated, offset,
                  "expected a command letter after ESC (, the stream ends");
  }
  const uint8_t letter = stream[offset + 2];
  if (!IsKnownLetter(letter)) {
    return Refuse(fault, DecodeFault::kUnknownCommand, offset + 2,
                  "expected a command letter I, J, L, e or F, found " + ByteText(letter));
  }
  if (available < kFrameHeaderSize) {
    return Refuse(fault, DecodeFault::kTruncated, offset,
                  std::string("expected the 2-byte parameter length of the ") + CommandName(letter) +
                      ", the stream ends");
  }
  // The length is little-endian: bytes 0x05 0x01 give 5 + 1 * 256 = 261.
  const size_t length = stream[offset + 3] | size_t{stream[offset + 4]} << 8;
  // Written as a subtraction so that offset + length cannot overflow; available >=
  // kFrameHeaderSize holds here, so the left side cannot wrap.
  if (available - kFrameHeaderSize < length) {
    return Refuse(fault, DecodeFault::kTruncated, offset,
                  "expected " + std::to_string(length) + " parameter bytes of the " + CommandName(letter) +
                      ", the stream ends after " + std::to_string(available - kFrameHeaderSize));
  }
  *frame = {offset, kFrameHeaderSize + length, letter, stream.subspan(offset + kFrameHeaderSize, length)};
  return true;
}

// Letter 0 is the letter ReadFrame gives a form feed frame.
const char *CommandName(uint8_t letter) {
  switch (letter) {
    case 0: return "form feed";
    case kSetUpLetter: return "set-up command I";
    case kBandHeightLetter: return "band-height command J";
    case kPlaneListLetter: return "plane-list command L";
    case kBandSkipLetter: return "band-skip command e";
    case kBandDataLetter: return "band data block F";
    default: return "unknown command";
  }
}

}  // namespace inkband::tools
