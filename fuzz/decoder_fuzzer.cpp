// decoder_fuzzer: any bytes as a printer command stream.
//
// Property: DecodeStream takes any bytes without crashing, reading outside
// them or hanging. It accepts the stream or reports one fault, with a name, a
// non-empty message and an offset within the stream (its size when the
// stream ends too early). The commands it lists follow each other without gap
// from the stream's first byte and end at the stream's end, or at or before
// the fault. Every kept row has bytes, at most the row limit, and the rows of
// a plane come in increasing line order. Keeping rows or not changes nothing
// but the rows.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "decoder/stream_decoder.h"
#include "fuzz_input.h"

namespace {

using inkband::tools::DecodedPage;
using inkband::tools::DecodeFault;
using inkband::tools::DecodeOptions;
using inkband::tools::DecodeResult;
using inkband::tools::DecodeStream;
using inkband::tools::FaultName;

void CheckFault(const DecodeResult &result, size_t size) {
  if (result.ok()) return;
  const char *name = FaultName(result.fault.kind);
  FUZZ_CHECK(name != nullptr && std::strlen(name) > 0, "fault kind %d has no name",
             static_cast<int>(result.fault.kind));
  FUZZ_CHECK(!result.fault.message.empty(), "%s at offset %zu without a message", name, result.fault.offset);
  FUZZ_CHECK(result.fault.offset <= size, "%s at offset %zu in a stream of %zu bytes: %s", name,
             result.fault.offset, size, result.fault.message.c_str());
}

void CheckCommands(const DecodeResult &result, size_t size) {
  size_t end = 0;
  for (const auto &command : result.commands) {
    FUZZ_CHECK(command.offset == end, "a command at %zu where the previous one ended at %zu", command.offset,
               end);
    FUZZ_CHECK(command.size > 0, "an empty command at %zu", command.offset);
    end = command.offset + command.size;
    FUZZ_CHECK(command.page >= 0 && static_cast<size_t>(command.page) < result.pages.size(),
               "the command at %zu names page %d of %zu", command.offset, command.page, result.pages.size());
  }
  if (result.ok()) {
    FUZZ_CHECK(end == size, "a valid stream of %zu bytes whose commands end at %zu", size, end);
  } else {
    FUZZ_CHECK(end <= result.fault.offset, "commands listed through %zu, past the fault at %zu (%s)", end,
               result.fault.offset, result.fault.message.c_str());
  }
}

void CheckRows(const DecodeResult &result, const DecodeOptions &options) {
  for (const DecodedPage &page : result.pages) {
    FUZZ_CHECK(page.offset <= page.end, "a page from %zu to %zu", page.offset, page.end);
    for (const auto &plane : page.planes) {
      FUZZ_CHECK(plane.widestRow <= options.maxRowBytes, "a row of %zu bytes", plane.widestRow);
      for (size_t i = 0; i < plane.rows.size(); ++i) {
        const auto &row = plane.rows[i];
        FUZZ_CHECK(!row.bytes.empty() && row.bytes.size() <= plane.widestRow,
                   "row of line %lld: %zu bytes, widest %zu", static_cast<long long>(row.line),
                   row.bytes.size(), plane.widestRow);
        FUZZ_CHECK(i == 0 || plane.rows[i - 1].line < row.line, "line %lld after line %lld",
                   static_cast<long long>(row.line), static_cast<long long>(plane.rows[i - 1].line));
      }
    }
  }
}

// Everything but the rows must be the same whether rows are kept or not.
void CheckSameWithoutRows(const DecodeResult &kept, const DecodeResult &counted) {
  FUZZ_CHECK(kept.fault.kind == counted.fault.kind && kept.fault.offset == counted.fault.offset &&
                 kept.fault.message == counted.fault.message,
             "fault \"%s\" at %zu with rows kept, \"%s\" at %zu without", kept.fault.message.c_str(),
             kept.fault.offset, counted.fault.message.c_str(), counted.fault.offset);
  FUZZ_CHECK(kept.commands.size() == counted.commands.size() && kept.pages.size() == counted.pages.size(),
             "%zu commands and %zu pages with rows kept, %zu and %zu without", kept.commands.size(),
             kept.pages.size(), counted.commands.size(), counted.pages.size());
  for (size_t p = 0; p < kept.pages.size(); ++p) {
    const DecodedPage &a = kept.pages[p];
    const DecodedPage &b = counted.pages[p];
    FUZZ_CHECK(a.planes.size() == b.planes.size() && a.bandsSent == b.bandsSent &&
                   a.bandsSkipped == b.bandsSkipped && a.bandHeight == b.bandHeight,
               "page %zu differs without rows", p);
    for (size_t i = 0; i < a.planes.size(); ++i) {
      FUZZ_CHECK(a.planes[i].letter == b.planes[i].letter && a.planes[i].blocks == b.planes[i].blocks &&
                     a.planes[i].decodedBytes == b.planes[i].decodedBytes && b.planes[i].rows.empty(),
                 "plane %zu of page %zu differs without rows", i, p);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::span<const uint8_t> stream(data, size);
  const DecodeOptions options;
  const DecodeResult result = DecodeStream(stream, options);
  CheckFault(result, size);
  CheckCommands(result, size);
  CheckRows(result, options);

  DecodeOptions statisticsOnly;
  statisticsOnly.keepRows = false;
  CheckSameWithoutRows(result, DecodeStream(stream, statisticsOnly));
  return 0;
}
