// Reference forms of the row code: packer, group reader, worst-case inputs.
#include "row_code_reference.h"

namespace inkband::reference {

// Single bytes join the open literal group until its header reaches 0x7F, which is 128 bytes. A
// pair joins it only while two more bytes fit, else it starts a new literal. Longer runs go out as
// repeats of at most 128.
Bytes PackByRuns(std::span<const uint8_t> source) {
  Bytes out;
  size_t open = SIZE_MAX;  // index of the open literal group's header
  size_t at = 0;
  while (at < source.size()) {
    const uint8_t value = source[at];
    size_t run = 1;
    while (at + run < source.size() && source[at + run] == value) ++run;
    at += run;
    if (open != SIZE_MAX && run == 1) {
      out.push_back(value);
      if (++out[open] == 0x7F) open = SIZE_MAX;
      continue;
    }
    if (open != SIZE_MAX && run == 2) {
      if (out[open] <= 0x7C) {
        out[open] = static_cast<uint8_t>(out[open] + 2);
      } else {
        // Header 0x01 opens a literal that holds both bytes of the pair.
        open = out.size();
        out.push_back(0x01);
      }
      out.push_back(value);
      out.push_back(value);
      continue;
    }
    open = SIZE_MAX;
    for (; run > 128; run -= 128) {
      out.push_back(0x81);
      out.push_back(value);
    }
    // A lone byte, including one left over after full 128-copy repeats, opens a literal of header
    // 0 that later bytes can extend. Runs of 2 to 128 get header 1 - run as a byte, read back as
    // 257 - header copies.
    if (run == 1) open = out.size();
    out.push_back(static_cast<uint8_t>(1 - run));
    out.push_back(value);
  }
  return out;
}

// Stops at the 0x80 row end, or when a group runs past the input. splitRun marks a repeat of the
// same value right after a repeat shorter than 128, a run that could have been one group. `used`
// counts the bytes read, the end byte included.
DecodedGroups DecodeGroups(std::span<const uint8_t> code) {
  DecodedGroups result;
  size_t at = 0;
  int lastRepeatCopies = 0;  // copies of the group just before; 0 when it was literal
  uint8_t lastRepeatValue = 0;
  while (at < code.size()) {
    const uint8_t header = code[at++];
    if (header == 0x80) {
      result.terminated = true;
      break;
    }
    if (header < 0x80) {
      const size_t literal = header + 1u;
      if (at + literal > code.size()) {
        result.truncated = true;
        break;
      }
      result.bytes.insert(result.bytes.end(), code.begin() + static_cast<std::ptrdiff_t>(at),
                          code.begin() + static_cast<std::ptrdiff_t>(at + literal));
      at += literal;
      lastRepeatCopies = 0;
    } else {
      if (at >= code.size()) {
        result.truncated = true;
        break;
      }
      const int copies = 257 - header;
      const uint8_t value = code[at++];
      if (lastRepeatCopies != 0 && lastRepeatValue == value && lastRepeatCopies != 128)
        result.splitRun = true;
      result.bytes.insert(result.bytes.end(), static_cast<size_t>(copies), value);
      lastRepeatCopies = copies;
      lastRepeatValue = value;
    }
  }
  result.used = at;
  return result;
}

Bytes FromRuns(const std::vector<int> &runs) {
  Bytes out;
  for (size_t i = 0; i < runs.size(); ++i) {
    // Values cycle 1, 2, 3, so neighbouring runs never share a value and no two merge.
    out.insert(out.end(), static_cast<size_t>(runs[i]), static_cast<uint8_t>(1 + i % 3));
  }
  return out;
}

// The length is n in each branch. For n = 253, groups 2 and rest 1 give 127 singles, then a pair
// and 124 singles.
Bytes WorstCase(int n) {
  std::vector<int> runs;
  const int groups = n / 126;
  const int rest = n % 126;
  if (groups == 0 || rest == 1) {
    runs.assign(static_cast<size_t>(groups == 0 ? rest : 127), 1);
  } else {
    runs.assign(126, 1);
  }
  for (int g = 1; g < groups; ++g) {
    runs.push_back(2);
    runs.insert(runs.end(), 124, 1);
  }
  if (groups > 0 && rest >= 2) {
    runs.push_back(2);
    runs.insert(runs.end(), static_cast<size_t>(rest - 2), 1);
  }
  return FromRuns(runs);
}

Bytes WorstRowLine(int lineBytes) {
  if (lineBytes <= 1) return WorstCase(lineBytes);
  Bytes line = WorstCase(lineBytes - 1);
  // A zero byte in front of the lineBytes - 1 bytes keeps the length at lineBytes.
  line.insert(line.begin(), 0);
  return line;
}

}  // namespace inkband::reference
