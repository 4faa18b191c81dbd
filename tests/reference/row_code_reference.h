// Reference forms of the row code, written for clarity, that tests and fuzz
// targets check the library's encoder against: the packer by the plain rules,
// a group reader, and the inputs whose packed form is as long as it can be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace inkband::reference {

using Bytes = std::vector<uint8_t>;

// The groups of PackBytes by the plain rules, one maximal run at a time:
// singles join the open literal group until it holds 128 bytes; pairs join it
// while its header is at most 0x7C, else open a group of two; longer runs close
// it and become repeat groups of at most 128 copies, a lone remainder opening
// a literal group.
Bytes PackByRuns(std::span<const uint8_t> source);

// What reading groups from some code gave.
struct DecodedGroups {
  Bytes bytes;              // the bytes the groups stand for
  size_t used = 0;          // code bytes read, the terminator included
  bool terminated = false;  // stopped at 0x80 in header position
  bool truncated = false;   // a group ran past the end of the code
  // A repeat group followed a repeat group of the same value that held fewer
  // than 128 copies: a run cut where the encoder never cuts one.
  bool splitRun = false;
};

// Reads groups from `code` until a terminator in header position or the end
// of the code.
DecodedGroups DecodeGroups(std::span<const uint8_t> code);

// Bytes whose maximal runs have the given lengths; neighbouring runs take
// different values from 1 .. 3, so no byte is zero.
Bytes FromRuns(const std::vector<int> &runs);

// An input of n bytes whose packed form is as long as it can be
// (PackBytesBound(n)): literal groups of 126 bytes, each after the first
// opened by a pair that no longer fits the group before it (for n = 126k + 1
// the first group holds 127). No byte is zero.
Bytes WorstCase(int n);

// A line of `lineBytes` bytes whose row is as long as it can be
// (RowBound(lineBytes)): one zero byte, then WorstCase(lineBytes - 1); one
// inked byte for lineBytes 1.
Bytes WorstRowLine(int lineBytes);

}  // namespace inkband::reference
