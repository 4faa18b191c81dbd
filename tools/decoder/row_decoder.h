// Decoding of one row of a band data block: run-length groups up to the
// terminator 0x80 in header position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace inkband::tools {

enum class RowStatus : uint8_t {
  kOk,
  kNoTerminator,  // the block ends in header position before the terminator
  kLiteralCut,    // a literal group needs more bytes than the block holds
  kRepeatCut,     // a repeat header is the block's last byte
  kTooLong,       // the row expands beyond the caller's limit
};

struct RowResult {
  RowStatus status;
  // kOk: one past the terminator. Otherwise: the offending byte (the header
  // of the group at fault, or the block's end for kNoTerminator). Offsets
  // count from the start of the block's rows.
  size_t position;
  size_t length;    // decoded bytes of the row (up to the fault)
  size_t required;  // kLiteralCut, kTooLong: bytes the group at fault announces
};

// Decodes the row that starts at `position` in `block` (the rows of one band
// data block, header excluded). Appends the decoded bytes to `out` unless it
// is null; refuses a row longer than `maxLength` bytes before writing them.
// Reads nothing outside `block` and runs in time linear in the bytes read.
RowResult DecodeRow(std::span<const uint8_t> block, size_t position, size_t maxLength,
                    std::vector<uint8_t> *out);

}  // namespace inkband::tools
