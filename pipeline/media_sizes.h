// Page sizes and the printable margins of these printers: one table shared by
// the page placement, the CUPS PPDs and the printer application.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace inkband {

// One page size. Lengths in hundredths of a millimetre (the unit of PWG media
// names), portrait: width across the paper path, height along it. The margins
// are the strips the printer cannot reach; they are conservative for every
// model of the family (3 mm left, right and top, 5 mm at the bottom edge,
// where the paper leaves the last pinch roller).
struct MediaSize {
  const char *name;                  // the tool's option value: "a4", "letter", ...
  const char *pwgName;               // the self-describing name: "iso_a4_210x297mm"
  int32_t width;                     // 1/100 mm
  int32_t height;                    // 1/100 mm
  int32_t left, right, top, bottom;  // printable margins, 1/100 mm
};

// Every size, in the order the tool lists them.
std::span<const MediaSize> MediaSizes();

// The size named `name` (the short name or the PWG name, ASCII case
// ignored), or nullptr.
const MediaSize *FindMediaSize(std::string_view name);

// Hundredths of a millimetre to printer dots at `dpi`, rounded down (a dot
// only partly on the paper is not printed).
int32_t HundredthsToDots(int32_t hundredthsOfMm, int32_t dpi);

}  // namespace inkband
