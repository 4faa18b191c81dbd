// Print parameters and the plane formats the library selects for them.
#include "print_setup.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

#include "inkband_page.h"

namespace inkband::cli {

namespace {

// Marks a second plane of its colour. Clearing it gives the base letter that names the ink.
constexpr uint8_t kSecondPlaneBit = INKBAND_SECOND_PLANE;  // letters of the eight-plane set's planes 4 .. 7

// A lowercase base letter means a light ink. Any letter other than C, M or Y, in either case, is
// taken as black, so 'k' is light black.
PlaneFormat FormatOfLetter(uint8_t letter) {
  PlaneFormat format;
  format.letter = letter;
  const char base = static_cast<char>(letter & ~kSecondPlaneBit);
  format.second = (letter & kSecondPlaneBit) != 0;
  format.light = std::islower(static_cast<unsigned char>(base)) != 0;
  switch (std::toupper(static_cast<unsigned char>(base))) {
    case 'C': format.ink = Ink::kCyan; break;
    case 'M': format.ink = Ink::kMagenta; break;
    case 'Y': format.ink = Ink::kYellow; break;
    default: format.ink = Ink::kBlack; break;
  }
  return format;
}

// Three-level planes show "3-level". A maxLevel below the full range of the bits shows as a range,
// such as "0-9" at 4 bits. Otherwise the text is "4-bit" and the like.
std::string DepthText(const PlaneFormat &plane) {
  if (plane.ternary) return "3-level";
  if (plane.maxLevel != (1 << plane.bits) - 1) return "0-" + std::to_string(plane.maxLevel);
  return std::to_string(plane.bits) + "-bit";
}

}  // namespace

PrintParams MakePrintParams(const PrintOptions &options, int16_t lineWidth) {
  PrintParams params;
  // Zeroing the whole record first clears padding and every field the tool does not set.
  std::memset(&params, 0, sizeof params);
  params.qualityCode = options.quality;
  params.mediaCode = options.media;
  params.resolution = options.resolution;
  params.singlePlaneRequest = options.singlePlane;
  params.kPlaneRequest = options.kPlane;
  params.levelMode = options.levelMode;
  params.lineWidth = lineWidth;
  return params;
}

// The tool's view of one plane of the page format; false for a depth the
// tool cannot pack.
bool TakePlane(const InkbandPlaneFormat &plane, PlaneFormat *format) {
  *format = FormatOfLetter(plane.letter);
  format->bits = plane.bits;
  format->ternary = plane.threeLevel != 0;
  format->maxLevel = plane.maxValue;
  // The format is still filled in when the bits cannot be packed, which is when this returns
  // false.
  return format->bits == 1 || format->bits == 2 || format->bits == 4;
}

bool ResolvePrintSetup(const PrintOptions &options, PrintSetup *setup) {
  *setup = PrintSetup{};
  setup->options = options;
  // A line width of 0 is enough here, since only the library's format selection is read.
  const PrintParams params = MakePrintParams(options, 0);
  const InkbandPageFormat format = inkband_select_format(&params);
  if (format.inkSet == INKBAND_INK_SET_NONE) return false;
  setup->inkSet = format.inkSet;
  setup->inputPlanes = format.inputPlanes;
  setup->outputPlanes = format.outputPlanes;
  for (int plane = 0; plane < format.inputPlanes; ++plane) {
    // Stops at the first plane whose depth the tool cannot pack.
    if (!TakePlane(format.input[plane], &setup->input[plane])) return false;
  }
  for (int plane = 0; plane < format.outputPlanes; ++plane) {
    if (!TakePlane(format.output[plane], &setup->output[plane])) return false;
  }
  std::copy(std::begin(format.split), std::end(format.split), setup->split.begin());
  return true;
}

std::string PlaneName(const PlaneFormat &plane) {
  // Clears the second-plane bit before naming the plane, so the second cyan plane is named "C2".
  std::string name(1, static_cast<char>(plane.letter & ~kSecondPlaneBit));
  if (plane.second) name += '2';
  return name;
}

std::string DescribeSetup(const PrintSetup &setup) {
  std::string letters;
  std::string depths;
  // The letters come from the output planes but the depths from the input planes. For the
  // eight-plane set that gives eight letters but four depths.
  for (int plane = 0; plane < setup.outputPlanes; ++plane) {
    if (plane > 0) letters += ' ';
    letters += PlaneName(setup.output[plane]);
  }
  for (int plane = 0; plane < setup.inputPlanes; ++plane) {
    if (plane > 0) depths += ' ';
    depths += DepthText(setup.input[plane]);
  }
  std::string text = "ink set " + std::to_string(setup.inkSet) + " (" + letters + "), ";
  if (setup.inkSet == INKBAND_INK_SET_EIGHT_PLANE) {
    return text + "rendered planes " + depths + ", split into eight";
  }
  return text + "planes " + depths;
}

// A linear scan that returns the first plane with this exact letter, second-plane bit included.
int FindOutputPlane(const PrintSetup &setup, uint8_t letter) {
  for (int plane = 0; plane < setup.outputPlanes; ++plane) {
    if (setup.output[plane].letter == letter) return plane;
  }
  return -1;
}

}  // namespace inkband::cli
