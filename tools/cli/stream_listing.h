// The listing of a decoded stream: one line per command, a summary per page,
// or all of it as JSON.
//
// Compression ratios compare the page's band data with its raw planes: every
// line of the page (band positions times band height) at the plane's widest
// decoded row.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "decoder/stream_decoder.h"

namespace inkband::cli {

// Band positions times band height.
int64_t PageLineCount(const tools::DecodedPage &page);

// A plane's name as --help writes it: its letter, "C2" for the second plane
// of a colour (letter bit 7 set); other bytes in hexadecimal ("0x01").
std::string PlaneLetterName(uint8_t letter);

// "16 lines a band", "1 line a band"
std::string BandHeightText(int bandHeight);

// "byte 1234: bad row: expected ..."
std::string FaultText(const tools::Fault &fault);

void WriteListing(std::ostream &out, const tools::DecodeResult &result);
void WriteSummary(std::ostream &out, const tools::DecodeResult &result);
void WriteJson(std::ostream &out, const tools::DecodeResult &result, const std::string &name,
               size_t streamBytes);

}  // namespace inkband::cli
