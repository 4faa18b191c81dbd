// row_encoder_fuzzer: the row code of band data blocks, PackBytes and
// EncodeLine, over any line.
//
// Property: PackBytes of any bytes writes at most PackBytesBound(count) bytes,
// never 0x80 in header position, and unpacks to exactly its input; its groups
// are those of the plain rules taken one run of equal bytes at a time (a
// single joins the open literal group until it holds 128 bytes, a pair joins
// it while it holds at most 125, a run of three or more becomes repeat groups
// of at most 128 copies and a lone remainder opens a literal group), which
// the fast encoder must reproduce byte for byte. EncodeLine appends one row of at most
// RowBound(right + 1) bytes that ends in the terminator and unpacks to the
// line's bytes 0 .. right with the bytes before `left` read as zeros: the
// zero bytes in front as repeat groups of their own (a single zero as 00 00),
// then the groups of PackBytes; it adds the row's size to the block's length
// field. A blank line is the terminator alone. Destinations are heap blocks of exactly the bound, so a
// write past it is caught under a sanitizer. The stream decoder's row reader
// unpacks the same rows to the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "context/context.h"
#include "decoder/row_decoder.h"
#include "format/command_layouts.h"
#include "format/row_encoder.h"
#include "fuzz_input.h"
#include "row_code_reference.h"

namespace {

using inkband::fuzz::FuzzInput;

constexpr size_t kNoEnd = SIZE_MAX;

// Unpacks groups from `code` until the terminator in header position (when
// `terminated`) or the end of `code`. Returns the bytes of `code` consumed,
// kNoEnd for a malformed code. A run is cut into repeat groups only at 128
// copies.
size_t Unpack(std::span<const uint8_t> code, bool terminated, std::vector<uint8_t> *out) {
  const inkband::reference::DecodedGroups decoded = inkband::reference::DecodeGroups(code);
  FUZZ_CHECK(!decoded.splitRun, "a run cut into repeat groups short of 128 copies");
  if (decoded.truncated || decoded.terminated != terminated) return kNoEnd;
  out->insert(out->end(), decoded.bytes.begin(), decoded.bytes.end());
  return decoded.used;
}

using inkband::reference::PackByRuns;

void CheckPackBytes(std::span<const uint8_t> source) {
  const auto count = static_cast<uint16_t>(source.size());
  const size_t bound = static_cast<size_t>(inkband::PackBytesBound(count));
  // new[] of 0 bytes still gives a distinct block that no byte may be written to.
  std::unique_ptr<uint8_t[]> destination(new uint8_t[bound]);
  const uint16_t written = inkband::PackBytes(destination.get(), source.data(), count);
  FUZZ_CHECK(written <= bound, "%u bytes packed into %u, bound %zu", written, count, bound);
  FUZZ_CHECK(count > 0 || written == 0, "%u bytes written for no input", written);

  const std::span<const uint8_t> code(destination.get(), written);
  std::vector<uint8_t> unpacked;
  FUZZ_CHECK(Unpack(code, false, &unpacked) == written, "the %u packed bytes of %u do not unpack", written,
             count);
  FUZZ_CHECK(unpacked.size() == source.size() && std::equal(unpacked.begin(), unpacked.end(), source.begin()),
             "%u bytes unpack to %zu other bytes", count, unpacked.size());
  const std::vector<uint8_t> byRuns = PackByRuns(source);
  size_t differ = 0;
  while (differ < written && differ < byRuns.size() && code[differ] == byRuns[differ]) ++differ;
  FUZZ_CHECK(differ == written && differ == byRuns.size(),
             "%u bytes pack to %u bytes, by the rules to %zu; first difference at byte %zu", count, written,
             byRuns.size(), differ);
}

// The line: `zeros` zero bytes, then the input's bytes; `left` and `right`
// are its first and last non-zero bytes, as the extent scans give them.
void CheckEncodeLine(FuzzInput &in) {
  const uint8_t control = in.Byte();
  const size_t zeros = control & 0x80 ? size_t{in.Byte()} * 3 : control & 0x0F;
  const size_t priorLength = in.U16() % 2048;  // rows already in the block
  size_t taken = 0;
  const uint8_t *tail = in.Take(in.Left(), &taken);
  std::vector<uint8_t> line(zeros, 0);
  line.insert(line.end(), tail, tail + taken);

  inkband::LineState state = inkband::kInitialLine;
  size_t left = 0;
  while (left < line.size() && line[left] == 0) ++left;
  if (left < line.size() && (control & 0x40) == 0) {
    size_t right = line.size() - 1;
    while (line[right] == 0) --right;
    state.blank = inkband::kInked;
    state.left = static_cast<int32_t>(left);
    state.right = static_cast<int32_t>(right);
  }
  if (line.size() > static_cast<size_t>(inkband::kMaxPackCount)) return;  // wider than any plane line

  const size_t rowBound =
      static_cast<size_t>(state.blank == inkband::kBlank ? 1 : inkband::RowBound(state.right + 1));
  const size_t blockSize = inkband::kBandHeaderSize + priorLength + rowBound;
  std::unique_ptr<uint8_t[]> block(new uint8_t[blockSize]);
  std::memset(block.get(), 0x80, blockSize);
  std::memcpy(block.get(), inkband::kBandHeader.data(), inkband::kBandHeaderSize);
  block[inkband::kBandLengthOffset] = static_cast<uint8_t>(priorLength);
  block[inkband::kBandLengthOffset + 1] = static_cast<uint8_t>(priorLength >> 8);
  inkband::BufferChunk chunk{};
  chunk.base = block.get();
  chunk.start = block.get();
  chunk.capacity = static_cast<int32_t>(blockSize);
  chunk.cursor = block.get() + inkband::kBandHeaderSize + priorLength;

  inkband::EncodeLine(state, &chunk, line.data());

  const uint8_t *rowStart = block.get() + inkband::kBandHeaderSize + priorLength;
  const size_t rowSize = static_cast<size_t>(chunk.cursor - rowStart);
  FUZZ_CHECK(rowSize >= 1 && rowSize <= rowBound, "a row of %zu bytes, bound %zu", rowSize, rowBound);
  const size_t length = block[inkband::kBandLengthOffset] | block[inkband::kBandLengthOffset + 1] << 8;
  FUZZ_CHECK(length == priorLength + rowSize, "length field %zu after a row of %zu bytes on %zu", length,
             rowSize, priorLength);

  const std::span<const uint8_t> row(rowStart, rowSize);
  std::vector<uint8_t> unpacked;
  FUZZ_CHECK(Unpack(row, true, &unpacked) == rowSize, "the row of %zu bytes is not one terminated row",
             rowSize);
  std::vector<uint8_t> expected;
  if (state.blank != inkband::kBlank) {
    expected.assign(line.begin(), line.begin() + state.right + 1);
  }
  FUZZ_CHECK(unpacked == expected, "a row unpacks to %zu bytes, the line holds %zu through its last ink",
             unpacked.size(), expected.size());

  std::vector<uint8_t> byRules;
  if (state.blank != inkband::kBlank) {
    size_t zeroRun = left;
    for (; zeroRun > 128; zeroRun -= 128) byRules.insert(byRules.end(), {0x81, 0x00});
    if (zeroRun > 0) byRules.insert(byRules.end(), {static_cast<uint8_t>(1 - zeroRun), 0x00});
    const std::vector<uint8_t> packed =
        PackByRuns(std::span<const uint8_t>(line).subspan(left, state.right + 1 - left));
    byRules.insert(byRules.end(), packed.begin(), packed.end());
  }
  byRules.push_back(inkband::kRowTerminator);
  FUZZ_CHECK(std::ranges::equal(row, byRules), "a row of %zu bytes, by the rules %zu", rowSize,
             byRules.size());

  std::vector<uint8_t> decoded;
  const auto result = inkband::tools::DecodeRow(row, 0, size_t{1} << 20, &decoded);
  FUZZ_CHECK(
      result.status == inkband::tools::RowStatus::kOk && result.position == rowSize && decoded == expected,
      "the decoder's row reader gives status %d at %zu", static_cast<int>(result.status), result.position);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzInput in{data, size};
  if (in.Byte() & 1) {
    size_t taken = 0;
    const uint8_t *bytes = in.Take(inkband::kMaxPackCount, &taken);
    CheckPackBytes(std::span<const uint8_t>(bytes, taken));
  } else {
    CheckEncodeLine(in);
  }
  return 0;
}
