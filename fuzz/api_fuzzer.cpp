// api_fuzzer: any sequence of calls of the ten entry points on two contexts,
// with any print parameters, any raster lines and failing allocations.
//
// Property: no call crashes, reads or writes outside what the caller handed
// over (the line record holds exactly the planes of the page's ink set, every
// plane's bytes exactly the bytes its range claims), or leaks: after both
// contexts are closed no block is live. Every status is one the header names
// and is the one a model of the call order expects; a refused call (any
// negative status) changes nothing: not the context, its lists and buffers,
// the live blocks, the caller's list pointer nor the caller's bytes. An
// allocation made to fail fails exactly the call it belongs to, with
// OUTPUT_NO_MEMORY (OUTPUT_OPEN_FAILED for OutputOpen). The pieces of a list
// stay as they were handed out until the OutputComplete that acknowledges
// them, whatever is called in between on either context, and everything a
// context hands out, concatenated, is a valid stream. Whenever a page ends
// (OutputFlush, then OutputComplete), the pieces of all its output lists,
// concatenated, pass the stream decoder as one page of the page's band height,
// and every plane decodes to the rows of the accepted lines, computed here
// from copies of the caller's bytes: the bytes through the line's last pixel
// with those before its first pixel's byte cleared, three-level planes packed
// five pixels a byte, eight-plane pages split through the split table, each
// row without its trailing zero bytes. Nothing else decodes to a row.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "context/context.h"
#include "decoder/stream_decoder.h"
#include "format/row_encoder.h"
#include "fuzz_input.h"
#include "inkband.h"
#include "inkband_page.h"
#include "plane_reference.h"
#include "platform/heap.h"

namespace {

using inkband::fuzz::FuzzInput;
using Bytes = std::vector<uint8_t>;

constexpr int kSlots = 2;
constexpr int kMaxCalls = 400;
constexpr int kMaxPlanes = OUTPUT_MAX_INPUT_PLANES;
// Line numbers up to this need at most 31 band-skip commands in one place,
// which a list always holds.
constexpr int32_t kNearLines = 1000000;

// States of the two call orders that a caller can reach.
enum Table : int16_t { kNormal = 0, kAlternate = 1 };
enum State : int16_t {
  kOpened = 1,
  kJob = 2,
  kPage = 3,
  kLinePending = 4,
  kPageEndPending = 7,
  kAltOpened = 9,
  kAltJob = 10,
  kAltFlushPending = 16,
  kAltDone = 19,
};

struct PageModel {
  int16_t inkSet = 0;
  InkbandPageFormat format{};  // what the library says the page looks like
  std::string letters;         // of the output planes, plane 0 first
  int planeCount = 0;          // output planes
  int inputPlaneCount = 0;
  int16_t shift[kMaxPlanes] = {};  // per input plane: 3, 2, 1 for 1, 2, 4 bits
  bool ternary[kMaxPlanes] = {};
  int16_t linesPerBand = 1;
  bool formFeed = false;  // the page record carried the alternate flag
  int32_t lastLine = -1;
  int32_t band = -1;                               // band of the last accepted line
  int64_t bandBytes[kMaxPlanes] = {};              // bound of that band's rows so far, per output plane
  std::map<int32_t, std::vector<Bytes>> expected;  // accepted line -> row of every output plane
  Bytes stream;                                    // every piece the page handed out, in order
};

struct Slot {
  OutputContext *handle = nullptr;
  Table table = kNormal;
  int16_t state = 0;
  int16_t lineWidth = 0;  // of the job
  int16_t quality = 0;
  int16_t media = 0;
  const OutputList *list = nullptr;  // the block every output call hands back
  PageModel page;
  Bytes altStream;  // the alternate order's page end
  Bytes jobStream;  // every piece the context handed out, in order
  // The last list, until the OutputComplete that acknowledges it: its
  // entries and bytes must not change before then.
  std::vector<OutputEntry> pendingEntries;
  std::vector<Bytes> pendingBytes;
};

// Everything a refused call must leave as it was.
struct Snapshot {
  Bytes context;
  int16_t state = 0;
  int16_t table = 0;
  int16_t count = 0;
  const OutputEntry *entries = nullptr;
  std::vector<Bytes> buffers;  // live bytes of every band block, spare and command chunk
  bool operator==(const Snapshot &) const = default;
};

Bytes BlockBytes(const uint8_t *base) {
  if (base == nullptr) return {};
  const size_t length = base[3] | base[4] << 8;
  return Bytes(base, base + inkband::kBandHeaderSize + length);
}

Snapshot TakeSnapshot(const OutputContext *context) {
  Snapshot snapshot;
  const auto *raw = reinterpret_cast<const uint8_t *>(context);
  snapshot.context.assign(raw, raw + sizeof(OutputContext));
  if (context->callState != nullptr) {
    snapshot.state = context->callState->state;
    snapshot.table = context->callState->table;
  }
  snapshot.count = context->list->count;
  snapshot.entries = context->list->entries;
  for (int i = 0; i < context->planeCount && i < kMaxPlanes; ++i) {
    snapshot.buffers.push_back(BlockBytes(context->planes[i].chain.base));
    snapshot.buffers.push_back(BlockBytes(context->spare[i].base));
  }
  for (const inkband::BufferChunk *chunk = &context->commands; chunk != nullptr; chunk = chunk->link) {
    if (chunk->base != nullptr)
      snapshot.buffers.emplace_back(chunk->base, chunk->base + inkband::kCommandChunkSize);
  }
  return snapshot;
}

bool IsNamedStatus(int16_t status) {
  switch (status) {
    case OUTPUT_OK:
    case OUTPUT_OPENED:
    case OUTPUT_OPEN_FAILED:
    case OUTPUT_NOT_ALLOWED:
    case OUTPUT_BAD_ARGUMENT:
    case OUTPUT_NO_MEMORY:
    case OUTPUT_OUT_OF_ORDER: return true;
    default: return false;
  }
}

// A range without any pixel to look at: the plane is blank and none of its
// bytes may be read.
bool RangeIsEmpty(const RasterPlane &plane) {
  return plane.data == nullptr || plane.first == plane.width || plane.first < 0 || plane.trailing < 0 ||
         plane.first > plane.width - plane.trailing - 1;
}

void TrimZeros(Bytes *row) {
  while (!row->empty() && row->back() == 0) row->pop_back();
}

// The row a standard plane decodes to, from a copy of the caller's bytes.
Bytes StandardRow(const RasterPlane &plane, const Bytes &bytes, int16_t shift, bool ternary) {
  if (RangeIsEmpty(plane)) return {};
  return inkband::reference::PreparedRow(bytes, plane.first, plane.width - plane.trailing, shift, ternary);
}

int PixelOf(const Bytes &bytes, int p) { return inkband::reference::PixelOf(bytes.data(), 4, p); }

// The rows of output planes `input` and `input` + 4 of an eight-plane page,
// from a copy of the caller's bytes of 4-bit input plane `input`.
void EightPlaneRows(const InkbandPageFormat &format, const RasterPlane &plane, const Bytes &bytes,
                    int16_t pageWidth, int input, std::vector<Bytes> *rows) {
  const int end = std::min(plane.width - plane.trailing, static_cast<int>(pageWidth));
  if (RangeIsEmpty(plane) || plane.first >= end) return;
  const int n = ((end - 1) >> 1) + 1;
  Bytes masked(bytes.begin(), bytes.begin() + n);
  // Pixels outside the range are cleared where they share a byte with its
  // first or last inked pixel, and the bytes wholly before the range.
  int firstInk = -1;
  int lastInk = -1;
  for (int p = plane.first; p < end; ++p) {
    if (PixelOf(masked, p) != 0) {
      if (firstInk < 0) firstInk = p;
      lastInk = p;
    }
  }
  if (firstInk >= 0) {
    if (firstInk % 2 == 1) masked[firstInk / 2] &= 0x0F;
    if (lastInk % 2 == 0) masked[lastInk / 2] &= 0xF0;
  }
  std::fill(masked.begin(), masked.begin() + (plane.first >> 1), 0);

  for (int j : {input, input + 4}) {
    const InkbandSplitMap &split = format.split[j];
    const int bits = split.outputBits;
    const int perByte = 8 / bits;
    Bytes out(static_cast<size_t>((end + perByte - 1) / perByte), 0);
    for (int p = 0; p < 2 * n; ++p) {
      const int value = PixelOf(masked, p);
      const int level = value <= split.maxValue ? split.levels[value] : 0;
      FUZZ_CHECK(static_cast<size_t>(p / perByte) < out.size() || level == 0, "pixel %d past %zu bytes", p,
                 out.size());
      if (level != 0) out[p / perByte] |= static_cast<uint8_t>(level << (8 - bits * (p % perByte + 1)));
    }
    TrimZeros(&out);
    (*rows)[j] = std::move(out);
  }
}

// One raster line as the caller hands it over: the record holds exactly the
// planes of the page's ink set and every plane's bytes exactly what its range
// claims, each in a block of its own.
struct LineInput {
  int planes = 0;
  std::unique_ptr<uint8_t[]> record;
  RasterLine fields{};
  std::unique_ptr<uint8_t[]> bytes[kMaxPlanes];
  Bytes copies[kMaxPlanes];  // the bytes before the call

  RasterLine *Record() { return reinterpret_cast<RasterLine *>(record.get()); }
  bool BytesUnchanged() const {
    for (int i = 0; i < planes; ++i) {
      if (!std::equal(copies[i].begin(), copies[i].end(), bytes[i].get())) return false;
    }
    return true;
  }
};

struct Fuzzer {
  FuzzInput in{nullptr, 0};
  Slot slots[kSlots];
  int64_t failAt = 0;  // AllocationCount() of the allocation made to fail; 0 none
  bool trace = std::getenv("INKBAND_FUZZ_TRACE") != nullptr;

  // Live blocks and allocations before a call.
  struct Watch {
    int64_t live;
    int64_t allocations;
  };
  Watch Before() const { return {inkband::LiveBlocks(), inkband::AllocationCount()}; }

  // Whether the allocation made to fail fell into the call since `before`.
  bool Injected(const Watch &before) {
    const int64_t now = inkband::AllocationCount();
    const bool hit = failAt != 0 && before.allocations < failAt && now >= failAt;
    if (failAt != 0 && now >= failAt) failAt = 0;
    return hit;
  }

  void Trace(const char *call, int slot, int16_t status) const {
    if (trace) std::fprintf(stderr, "%s on %d -> %d\n", call, slot, status);
  }

  // The checks every call gets: a named status, the failure of an injected
  // allocation and only of it, and nothing changed by a refusal.
  void CheckStatus(const char *call, int16_t status, int16_t expected, bool injected, const Watch &before,
                   const Snapshot *snapshot, const OutputContext *context) {
    FUZZ_CHECK(IsNamedStatus(status), "%s returned %d", call, status);
    if (injected) {
      FUZZ_CHECK(status == OUTPUT_NO_MEMORY || status == OUTPUT_OPEN_FAILED,
                 "%s returned %d though an allocation failed", call, status);
    } else {
      FUZZ_CHECK(status == expected, "%s returned %d, expected %d", call, status, expected);
    }
    if (status < 0) {
      FUZZ_CHECK(inkband::LiveBlocks() == before.live, "the refused %s left %lld live blocks, %lld before",
                 call, static_cast<long long>(inkband::LiveBlocks()), static_cast<long long>(before.live));
      if (snapshot != nullptr && context != nullptr) {
        FUZZ_CHECK(TakeSnapshot(context) == *snapshot, "the refused %s (%d) changed the context", call,
                   status);
      }
    }
  }

  // The list handed back by a successful output call.
  void TakePieces(Slot &slot, const OutputList *list, Bytes *stream) {
    FUZZ_CHECK(list != nullptr, "no list handed back");
    FUZZ_CHECK(slot.list == nullptr || slot.list == list, "a different list block");
    slot.list = list;
    FUZZ_CHECK(list->count >= 0 && list->count <= OUTPUT_MAX_ENTRIES, "a list of %d entries", list->count);
    FUZZ_CHECK(list->count == 0 || list->entries != nullptr, "%d entries without an array", list->count);
    for (int i = 0; i < list->count; ++i) {
      const OutputEntry &entry = list->entries[i];
      FUZZ_CHECK(entry.data != nullptr && entry.length > 0, "entry %d: %u bytes at %p", i, entry.length,
                 static_cast<const void *>(entry.data));
      stream->insert(stream->end(), entry.data, entry.data + entry.length);
      slot.jobStream.insert(slot.jobStream.end(), entry.data, entry.data + entry.length);
    }
    slot.pendingEntries.assign(list->entries, list->entries + list->count);
    slot.pendingBytes.clear();
    for (const OutputEntry &entry : slot.pendingEntries)
      slot.pendingBytes.emplace_back(entry.data, entry.data + entry.length);
  }

  // The pieces of a list not yet acknowledged stay as they were handed out,
  // whatever the calls on either context in between.
  void CheckPending(const Slot &slot, int index) const {
    if (slot.pendingEntries.empty()) return;
    FUZZ_CHECK(slot.list->count == static_cast<int16_t>(slot.pendingEntries.size()),
               "context %d: the list holds %d entries before its completion, %zu were handed out", index,
               slot.list->count, slot.pendingEntries.size());
    for (size_t i = 0; i < slot.pendingEntries.size(); ++i) {
      const OutputEntry &entry = slot.list->entries[i];
      FUZZ_CHECK(entry.data == slot.pendingEntries[i].data && entry.length == slot.pendingEntries[i].length &&
                     std::equal(slot.pendingBytes[i].begin(), slot.pendingBytes[i].end(), entry.data),
                 "context %d: piece %zu changed before its completion", index, i);
    }
  }

  // Everything a context handed out, pages and a page cut short by
  // OutputClose alike, is one valid stream.
  void VerifyJobStream(const Slot &slot) const {
    const inkband::tools::DecodeResult result = inkband::tools::DecodeStream(slot.jobStream);
    FUZZ_CHECK(result.ok(), "the job's stream does not decode: %s at offset %zu of %zu: %s",
               inkband::tools::FaultName(result.fault.kind), result.fault.offset, slot.jobStream.size(),
               result.fault.message.c_str());
  }

  // --- what the input asks for ---

  PrintParams ReadParams() {
    static constexpr int16_t kQualities[] = {0, 5, 10, 15};
    static constexpr int16_t kMedia[] = {0,  7,  8,  27, 18, 15, 22, 24, 16, 28,
                                         42, 31, 32, 36, 51, 50, 53, 54, 56};
    // A request field: mostly 0 or 1, now and then anything.
    const auto request = [this](int choice) -> int16_t { return choice == 3 ? in.I16() : choice & 1; };

    PrintParams params;
    std::memset(&params, in.Byte(), sizeof params);  // reserved bytes are never read
    uint8_t b = in.Byte();
    params.qualityCode = b < 240 ? kQualities[b % 4] : in.I16();
    b = in.Byte();
    params.mediaCode = b < 240 ? kMedia[b % std::size(kMedia)] : in.I16();
    b = in.Byte();
    params.singlePlaneRequest = request(b & 3);
    params.kPlaneRequest = request(b >> 2 & 3);
    params.levelMode = (b >> 4 & 3) == 3 ? in.I16() : static_cast<int16_t>(b >> 4 & 3);
    params.altMode = (b >> 6) == 3 ? request(in.Byte() & 3) : 0;
    b = in.Byte();
    static constexpr int16_t kResolutions[] = {300, 600, 360};
    params.resolution = (b & 3) == 3 ? in.I16() : kResolutions[b & 3];
    b = in.Byte();
    params.lineWidth = b < 192   ? static_cast<int16_t>(b & 0x7F)
                       : b < 240 ? static_cast<int16_t>(in.U16() & 0x7FFF)
                       : b < 248 ? int16_t{32767}
                                 : in.I16();
    return params;
  }

  int32_t ReadLineNumber(int32_t last) {
    const uint8_t b = in.Byte();
    int64_t number = 0;
    if (b < 176) {
      number = int64_t{last} + 1 + (b & 15);
    } else if (b < 208) {
      number = int64_t{last} + 1 + in.U16();
    } else if (b < 224) {
      return in.I32();
    } else if (b < 240) {
      number = int64_t{last} - (b & 3);
    } else {
      number = int64_t{last} + 1 + (in.I32() & 0x3FFFFFF);
    }
    return static_cast<int32_t>(number);
  }

  void FillBytes(uint8_t *bytes, size_t size) {
    const uint8_t mode = in.Byte() & 7;
    std::memset(bytes, 0, size);
    switch (mode) {
      case 0:
      case 1: {  // a pattern of 1 to 64 bytes from the input, repeated
        size_t taken = 0;
        const uint8_t *source = in.Take(1 + in.Byte() % 64, &taken);
        if (taken > 0) {
          for (size_t i = 0; i < size; ++i) bytes[i] = source[i % taken];
        }
        break;
      }
      case 2: std::memset(bytes, in.Byte(), size); break;
      case 3: {  // a few inked bytes on an empty line
        for (int k = in.Byte() % 8; k > 0 && size > 0; --k) {
          const size_t at = in.U16() % size;
          bytes[at] = in.Byte();
        }
        break;
      }
      case 4: break;  // bytes without ink
      case 5: {
        uint32_t x = static_cast<uint32_t>(in.I32()) | 1;
        for (size_t i = 0; i < size; ++i) {
          x ^= x << 13;
          x ^= x >> 17;
          x ^= x << 5;
          bytes[i] = static_cast<uint8_t>(x);
        }
        break;
      }
      case 6: {  // a run of ink between two empty stretches
        if (size == 0) break;
        const size_t from = in.U16() % size;
        const size_t to = from + in.U16() % (size - from);
        std::memset(bytes + from, in.Byte(), to - from + 1);
        break;
      }
      default: {  // the first and last bytes only
        if (size == 0) break;
        bytes[0] = in.Byte();
        bytes[size - 1] = in.Byte();
        break;
      }
    }
  }

  RasterPlane ReadPlane(int16_t pageWidth) {
    const uint8_t mode = in.Byte();
    RasterPlane plane{};
    plane.data = (mode & 7) == 0 ? nullptr : reinterpret_cast<uint8_t *>(1);  // replaced by real bytes
    switch (mode >> 3 & 3) {
      case 0: plane.width = pageWidth; break;
      case 1: plane.width = in.Byte(); break;
      case 2: plane.width = static_cast<int16_t>(in.U16() % (std::max<int>(pageWidth, 0) + 1)); break;
      default: plane.width = in.I16(); break;
    }
    uint8_t b = in.Byte();
    plane.first = b < 128   ? int16_t{0}
                  : b < 192 ? static_cast<int16_t>(b & 63)
                  : b < 224 ? plane.width
                            : in.I16();
    b = in.Byte();
    plane.trailing = b < 160 ? int16_t{0} : b < 240 ? static_cast<int16_t>(b & 31) : in.I16();
    plane.reserved = static_cast<int16_t>(mode);
    return plane;
  }

  // A line for `slot`'s page; for a call that the call order refuses the
  // record holds no planes at all.
  void ReadLine(const Slot &slot, LineInput *line) {
    const PageModel &page = slot.page;
    const bool open = slot.handle != nullptr && slot.table == kNormal && slot.state == kPage;
    line->planes = open ? page.inputPlaneCount : 0;
    line->fields.lineNumber = ReadLineNumber(page.lastLine);
    line->fields.reserved = in.Byte();
    for (int i = 0; i < line->planes; ++i) {
      RasterPlane plane = ReadPlane(slot.lineWidth);
      size_t size = 0;
      if (!RangeIsEmpty(plane))
        size = static_cast<size_t>(((plane.width - plane.trailing - 1) >> page.shift[i]) + 1);
      if (plane.data != nullptr) {
        line->bytes[i].reset(new uint8_t[size]);
        FillBytes(line->bytes[i].get(), size);
        line->copies[i].assign(line->bytes[i].get(), line->bytes[i].get() + size);
        plane.data = line->bytes[i].get();
      }
      line->fields.planes[i] = plane;
    }
    const size_t recordSize = offsetof(RasterLine, planes) + sizeof(RasterPlane) * line->planes;
    line->record.reset(new uint8_t[recordSize]);
    std::memcpy(line->record.get(), &line->fields, recordSize);
  }

  // --- the model's expectations ---

  static int16_t LinesPerBand(const PrintParams &params) {
    if (params.resolution == 300 || params.altMode == 1) return 8;
    return params.resolution == 600 ? 16 : 1;
  }

  // Upper bound of an output plane's line bytes: as if every plane were 4 bits.
  static int32_t LineBytesBound(const RasterPlane &plane) {
    if (RangeIsEmpty(plane)) return 0;
    return ((plane.width - plane.trailing - 1) >> 1) + 1;
  }

  int InputOf(const PageModel &page, int output) const {
    return page.inkSet == INKBAND_INK_SET_EIGHT_PLANE ? page.format.split[output].inputPlane : output;
  }

  // A line that the page must refuse whatever its bytes.
  bool MustRefuse(const Slot &slot, const RasterLine &line) const {
    const PageModel &page = slot.page;
    if (line.lineNumber < 0 || line.lineNumber <= page.lastLine) return true;
    for (int i = 0; i < page.inputPlaneCount; ++i) {
      const RasterPlane &plane = line.planes[i];
      if (plane.data == nullptr) continue;
      if (plane.width < 0 || plane.first < 0 || plane.trailing < 0) return true;
      if (page.inkSet == INKBAND_INK_SET_EIGHT_PLANE && plane.width > slot.lineWidth) return true;
    }
    return false;
  }

  // A line that fits its band and whose skips fit a list by a wide margin.
  bool MustAccept(const PageModel &page, const RasterLine &line) const {
    if (line.lineNumber > kNearLines) return false;
    const int32_t band = line.lineNumber / page.linesPerBand;
    for (int j = 0; j < page.planeCount; ++j) {
      const int64_t before = band == page.band ? page.bandBytes[j] : 0;
      const int32_t row = inkband::RowBound(LineBytesBound(line.planes[InputOf(page, j)]));
      if (before + row + page.linesPerBand > inkband::kMaxBandLength) return false;
    }
    return true;
  }

  void AcceptLine(Slot &slot, const LineInput &line) {
    PageModel &page = slot.page;
    const RasterLine &fields = line.fields;
    const int32_t band = fields.lineNumber / page.linesPerBand;
    std::vector<Bytes> rows(static_cast<size_t>(page.planeCount));
    for (int j = 0; j < page.planeCount; ++j) {
      const int64_t row = inkband::RowBound(LineBytesBound(fields.planes[InputOf(page, j)]));
      page.bandBytes[j] = (band == page.band ? page.bandBytes[j] : 0) + row;
    }
    page.band = band;
    for (int i = 0; i < page.inputPlaneCount; ++i) {
      if (page.inkSet == INKBAND_INK_SET_EIGHT_PLANE) {
        EightPlaneRows(page.format, fields.planes[i], line.copies[i], slot.lineWidth, i, &rows);
      } else {
        rows[i] = StandardRow(fields.planes[i], line.copies[i], page.shift[i], page.ternary[i]);
      }
    }
    page.expected[fields.lineNumber] = std::move(rows);
    page.lastLine = fields.lineNumber;
  }

  void VerifyPage(const Slot &slot) {
    const PageModel &page = slot.page;
    const inkband::tools::DecodeResult result = inkband::tools::DecodeStream(page.stream);
    FUZZ_CHECK(result.ok(), "a page of ink set %d does not decode: %s at offset %zu of %zu: %s", page.inkSet,
               inkband::tools::FaultName(result.fault.kind), result.fault.offset, page.stream.size(),
               result.fault.message.c_str());
    FUZZ_CHECK(result.pages.size() == 1, "one page decodes as %zu", result.pages.size());
    const inkband::tools::DecodedPage &decoded = result.pages[0];
    FUZZ_CHECK(decoded.bandHeight == page.linesPerBand, "band height %d, expected %d", decoded.bandHeight,
               page.linesPerBand);
    FUZZ_CHECK(decoded.formFeed == page.formFeed, "form feed %d, expected %d", decoded.formFeed,
               page.formFeed);
    const std::string &letters = page.letters;
    for (const auto &plane : decoded.planes) {
      FUZZ_CHECK(letters.find(static_cast<char>(plane.letter)) != std::string::npos,
                 "plane 0x%02X on a page of ink set %d", plane.letter, page.inkSet);
    }
    for (int j = 0; j < page.planeCount; ++j) {
      const auto *plane = inkband::tools::FindPlane(decoded, static_cast<uint8_t>(letters[j]));
      for (const auto &[line, rows] : page.expected) {
        const std::span<const uint8_t> got =
            plane == nullptr ? std::span<const uint8_t>() : inkband::tools::FindRow(*plane, line);
        FUZZ_CHECK(std::ranges::equal(got, rows[j]),
                   "ink set %d, line %d, plane %d: %zu bytes decoded, %zu expected", page.inkSet, line, j,
                   got.size(), rows[j].size());
      }
      if (plane == nullptr) continue;
      for (const auto &row : plane->rows) {
        FUZZ_CHECK(page.expected.count(static_cast<int32_t>(row.line)) == 1,
                   "plane %d decodes a row for line %lld, which was never accepted", j,
                   static_cast<long long>(row.line));
      }
    }
  }

  void VerifyAltPageEnd(const Slot &slot) {
    const inkband::tools::DecodeResult result = inkband::tools::DecodeStream(slot.altStream);
    FUZZ_CHECK(result.ok(), "the alternate page end does not decode: %s", result.fault.message.c_str());
    FUZZ_CHECK(result.pages.size() == 1 && result.pages[0].formFeed,
               "the alternate page end is not one page ending in a form feed");
  }

  // --- the calls ---

  // The handle address a call gets: the slot's, null, or a variable that
  // holds null.
  OutputContext **HandleAddress(Slot &slot, int variant, OutputContext **nullVariable) {
    if (variant == 7) return nullptr;
    if (variant == 6) return nullVariable;
    return &slot.handle;
  }

  bool HasContext(const Slot &slot, int variant) const { return variant < 6 && slot.handle != nullptr; }

  void CallOpen(Slot &slot, int index, int variant) {
    if (variant == 7) {
      const Watch before = Before();
      const int16_t status = OutputOpen(nullptr);
      Trace("OutputOpen(null)", index, status);
      CheckStatus("OutputOpen", status, OUTPUT_OPEN_FAILED, Injected(before), before, nullptr, nullptr);
      return;
    }
    if (slot.handle != nullptr) return;  // a caller never opens over an open context
    const Watch before = Before();
    slot.handle = reinterpret_cast<OutputContext *>(&slot);  // must be overwritten
    const int16_t status = OutputOpen(&slot.handle);
    const bool injected = Injected(before);
    Trace("OutputOpen", index, status);
    CheckStatus("OutputOpen", status, OUTPUT_OPENED, injected, before, nullptr, nullptr);
    if (status == OUTPUT_OPENED) {
      FUZZ_CHECK(slot.handle != nullptr, "opened without a context");
      OutputContext *handle = slot.handle;
      slot = Slot{};
      slot.handle = handle;
      slot.state = kOpened;
    } else {
      FUZZ_CHECK(slot.handle == nullptr, "a failed open left a handle");
      FUZZ_CHECK(inkband::LiveBlocks() == before.live, "a failed open left blocks");
    }
  }

  // Makes one call through the slot's handle address (or the variant's bad
  // one), traces it and checks its status against `expected` (also
  // OUTPUT_BAD_ARGUMENT when `mayRefuse`) and, on a refusal, that nothing
  // changed. `call` gets the handle address.
  template <typename Call>
  int16_t CheckedCall(Slot &slot, int index, int variant, const char *name, int16_t expected, Call call,
                      bool mayRefuse = false) {
    OutputContext *nullVariable = nullptr;
    Snapshot snapshot;
    if (slot.handle != nullptr) snapshot = TakeSnapshot(slot.handle);
    const Watch before = Before();
    const int16_t status = call(HandleAddress(slot, variant, &nullVariable));
    const bool injected = Injected(before);
    Trace(name, index, status);
    if (mayRefuse && status == OUTPUT_BAD_ARGUMENT) expected = OUTPUT_BAD_ARGUMENT;
    CheckStatus(name, status, expected, injected, before, &snapshot, slot.handle);
    return status;
  }

  void CallClose(Slot &slot, int index, int variant) {
    OutputContext *nullVariable = nullptr;
    if (variant < 6) VerifyJobStream(slot);
    OutputClose(HandleAddress(slot, variant, &nullVariable));
    Trace("OutputClose", index, 0);
    FUZZ_CHECK(nullVariable == nullptr, "a null handle changed");
    if (variant < 6) {
      FUZZ_CHECK(slot.handle == nullptr, "the handle is not null after OutputClose");
      slot = Slot{};
    }
  }

  void CallInitTwo(Slot &slot, int index, int variant) {
    PrintParams params = ReadParams();
    const uint8_t b = in.Byte();
    const int16_t size = b < 240 ? static_cast<int16_t>(sizeof(PrintParams)) : in.I16();
    const bool withParams = variant != 5;
    int16_t expected = OUTPUT_OK;
    if (!HasContext(slot, variant) || !withParams) {
      expected = OUTPUT_BAD_ARGUMENT;
    } else if (slot.table != kNormal || slot.state != kOpened) {
      expected = OUTPUT_NOT_ALLOWED;
    } else if (size != static_cast<int16_t>(sizeof(PrintParams)) || params.lineWidth < 0 ||
               inkband_select_format(&params).inkSet == INKBAND_INK_SET_NONE) {
      expected = OUTPUT_BAD_ARGUMENT;
    }
    OutputContext *nullVariable = nullptr;
    const Watch before = Before();
    const int16_t status =
        OutputInitTwo(HandleAddress(slot, variant, &nullVariable), withParams ? &params : nullptr, size);
    Trace("OutputInitTwo", index, status);
    // A refusal may keep the job's fields and the switch to the alternate
    // order: only the blocks are compared.
    CheckStatus("OutputInitTwo", status, expected, Injected(before), before, nullptr, nullptr);
    if (HasContext(slot, variant) && withParams && slot.table == kNormal && slot.state == kOpened &&
        params.altMode == 1) {
      slot.table = kAlternate;
      slot.state = kAltOpened;
    }
    if (status == OUTPUT_OK) {
      slot.state = slot.table == kNormal ? kJob : kAltJob;
      slot.quality = params.qualityCode;
      slot.media = params.mediaCode;
      slot.lineWidth = params.lineWidth;
    }
  }

  void CallInitPart(Slot &slot, int index, int variant) {
    PrintParams params = ReadParams();
    const bool withParams = variant != 5;
    int16_t expected = OUTPUT_OK;
    if (!HasContext(slot, variant) || !withParams) {
      expected = OUTPUT_BAD_ARGUMENT;
    } else if (!(slot.table == kNormal && slot.state == kJob) &&
               !(slot.table == kAlternate && slot.state == kAltJob)) {
      expected = OUTPUT_OUT_OF_ORDER;
    }
    const int64_t liveBefore = inkband::LiveBlocks();
    const int16_t status = CheckedCall(
        slot, index, variant, "OutputInitPart", expected,
        [&](OutputContext **handle) { return OutputInitPart(handle, withParams ? &params : nullptr); });
    if (status != OUTPUT_OK || slot.table != kNormal) {
      if (status == OUTPUT_OK) {
        FUZZ_CHECK(inkband::LiveBlocks() == liveBefore, "the alternate page set-up allocated");
      }
      return;
    }
    slot.state = kPage;
    PageModel &page = slot.page;
    page = PageModel{};
    // The job's quality and media with the page's requests.
    PrintParams selecting = params;
    selecting.qualityCode = slot.quality;
    selecting.mediaCode = slot.media;
    page.format = inkband_select_format(&selecting);
    page.inkSet = page.format.inkSet;
    page.inputPlaneCount = page.format.inputPlanes;
    page.planeCount = page.format.outputPlanes;
    for (int j = 0; j < page.planeCount; ++j) page.letters += static_cast<char>(page.format.output[j].letter);
    for (int i = 0; i < page.inputPlaneCount; ++i) {
      const int depth = page.format.input[i].bits;
      FUZZ_CHECK(depth == 1 || depth == 2 || depth == 4, "plane %d of ink set %d has depth %d", i,
                 page.inkSet, depth);
      page.shift[i] = static_cast<int16_t>(depth == 1 ? 3 : depth == 2 ? 2 : 1);
      page.ternary[i] = page.format.input[i].threeLevel != 0;
    }
    page.linesPerBand = LinesPerBand(params);
    FUZZ_CHECK(page.inkSet == INKBAND_INK_SET_NONE || page.format.linesPerBand == page.linesPerBand,
               "the page format gives %d lines a band, expected %d", page.format.linesPerBand,
               page.linesPerBand);
    page.formFeed = params.altMode == 1;
    FUZZ_CHECK(slot.handle->planeCount == page.planeCount && slot.handle->linesPerBand == page.linesPerBand,
               "the page set up %d planes of %d lines a band, expected %d of %d", slot.handle->planeCount,
               slot.handle->linesPerBand, page.planeCount, page.linesPerBand);
  }

  void CallProduce(Slot &slot, int index, int variant) {
    int16_t expected = OUTPUT_OUT_OF_ORDER;
    if (!HasContext(slot, variant)) {
      expected = OUTPUT_BAD_ARGUMENT;
    } else if (slot.table == kNormal && slot.state == kPage) {
      expected = OUTPUT_OK;
    }
    const int16_t status = CheckedCall(slot, index, variant, "OutputProduce", expected, OutputProduce);
    if (status == OUTPUT_OK) slot.state = kLinePending;
  }

  // Returns whether the line was taken.
  bool CallProduceTwo(Slot &slot, int index, int variant) {
    LineInput line;
    ReadLine(slot, &line);
    const bool withLine = variant != 5 || (in.Byte() & 1);
    const bool withList = variant != 5 || !withLine;

    int16_t expected = OUTPUT_OK;
    bool flexible = false;  // a line that may also be refused for its size
    if (!HasContext(slot, variant) || !withLine || !withList) {
      expected = OUTPUT_BAD_ARGUMENT;
    } else if (!(slot.table == kNormal && slot.state == kPage)) {
      expected = OUTPUT_OUT_OF_ORDER;
    } else if (MustRefuse(slot, line.fields)) {
      expected = OUTPUT_BAD_ARGUMENT;
    } else {
      flexible = !MustAccept(slot.page, line.fields);
    }

    OutputList *const untouched = reinterpret_cast<OutputList *>(&line);
    OutputList *list = untouched;
    const int16_t status = CheckedCall(
        slot, index, variant, "OutputProduceTwo", expected,
        [&](OutputContext **handle) {
          return OutputProduceTwo(handle, withLine ? line.Record() : nullptr, withList ? &list : nullptr);
        },
        flexible);
    if (status != OUTPUT_OK) {
      FUZZ_CHECK(list == untouched, "a refused line wrote the list pointer");
      FUZZ_CHECK(line.BytesUnchanged(), "a refused line changed the caller's bytes");
      return false;
    }
    slot.state = kLinePending;
    TakePieces(slot, list, &slot.page.stream);
    AcceptLine(slot, line);
    return true;
  }

  void CallComplete(Slot &slot, int index, int variant) {
    int16_t expected = OUTPUT_OUT_OF_ORDER;
    if (!HasContext(slot, variant)) {
      expected = OUTPUT_BAD_ARGUMENT;
    } else if (slot.table == kNormal && (slot.state == kLinePending || slot.state == kPageEndPending)) {
      expected = OUTPUT_OK;
    } else if (slot.table == kAlternate && slot.state == kAltFlushPending) {
      expected = OUTPUT_OK;
    }
    const int16_t status = CheckedCall(slot, index, variant, "OutputComplete", expected, OutputComplete);
    if (status != OUTPUT_OK) return;
    slot.pendingEntries.clear();
    slot.pendingBytes.clear();
    if (slot.table == kAlternate) {
      slot.state = kAltDone;
      VerifyAltPageEnd(slot);
    } else if (slot.state == kPageEndPending) {
      slot.state = kJob;
      VerifyPage(slot);
      slot.page = PageModel{};
    } else {
      slot.state = kPage;
    }
  }

  // Returns whether the page end was taken.
  bool CallFlush(Slot &slot, int index, int variant) {
    const bool withList = variant != 5;
    int16_t expected = OUTPUT_OUT_OF_ORDER;
    if (!HasContext(slot, variant) || !withList) {
      expected = OUTPUT_BAD_ARGUMENT;
    } else if ((slot.table == kNormal && slot.state == kPage) ||
               (slot.table == kAlternate && slot.state == kAltJob)) {
      expected = OUTPUT_OK;
    }
    OutputList *const untouched = reinterpret_cast<OutputList *>(&slot);
    OutputList *list = untouched;
    const int16_t status =
        CheckedCall(slot, index, variant, "OutputFlush", expected,
                    [&](OutputContext **handle) { return OutputFlush(handle, withList ? &list : nullptr); });
    if (status != OUTPUT_OK) {
      FUZZ_CHECK(list == untouched, "a refused page end wrote the list pointer");
      return false;
    }
    if (slot.table == kAlternate) {
      slot.state = kAltFlushPending;
      TakePieces(slot, list, &slot.altStream);
    } else {
      slot.state = kPageEndPending;
      TakePieces(slot, list, &slot.page.stream);
    }
    return true;
  }

  void CallFormFeed(Slot &slot, int index, int variant) {
    const int32_t lines = in.I32();
    const bool withList = variant != 5;
    int16_t expected = slot.table == kNormal ? OUTPUT_NOT_ALLOWED : OUTPUT_OUT_OF_ORDER;
    if (!HasContext(slot, variant) || !withList) expected = OUTPUT_BAD_ARGUMENT;
    OutputList *const untouched = reinterpret_cast<OutputList *>(&slot);
    OutputList *list = untouched;
    CheckedCall(slot, index, variant, "OutputFormFeed", expected, [&](OutputContext **handle) {
      return OutputFormFeed(handle, withList ? &list : nullptr, lines);
    });
    FUZZ_CHECK(list == untouched, "a refused form feed wrote the list pointer");
  }

  void ArmFailure() {
    const int64_t n = 1 + in.Byte() % 32;
    inkband::FailAllocationAfter(n);
    failAt = inkband::AllocationCount() + n;
    if (trace) std::fprintf(stderr, "allocation %lld will fail\n", static_cast<long long>(failAt));
  }

  void Disarm() {
    inkband::FailAllocationAfter(0);
    failAt = 0;
  }

  // One call, or a call and the OutputComplete a driver makes after it.
  // Op byte: bits 0-3 the call, bit 4 the context, bits 5-7 a variant: 7 a
  // null handle address, 6 a handle variable holding null, 5 a null record or
  // list pointer, anything else the arguments a driver passes.
  void Step() {
    for (int i = 0; i < kSlots; ++i) CheckPending(slots[i], i);
    const uint8_t op = in.Byte();
    const int index = op >> 4 & 1;
    const int variant = op >> 5;
    Slot &slot = slots[index];
    switch (op & 15) {
      case 0: CallOpen(slot, index, variant); break;
      case 1: CallClose(slot, index, variant); break;
      case 2: {
        const Watch before = Before();
        const int16_t status = OutputInit();
        CheckStatus("OutputInit", status, OUTPUT_BAD_ARGUMENT, Injected(before), before, nullptr, nullptr);
        break;
      }
      case 3: CallInitTwo(slot, index, variant); break;
      case 4: CallInitPart(slot, index, variant); break;
      case 5: CallProduce(slot, index, variant); break;
      case 6: CallProduceTwo(slot, index, variant); break;
      case 7: CallComplete(slot, index, variant); break;
      case 8: CallFlush(slot, index, variant); break;
      case 9: CallFormFeed(slot, index, variant); break;
      case 10: ArmFailure(); break;
      case 11: Disarm(); break;
      case 12:
        if (CallFlush(slot, index, variant)) CallComplete(slot, index, 0);
        break;
      default:
        if (CallProduceTwo(slot, index, variant)) CallComplete(slot, index, 0);
        break;
    }
  }

  void Run() {
    for (int calls = 0; calls < kMaxCalls && !in.Empty(); ++calls) Step();
    Disarm();
    for (int i = 0; i < kSlots; ++i) CallClose(slots[i], i, 0);
    FUZZ_CHECK(inkband::LiveBlocks() == 0, "%lld blocks live after closing every context",
               static_cast<long long>(inkband::LiveBlocks()));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  inkband::FailAllocationAfter(0);
  Fuzzer fuzzer;
  fuzzer.in = FuzzInput{data, size};
  fuzzer.Run();
  return 0;
}
