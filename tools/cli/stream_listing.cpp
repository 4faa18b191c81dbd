// Text and JSON listings of decoded streams.
#include "stream_listing.h"

#include <cctype>
#include <cstdio>

#include "decoder/command_frame.h"

namespace inkband::cli {

std::string PlaneLetterName(uint8_t letter) {
  constexpr uint8_t kSecondPlaneBit = 0x80;
  // Letters with the high bit set and an alphabetic base are shown as the base letter followed by
  // 2, so 0x80 | 'C' reads C2; anything else is named by tools::PlaneLetterText.
  const auto base = static_cast<uint8_t>(letter & ~kSecondPlaneBit);
  if ((letter & kSecondPlaneBit) != 0 && std::isalpha(base) != 0)
    return std::string(1, static_cast<char>(base)) + "2";
  return tools::PlaneLetterText(letter);
}

std::string BandHeightText(int bandHeight) {
  return std::to_string(bandHeight) + (bandHeight == 1 ? " line a band" : " lines a band");
}

namespace {

using tools::Command;
using tools::DecodedPage;
using tools::DecodedPlane;
using tools::DecodeResult;

std::string LetterList(const std::string &letters) {
  std::string text;
  for (const char letter : letters) {
    if (!text.empty()) text += ' ';
    text += PlaneLetterName(static_cast<uint8_t>(letter));
  }
  return text;
}

std::string PagePlanes(const DecodedPage &page) {
  std::string letters;
  // The page's plane letters in the order they were decoded, named one by one and joined with
  // spaces.
  for (const DecodedPlane &plane : page.planes) letters += static_cast<char>(plane.letter);
  return LetterList(letters);
}

std::string InkSetText(const DecodedPage &page) {
  // An ink set of 0 counts as not announced; pages with neither an ink set nor planes are told
  // apart from those with planes only.
  if (page.inkSet != 0) return "ink set " + std::to_string(page.inkSet) + " (" + PagePlanes(page) + ")";
  if (page.planes.empty()) return "no planes sent";
  return "ink set not announced (planes " + PagePlanes(page) + ")";
}

int64_t RawBytes(const DecodedPage &page, const DecodedPlane &plane) {
  // The uncompressed size as if every line of the page held this plane's widest row, so it is an
  // upper bound used for the ratios.
  return static_cast<int64_t>(plane.widestRow) * PageLineCount(page);
}

std::string Ratio(int64_t raw, int64_t sent) {
  // A zero on either side prints "-" rather than dividing by zero or reporting a 0:1 ratio.
  if (raw == 0 || sent == 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f:1", static_cast<double>(raw) / static_cast<double>(sent));
  return text;
}

std::string Parameters(const Command &command) {
  switch (command.letter) {
    case tools::kSetUpLetter: return "0x01";
    case tools::kBandHeightLetter: return BandHeightText(command.bandHeight);
    case tools::kPlaneListLetter: return LetterList(command.planeLetters);
    case tools::kBandSkipLetter:
      if (command.skipCount == 1) return "1 band (band " + std::to_string(command.band) + ")";
      // The band range is inclusive: band 4 with a skip of 3 reads bands 4 to 6.
      return std::to_string(command.skipCount) + " bands (bands " + std::to_string(command.band) + " to " +
             std::to_string(command.band + command.skipCount - 1) + ")";
    case tools::kBandDataLetter: {
      std::string text =
          "band " + std::to_string(command.band) + ", plane " + PlaneLetterName(command.planeLetter) + ": ";
      // A data block with no rows is shown as empty, with no byte counts.
      if (command.rows == 0) return text + "empty";
      return text + std::to_string(command.rows) + (command.rows == 1 ? " row, " : " rows, ") +
             std::to_string(command.length) + " bytes, " + std::to_string(command.decodedBytes) + " decoded";
    }
    default: return "";
  }
}

std::string Padded(std::string text, size_t width) {
  // Text longer than the width is kept whole, so a long name pushes later columns along instead of
  // being cut.
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string RightAligned(const std::string &text, size_t width) {
  // Like Padded, text wider than the field is returned unchanged.
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// ---- JSON -----------------------------------------------------------------

std::string Quoted(const std::string &text) {
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string LetterJson(uint8_t letter) { return Quoted(PlaneLetterName(letter)); }

void WriteCommandJson(std::ostream &out, const Command &command) {
  // A command letter of 0 is written as "FF"; any other letter is written as itself. Pages are
  // counted from 0 internally and from 1 in the output.
  out << "{\"offset\": " << command.offset << ", \"size\": " << command.size << ", \"command\": "
      << Quoted(command.letter == 0 ? "FF" : std::string(1, static_cast<char>(command.letter)))
      << ", \"name\": " << Quoted(tools::CommandName(command.letter)) << ", \"page\": " << command.page + 1;
  switch (command.letter) {
    case tools::kBandHeightLetter: out << ", \"bandHeight\": " << command.bandHeight; break;
    case tools::kPlaneListLetter: {
      out << ", \"planes\": [";
      for (size_t i = 0; i < command.planeLetters.size(); ++i) {
        out << (i > 0 ? ", " : "") << LetterJson(static_cast<uint8_t>(command.planeLetters[i]));
      }
      // After the plane letters, the plane set number is written.
      out << "], \"planeSet\": " << command.planeSet;
      break;
    }
    case tools::kBandSkipLetter:
      out << ", \"band\": " << command.band << ", \"skip\": " << command.skipCount;
      break;
    case tools::kBandDataLetter:
      out << ", \"band\": " << command.band << ", \"plane\": " << LetterJson(command.planeLetter)
          << ", \"rows\": " << command.rows << ", \"bytes\": " << command.length
          << ", \"decodedBytes\": " << command.decodedBytes;
      break;
    default: break;
  }
  out << "}";
}

void WritePageJson(std::ostream &out, const DecodedPage &page, size_t index) {
  int64_t streamBytes = 0;
  int64_t rawBytes = 0;
  out << "{\"page\": " << index + 1 << ", \"offset\": " << page.offset << ", \"end\": " << page.end
      << ", \"bandHeight\": " << page.bandHeight << ", \"inkSet\": " << page.inkSet
      << ", \"bandsSent\": " << page.bandsSent << ", \"bandsSkipped\": " << page.bandsSkipped
      << ", \"lines\": " << PageLineCount(page) << ", \"formFeed\": " << (page.formFeed ? "true" : "false")
      << ", \"planes\": [";
  for (size_t i = 0; i < page.planes.size(); ++i) {
    const DecodedPlane &plane = page.planes[i];
    streamBytes += plane.streamBytes;
    // The page's stream and raw totals add up every plane, and are written after the plane array.
    rawBytes += RawBytes(page, plane);
    out << (i > 0 ? ", " : "") << "{\"letter\": " << LetterJson(plane.letter)
        << ", \"blocks\": " << plane.blocks << ", \"emptyBlocks\": " << plane.emptyBlocks
        << ", \"streamBytes\": " << plane.streamBytes << ", \"decodedBytes\": " << plane.decodedBytes
        << ", \"widestRow\": " << plane.widestRow << ", \"rawBytes\": " << RawBytes(page, plane) << "}";
  }
  // pageBytes covers the whole page, commands included, while streamBytes counts only the plane
  // data.
  out << "], \"streamBytes\": " << streamBytes << ", \"pageBytes\": " << page.end - page.offset
      << ", \"rawBytes\": " << rawBytes << "}";
}

}  // namespace

int64_t PageLineCount(const DecodedPage &page) {
  // Every band position, sent or skipped, spans bandHeight lines: 5 sent and 3 skipped at 16 lines
  // give 128.
  return (page.bandsSent + page.bandsSkipped) * page.bandHeight;
}

std::string FaultText(const tools::Fault &fault) {
  return "byte " + std::to_string(fault.offset) + ": " + tools::FaultName(fault.kind) + ": " + fault.message;
}

void WriteListing(std::ostream &out, const DecodeResult &result) {
  out << "  offset  command                 parameters\n";
  // Starting at -1, any command on page 0 prints the page's header before it.
  int page = -1;
  for (const Command &command : result.commands) {
    // A header is printed each time the page changes, so commands are expected in page order.
    if (command.page != page) {
      page = command.page;
      out << "page " << page + 1 << "\n";
    }
    out << RightAligned(std::to_string(command.offset), 8) << "  "
        << Padded(tools::CommandName(command.letter), 24) << Parameters(command) << "\n";
  }
}

void WriteSummary(std::ostream &out, const DecodeResult &result) {
  for (size_t index = 0; index < result.pages.size(); ++index) {
    const DecodedPage &page = result.pages[index];
    // end is one past the page's last byte, so the range is printed as offset to end - 1.
    out << "page " << index + 1 << ": bytes " << page.offset << " to " << page.end - 1 << ", band height "
        << page.bandHeight << ", " << InkSetText(page) << (page.formFeed ? ", form feed" : "") << "\n";
    out << "  " << page.bandsSent + page.bandsSkipped << " band positions (" << PageLineCount(page)
        << " lines): " << page.bandsSent << " sent, " << page.bandsSkipped << " skipped\n";
    // Pages that sent no planes get only their two header lines.
    if (page.planes.empty()) continue;
    out << "  plane  blocks  empty  stream bytes   raw bytes   ratio\n";
    int64_t streamBytes = 0;
    int64_t rawBytes = 0;
    for (const DecodedPlane &plane : page.planes) {
      const int64_t raw = RawBytes(page, plane);
      streamBytes += plane.streamBytes;
      rawBytes += raw;
      out << "  " << Padded(PlaneLetterName(plane.letter), 5) << RightAligned(std::to_string(plane.blocks), 8)
          << RightAligned(std::to_string(plane.emptyBlocks), 7)
          << RightAligned(std::to_string(plane.streamBytes), 14) << RightAligned(std::to_string(raw), 12)
          << RightAligned(Ratio(raw, plane.streamBytes), 8) << "\n";
    }
    const auto pageBytes = static_cast<int64_t>(page.end - page.offset);
    out << "  " << Padded("all", 20) << RightAligned(std::to_string(streamBytes), 14)
        << RightAligned(std::to_string(rawBytes), 12) << RightAligned(Ratio(rawBytes, streamBytes), 8)
        << "\n";
    // The last ratio puts the raw planes against every byte of the page, command overhead
    // included, so it is never higher than the plane-data ratio above it.
    out << "  page with its commands: " << pageBytes << " bytes, " << Ratio(rawBytes, pageBytes)
        << " against the raw planes\n";
  }
}

void WriteJson(std::ostream &out, const DecodeResult &result, const std::string &name, size_t streamBytes) {
  // "valid" and "fault" both come from result.ok(): null for a valid stream, otherwise the fault's
  // kind, offset and message.
  out << "{\"stream\": " << Quoted(name) << ", \"bytes\": " << streamBytes
      << ", \"valid\": " << (result.ok() ? "true" : "false") << ", \"fault\": ";
  if (result.ok()) {
    out << "null";
  } else {
    out << "{\"kind\": " << Quoted(tools::FaultName(result.fault.kind))
        << ", \"offset\": " << result.fault.offset << ", \"message\": " << Quoted(result.fault.message)
        << "}";
  }
  out << ",\n \"commands\": [";
  for (size_t i = 0; i < result.commands.size(); ++i) {
    // Each element goes on its own indented line, with the comma after the previous one.
    out << (i > 0 ? ",\n  " : "\n  ");
    WriteCommandJson(out, result.commands[i]);
  }
  out << "],\n \"pages\": [";
  for (size_t i = 0; i < result.pages.size(); ++i) {
    out << (i > 0 ? ",\n  " : "\n  ");
    WritePageJson(out, result.pages[i], i);
  }
  out << "]}\n";
}

}  // namespace inkband::cli
