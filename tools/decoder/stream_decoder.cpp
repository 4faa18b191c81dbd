// Decoding and validation of a whole printer command stream.
#include "decoder/stream_decoder.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "decoder/row_decoder.h"

namespace inkband::tools {

namespace {

// The nine plane lists a stream may announce. Columns: the letters, the
// plane-set code of Command::planeSet, the ink set the list names (full
// colour lists only; the K and k lists are shared by several ink sets). By
// increasing letter count.
struct KnownPlaneList {
  std::string_view letters;
  int planeSet;
  int inkSet;
};

// MatchPlaneList compares exact letter sequences, so both order and length matter.
// PlaneListLengths relies on the table's order, which the static_assert below checks.
constexpr std::array<KnownPlaneList, 9> kKnownPlaneLists = {{
    {INKBAND_PLANE_LIST_K, kPlaneSetK, 0},
    {INKBAND_PLANE_LIST_LIGHT_K, kPlaneSetLightK, 0},
    {INKBAND_PLANE_LIST_BOTH_K, kPlaneSetBothK, 0},
    {INKBAND_PLANE_LIST_CMY, kPlaneSetAll, INKBAND_INK_SET_CMY},
    {INKBAND_PLANE_LIST_CMYK, kPlaneSetAll, INKBAND_INK_SET_CMYK},
    {INKBAND_PLANE_LIST_CMY_LIGHT_K, kPlaneSetAll, INKBAND_INK_SET_CMY_LIGHT_K},
    {INKBAND_PLANE_LIST_CMYKK, kPlaneSetAll, INKBAND_INK_SET_CMYKK},
    {INKBAND_PLANE_LIST_CMYCMK, kPlaneSetAll, INKBAND_INK_SET_CMYCMK},
    {INKBAND_PLANE_LIST_EIGHT_PLANE, kPlaneSetAll, INKBAND_INK_SET_EIGHT_PLANE},
}};

// Checked at compile time: lengths never decrease along the table, and the longest list fits
// INKBAND_MAX_PLANE_LIST.
constexpr bool ByIncreasingLength() {
  for (size_t i = 1; i < kKnownPlaneLists.size(); ++i) {
    if (kKnownPlaneLists[i].letters.size() < kKnownPlaneLists[i - 1].letters.size()) return false;
  }
  return kKnownPlaneLists.back().letters.size() <= INKBAND_MAX_PLANE_LIST;
}
static_assert(ByIncreasingLength(), "PlaneListLengths reads the lengths in order");

// Views the string's characters as bytes in place, so they compare directly with stream
// parameters.
std::span<const uint8_t> LettersOf(const KnownPlaneList &known) {
  return {reinterpret_cast<const uint8_t *>(known.letters.data()), known.letters.size()};
}

// Returns the first entry whose letters equal `letters` byte for byte, or null when none does.
const KnownPlaneList *MatchPlaneList(std::span<const uint8_t> letters) {
  for (const KnownPlaneList &known : kKnownPlaneLists) {
    if (std::ranges::equal(LettersOf(known), letters)) return &known;
  }
  return nullptr;
}

// "C M Y K"
std::string LettersText(std::span<const uint8_t> letters) {
  // Letters with bit 7 set appear in hex through PlaneLetterText.
  std::string text;
  for (const uint8_t letter : letters) {
    if (!text.empty()) text += ' ';
    text += PlaneLetterText(letter);
  }
  return text;
}

// The known plane lists of `count` letters, e.g. "C M Y K or C M Y k"; empty
// when no list has that many letters.
std::string PlaneListsOfLength(size_t count) {
  std::string lists;
  for (const KnownPlaneList &known : kKnownPlaneLists) {
    const auto letters = LettersOf(known);
    if (letters.size() != count) continue;
    if (!lists.empty()) lists += " or ";
    lists += LettersText(letters);
  }
  return lists;
}

// The letter counts of the known plane lists, e.g. "1, 2, 3, 4, 5, 6 or 8".
std::string PlaneListLengths() {
  std::string lengths;
  // `last` merges entries of equal length into one count. The " or " goes before the table's last
  // entry, so the text ends "or N" only when that entry's count differs from the one before it.
  size_t last = 0;
  for (const KnownPlaneList &known : kKnownPlaneLists) {
    const size_t count = LettersOf(known).size();
    if (count == last) continue;
    if (last != 0) lengths += &known == &kKnownPlaneLists.back() ? " or " : ", ";
    lengths += std::to_string(count);
    last = count;
  }
  return lengths;
}

// A height of 0 marks a page without band data; RequireBands then refuses every plane list, skip
// and block.
bool IsBandHeight(int height) { return height == 0 || height == 1 || height == 8 || height == 16; }

// The decoder's state while it walks the stream once, front to back.
struct StreamDecoder {
  // `options` is held by reference, so the decoder must not outlive it; DecodeStream keeps both
  // within one call.
  StreamDecoder(std::span<const uint8_t> bytes, const DecodeOptions &settings)
      : stream(bytes), options(settings) {}

  std::span<const uint8_t> stream;
  const DecodeOptions &options;
  DecodeResult result;

  // The open page, if any, and where its band groups stand.
  bool pageOpen = false;
  // This is the band index in units of bands; skips add their count. BandData numbers rows as band
  // * bandHeight + row.
  int64_t band = 0;                // position of the next band group
  // Indices into Page().planes, in the letter order of the latest plane list. Each block of a
  // group goes to listPlanes[groupNext].
  std::vector<size_t> listPlanes;  // page plane of every letter of the current plane list
  // Set once per page, by the first list of kPlaneSetAll. ClosePage sorts the planes by it.
  std::string fullList;            // letters of the page's first full colour list
  bool inGroup = false;            // a band group has begun and lacks blocks
  size_t groupNext = 0;            // index in the plane list of the next block of the group

  // Valid only once a page exists; every caller runs after StartPage or after a pageOpen check.
  DecodedPage &Page() { return result.pages.back(); }

  // Always returns false and overwrites result.fault. Run stops at the first false, so only the
  // first fault is kept.
  bool Fail(DecodeFault kind, size_t offset, std::string message) {
    result.fault = {kind, offset, std::move(message)};
    return false;
  }

  // `page` is the index of the last page, and the page's end is extended to this command's end.
  // For this reason SetUpPair records only after StartPage.
  Command &Record(const Frame &frame) {
    Command &command = result.commands.emplace_back();
    command.offset = frame.offset;
    command.size = frame.size;
    command.letter = frame.letter;
    command.page = static_cast<int>(result.pages.size()) - 1;
    command.band = band;
    Page().end = frame.offset + frame.size;
    return command;
  }

  // Resets all per-page group state. A continued page skips this, so its band count and plane list
  // carry on across set-up pairs.
  void StartPage(size_t offset, int bandHeight) {
    DecodedPage &page = result.pages.emplace_back();
    page.offset = offset;
    page.end = offset;
    page.bandHeight = bandHeight;
    page.setUpPairs = 1;
    pageOpen = true;
    band = 0;
    listPlanes.clear();
    fullList.clear();
    inGroup = false;
    groupNext = 0;
  }

  // Puts the planes in the order of the page's full list, where it has one.
  void ClosePage() {
    // The guard makes a second call harmless; DecodeStream calls ClosePage again after Run.
    if (!pageOpen) return;
    pageOpen = false;
    // Letters missing from fullList rank as npos and sort after the listed ones, with stable_sort
    // keeping their first-seen order. For example, with fullList "CMYK" and planes K, C, k, the
    // order becomes C, K, k. An empty fullList leaves the order unchanged.
    const auto rank = [this](const DecodedPlane &plane) {
      return fullList.find(static_cast<char>(plane.letter));
    };
    std::ranges::stable_sort(Page().planes, {}, rank);
  }

  std::string ExpectedBlock() const {
    // Called only while inGroup, when groupNext indexes listPlanes.
    const DecodedPlane &plane = result.pages.back().planes[listPlanes[groupNext]];
    std::string list;
    for (const size_t index : listPlanes) {
      if (!list.empty()) list += ' ';
      list += PlaneLetterText(result.pages.back().planes[index].letter);
    }
    return "expected the band data block of plane " + PlaneLetterText(plane.letter) + " (" +
           std::to_string(groupNext + 1) + " of " + std::to_string(listPlanes.size()) +
           " in the plane list " + list + ")";
  }

  // Whether the next form feed after `offset` comes before the next set-up
  // command. Stops at the first of them, so the scans of two set-up pairs
  // never overlap and all scans together read the stream at most once more.
  // A broken command before either counts as a form feed: continuing the
  // page accepts everything a new page would, so the break itself is then
  // the fault reported.
  bool FormFeedBeforeSetUp(size_t offset) const {
    while (offset < stream.size()) {
      Frame frame;
      // The null fault keeps this look-ahead from overwriting result.fault.
      if (!ReadFrame(stream, offset, &frame, nullptr)) return true;
      if (frame.letter == 0) return true;
      if (frame.letter == kSetUpLetter) return false;
      offset += frame.size;
    }
    // Reaching the end with neither found counts as a new page.
    return false;
  }

  // Set-up command I and the band-height command J that must follow it.
  bool SetUpPair(const Frame &setUp, size_t *next) {
    if (setUp.parameters.size() != 1) {
      return Fail(DecodeFault::kBadLength, setUp.offset + 3,
                  "expected parameter length 1 for the set-up command I, found " +
                      std::to_string(setUp.parameters.size()));
    }
    if (setUp.parameters[0] != INKBAND_SET_UP_VALUE) {
      return Fail(
          DecodeFault::kBadParameter, setUp.offset + kFrameHeaderSize,
          "expected the parameter 0x01 of the set-up command I, found " + ByteText(setUp.parameters[0]));
    }
    const size_t heightOffset = setUp.offset + setUp.size;
    if (heightOffset == stream.size()) {
      return Fail(DecodeFault::kOutOfOrder, heightOffset,
                  "expected the band-height command J after the set-up command I, the stream ends");
    }
    Frame height;
    // A framing fault of the following frame lands directly in result.fault.
    if (!ReadFrame(stream, heightOffset, &height, &result.fault)) return false;
    if (height.letter != kBandHeightLetter) {
      return Fail(DecodeFault::kOutOfOrder, heightOffset,
                  std::string("expected the band-height command J after the set-up command I, found the ") +
                      CommandName(height.letter));
    }
    if (height.parameters.size() != 1) {
      return Fail(DecodeFault::kBadLength, heightOffset + 3,
                  "expected parameter length 1 for the band-height command J, found " +
                      std::to_string(height.parameters.size()));
    }
    const int bandHeight = height.parameters[0];
    if (!IsBandHeight(bandHeight)) {
      return Fail(DecodeFault::kBadParameter, heightOffset + kFrameHeaderSize,
                  "expected a band height of 1, 8 or 16 (0 for a page without band data), found " +
                      std::to_string(bandHeight));
    }

    const size_t after = height.offset + height.size;
    // A repeated pair with the same band height continues the open page only if a form feed comes
    // before the next set-up command. For example, in I J16 … I J16 … I J16 … FF, the second pair
    // opens a new page and the third continues it, giving setUpPairs 2.
    if (pageOpen && bandHeight == Page().bandHeight && FormFeedBeforeSetUp(after)) {
      ++Page().setUpPairs;
    } else {
      ClosePage();
      StartPage(setUp.offset, bandHeight);
    }
    // Recorded after StartPage, so both commands carry the new page's index and band 0.
    Record(setUp);
    Record(height).bandHeight = bandHeight;
    *next = after;
    return true;
  }

  bool FormFeed(const Frame &frame) {
    if (!pageOpen) {
      return Fail(DecodeFault::kOutOfOrder, frame.offset, "expected a set-up pair before the form feed");
    }
    Record(frame);
    // Closing the page means any further command needs a new set-up pair first.
    Page().formFeed = true;
    ClosePage();
    return true;
  }

  // Plane lists, band skips and band data blocks need a page with bands.
  bool RequireBands(const Frame &frame) {
    // Band skips, plane lists and blocks are all refused before the first set-up pair or after a
    // form feed.
    if (!pageOpen) {
      return Fail(
          DecodeFault::kOutOfOrder, frame.offset,
          std::string("expected a set-up pair (set-up command I, band-height command J) before the ") +
              CommandName(frame.letter));
    }
    if (Page().bandHeight == 0) {
      return Fail(DecodeFault::kOutOfOrder, frame.offset,
                  std::string("expected no band data on a page of band height 0, found the ") +
                      CommandName(frame.letter));
    }
    return true;
  }

  // Index of the page's plane with `letter`, added when new.
  size_t PagePlane(uint8_t letter) {
    // A linear search over the page's planes. A letter that comes back in a later plane list
    // reuses its plane, so that plane's rows accumulate across groups.
    std::vector<DecodedPlane> &planes = Page().planes;
    for (size_t index = 0; index < planes.size(); ++index) {
      if (planes[index].letter == letter) return index;
    }
    planes.emplace_back().letter = letter;
    return planes.size() - 1;
  }

  bool PlaneListCommand(const Frame &frame) {
    if (!RequireBands(frame)) return false;
    const KnownPlaneList *known = MatchPlaneList(frame.parameters);
    // The fault kind depends on the count. If no known list has this many letters, the fault is
    // kBadLength at the length field; otherwise it is kBadParameter at the first letter, naming
    // the lists of that length.
    if (known == nullptr) {
      const size_t count = frame.parameters.size();
      const std::string lists = PlaneListsOfLength(count);
      if (lists.empty()) {
        return Fail(
            DecodeFault::kBadLength, frame.offset + 3,
            "expected a plane list of " + PlaneListLengths() + " letters, found " + std::to_string(count));
      }
      return Fail(DecodeFault::kBadParameter, frame.offset + kFrameHeaderSize,
                  "expected a plane list of " + std::to_string(count) + " letters (" + lists + "), found " +
                      LettersText(frame.parameters));
    }

    // A plane list opens a group. Run then accepts only band data blocks until one block per
    // letter has arrived.
    listPlanes.clear();
    for (const uint8_t letter : frame.parameters) listPlanes.push_back(PagePlane(letter));
    // Lists of planeSet other than kPlaneSetAll, such as K-only lists, never set the ink set or
    // the plane order.
    if (known->planeSet == kPlaneSetAll && fullList.empty()) {
      fullList.assign(frame.parameters.begin(), frame.parameters.end());
      Page().inkSet = known->inkSet;
    }
    inGroup = true;
    groupNext = 0;

    Command &command = Record(frame);
    command.planeLetters.assign(frame.parameters.begin(), frame.parameters.end());
    command.planeSet = known->planeSet;
    return true;
  }

  bool BandSkip(const Frame &frame) {
    if (!RequireBands(frame)) return false;
    if (frame.parameters.size() != 2) {
      return Fail(DecodeFault::kBadLength, frame.offset + 3,
                  "expected parameter length 2 for the band-skip command e, found " +
                      std::to_string(frame.parameters.size()));
    }
    // For example, 0x01 0x00 gives 256.
    const int count = frame.parameters[0] << 8 | frame.parameters[1];  // high byte first
    if (count < 1 || count > INKBAND_MAX_SKIP_COUNT) {
      return Fail(DecodeFault::kBadParameter, frame.offset + kFrameHeaderSize,
                  "expected a band count of 1 to 32767 (high byte first), found " + std::to_string(count));
    }
    Record(frame).skipCount = count;
    // Skipped bands advance the row numbering of later blocks without storing any rows.
    band += count;
    Page().bandsSkipped += count;
    return true;
  }

  std::string RowFaultMessage(const RowResult &row, int rowIndex, size_t blockSize) const {
    const std::string where = " in row " + std::to_string(rowIndex) + " of the band data block";
    switch (row.status) {
      case RowStatus::kOk: break;
      case RowStatus::kNoTerminator: return "expected the row terminator 0x80" + where + ", the block ends";
      case RowStatus::kLiteralCut:
        // The remaining bytes after the group's header are blockSize - position - 1.
        return "expected " + std::to_string(row.required) + " bytes of a literal group" + where +
               ", the block ends after " + std::to_string(blockSize - row.position - 1);
      case RowStatus::kRepeatCut:
        return "expected the data byte of a repeat group" + where + ", the block ends";
      case RowStatus::kTooLong:
        return "expected at most " + std::to_string(options.maxRowBytes) + " decoded bytes" + where +
               ", this group brings it to " + std::to_string(row.length + row.required);
    }
    // Reached only for kOk, which BandData never passes.
    return "bad row";
  }

  bool BandData(const Frame &frame) {
    if (!RequireBands(frame)) return false;
    if (listPlanes.empty()) {
      return Fail(DecodeFault::kOutOfOrder, frame.offset,
                  "expected a plane-list command before the first band data block of the page");
    }
    // Every row first, so that a faulty block leaves the plane untouched.
    const std::span<const uint8_t> block = frame.parameters;
    // Adding `base` turns block-relative positions into stream offsets for faults.
    const size_t base = frame.offset + kFrameHeaderSize;
    const int height = Page().bandHeight;
    std::vector<DecodedRow> rows;
    size_t decodedBytes = 0;
    size_t widestRow = 0;
    size_t cursor = 0;
    // An empty block skips the loop: it counts as an empty block with 0 rows. A non-empty block
    // must hold exactly `height` rows.
    for (int rowIndex = 0; !block.empty() && rowIndex < height; ++rowIndex) {
      if (cursor == block.size()) {
        return Fail(DecodeFault::kRowCount, base + cursor,
                    "expected " + std::to_string(height) + " rows in the band data block (band height " +
                        std::to_string(height) + "), the block ends after " + std::to_string(rowIndex));
      }
      std::vector<uint8_t> bytes;
      // Without keepRows the rows are only validated and counted; `bytes` stays empty and nothing
      // is stored.
      const RowResult row =
          DecodeRow(block, cursor, options.maxRowBytes, options.keepRows ? &bytes : nullptr);
      if (row.status != RowStatus::kOk) {
        return Fail(DecodeFault::kBadRow, base + row.position, RowFaultMessage(row, rowIndex, block.size()));
      }
      if (!bytes.empty()) rows.push_back({band * height + rowIndex, std::move(bytes)});
      decodedBytes += row.length;
      widestRow = std::max(widestRow, row.length);
      cursor = row.position;
    }
    // Bytes left after the last row are a row-count fault, not a row fault.
    if (cursor != block.size()) {
      return Fail(DecodeFault::kRowCount, base + cursor,
                  "expected the band data block to end after its " + std::to_string(height) +
                      " rows (band height " + std::to_string(height) + "), found " +
                      std::to_string(block.size() - cursor) + " more bytes");
    }

    // The plane is touched only after the whole block has been validated, so a rejected block
    // changes none of its counts.
    DecodedPlane &plane = Page().planes[listPlanes[groupNext]];
    plane.blocks += 1;
    plane.emptyBlocks += block.empty() ? 1 : 0;
    plane.streamBytes += static_cast<int64_t>(block.size());
    plane.decodedBytes += static_cast<int64_t>(decodedBytes);
    plane.widestRow = std::max(plane.widestRow, widestRow);
    std::ranges::move(rows, std::back_inserter(plane.rows));

    Command &command = Record(frame);
    command.planeLetter = plane.letter;
    command.planeIndex = static_cast<int>(groupNext);
    // An empty block records 0 rows even though bandHeight is nonzero.
    command.rows = block.empty() ? 0 : height;
    command.length = block.size();
    command.decodedBytes = decodedBytes;

    inGroup = true;
    // The last block of the group closes it. For example, with the list C M Y K, four blocks make
    // one band and advance band by 1.
    if (++groupNext == listPlanes.size()) {
      inGroup = false;
      groupNext = 0;
      ++band;
      ++Page().bandsSent;
    }
    return true;
  }

  void Run() {
    size_t offset = 0;
    while (offset < stream.size()) {
      Frame frame;
      if (!ReadFrame(stream, offset, &frame, &result.fault)) return;
      // Inside a group, anything other than a band data block, including a form feed, is out of
      // order.
      if (inGroup && frame.letter != kBandDataLetter) {
        Fail(DecodeFault::kOutOfOrder, frame.offset,
             ExpectedBlock() + ", found the " + CommandName(frame.letter));
        return;
      }
      // Defaults to the end of this frame; SetUpPair moves it past the J it has read.
      size_t next = frame.offset + frame.size;
      bool accepted = false;
      switch (frame.letter) {
        case kSetUpLetter: accepted = SetUpPair(frame, &next); break;
        case kBandHeightLetter:
          accepted = Fail(DecodeFault::kOutOfOrder, frame.offset,
                          "expected the set-up command I before the band-height command J");
          break;
        case kPlaneListLetter: accepted = PlaneListCommand(frame); break;
        case kBandSkipLetter: accepted = BandSkip(frame); break;
        case kBandDataLetter: accepted = BandData(frame); break;
        // Only the form feed, with letter 0, is left to reach this branch.
        default: accepted = FormFeed(frame); break;  // ReadFrame admits no other letter
      }
      // Stops at the first fault; the pages and commands decoded up to there remain in the result.
      if (!accepted) return;
      offset = next;
    }
    // A stream that ends before the open group has all its blocks is out of order at the stream's
    // size.
    if (inGroup) Fail(DecodeFault::kOutOfOrder, stream.size(), ExpectedBlock() + ", the stream ends");
  }
};

}  // namespace

DecodeResult DecodeStream(std::span<const uint8_t> stream, const DecodeOptions &options) {
  StreamDecoder decoder(stream, options);
  decoder.Run();
  // Orders the last page's planes even when the stream ends without a form feed or stops at a
  // fault.
  decoder.ClosePage();
  return std::move(decoder.result);
}

// Returns the first plane with `letter`, or null when the page has none.
const DecodedPlane *FindPlane(const DecodedPage &page, uint8_t letter) {
  for (const DecodedPlane &plane : page.planes) {
    if (plane.letter == letter) return &plane;
  }
  return nullptr;
}

std::span<const uint8_t> FindRow(const DecodedPlane &plane, int64_t line) {
  // The binary search assumes rows are in increasing line order, as BandData appends them while
  // band only grows within a page.
  const auto found = std::ranges::lower_bound(plane.rows, line, {}, &DecodedRow::line);
  // An absent line gives an empty span; this includes rows that were empty or not kept.
  if (found == plane.rows.end() || found->line != line) return {};
  return found->bytes;
}

std::vector<uint8_t> PaddedRow(const DecodedPlane &plane, int64_t line, size_t width) {
  const std::span<const uint8_t> bytes = FindRow(plane, line);
  std::vector<uint8_t> row(bytes.begin(), bytes.end());
  // Pads with zeros up to `width` but never truncates. For example, a 3-byte row at width 10 gains
  // 7 zeros, and a longer row is returned whole.
  if (row.size() < width) row.resize(width, 0);
  return row;
}

}  // namespace inkband::tools
