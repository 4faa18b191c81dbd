// Decoding of one row of a band data block.
#include "decoder/row_decoder.h"

#include "inkband_page.h"

namespace inkband::tools {

RowResult DecodeRow(std::span<const uint8_t> block, size_t position, size_t maxLength,
                    std::vector<uint8_t> *out) {
  // length counts the decoded bytes, while position is the read cursor in `block`.
  size_t length = 0;
  while (true) {
    // Running out of bytes in header position reports the block's size as the position.
    if (position >= block.size()) return {RowStatus::kNoTerminator, block.size(), length, 0};
    const uint8_t header = block[position];
    if (header == INKBAND_ROW_END) return {RowStatus::kOk, position + 1, length, 0};

    if (header < INKBAND_ROW_END) {
      // Literal group: header + 1 bytes (1 .. 128) follow as they are.
      const size_t count = size_t{header} + 1;
      // No underflow is possible because position < block.size() here. For example, header 3 at
      // position 10 of a 13-byte block needs 4 bytes, but only 2 remain, so the result is
      // kLiteralCut.
      if (block.size() - position - 1 < count) return {RowStatus::kLiteralCut, position, length, count};
      // The limit is checked before appending, so `out` never grows past maxLength decoded bytes
      // for this row.
      if (length + count > maxLength) return {RowStatus::kTooLong, position, length, count};
      if (out != nullptr) {
        const auto first = block.begin() + static_cast<std::ptrdiff_t>(position + 1);
        out->insert(out->end(), first, first + static_cast<std::ptrdiff_t>(count));
      }
      length += count;
      position += 1 + count;
    } else {
      // Repeat group: the next byte stands for 257 - header copies (2 .. 128).
      const size_t count = 257 - size_t{header};
      // The data byte would be at position + 1; if that is out of range, the header is the block's
      // last byte.
      if (position + 1 >= block.size()) return {RowStatus::kRepeatCut, position, length, 0};
      if (length + count > maxLength) return {RowStatus::kTooLong, position, length, count};
      if (out != nullptr) out->insert(out->end(), count, block[position + 1]);
      length += count;
      position += 2;
    }
  }
}

}  // namespace inkband::tools
