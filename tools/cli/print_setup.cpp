// Print parameters and the plane formats the library selects for them.
#include "print_setup.h"

#include <cctype>
#include <cstring>

#include "format/command_layouts.h"
#include "format/ink_selection.h"
#include "lines/eight_plane_split.h"

namespace inkband::cli {

namespace {

constexpr uint8_t kSecondPlaneBit = 0x80;  // letters of the eight-plane set's planes 4 .. 7

// Letter of output plane `plane` when every plane of the ink set is listed.
uint8_t OutputLetter(int16_t inkSet, int plane) {
  const PlaneList &list = inkSet == kInkSetK ? kPlaneListK : kPlaneListAll[inkSet];
  return list.bytes[5 + plane];
}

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

std::string DepthText(const PlaneFormat &plane) {
  if (plane.ternary) return "3-level";
  if (plane.maxLevel != (1 << plane.bits) - 1) return "0-" + std::to_string(plane.maxLevel);
  return std::to_string(plane.bits) + "-bit";
}

}  // namespace

PrintParams MakePrintParams(const PrintOptions &options, int16_t lineWidth) {
  PrintParams params;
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

bool ResolvePrintSetup(const PrintOptions &options, PrintSetup *setup) {
  *setup = PrintSetup{};
  setup->options = options;
  const int16_t inkSet = SelectInkSet({.qualityCode = options.quality,
                                       .mediaCode = options.media,
                                       .singlePlaneRequest = options.singlePlane,
                                       .kPlaneRequest = options.kPlane,
                                       .levelMode = options.levelMode});
  if (inkSet <= kInkSetNone || inkSet >= kInkSetCount) return false;
  const InkSetLayout &layout = kInkSetLayouts[inkSet];
  setup->inkSet = inkSet;
  setup->inputPlanes = layout.inputPlanes;
  setup->outputPlanes = layout.outputPlanes;

  for (int plane = 0; plane < layout.inputPlanes; ++plane) {
    PlaneFormat &format = setup->input[plane];
    format = FormatOfLetter(OutputLetter(inkSet, plane));
    const auto p = static_cast<int16_t>(plane);
    format.bits = PlaneDepth({.qualityCode = options.quality,
                              .mediaCode = options.media,
                              .singlePlaneRequest = options.singlePlane,
                              .kPlaneRequest = options.kPlane,
                              .levelMode = options.levelMode},
                             p);
    format.ternary = PlaneTernaryPack({.qualityCode = options.quality,
                                       .mediaCode = options.media,
                                       .singlePlaneRequest = options.singlePlane,
                                       .kPlaneRequest = options.kPlane,
                                       .levelMode = options.levelMode},
                                      p) != 0;
    if (format.bits != 1 && format.bits != 2 && format.bits != 4) return false;
    format.maxLevel = format.ternary ? 2 : (1 << format.bits) - 1;
    // The eight-plane split accepts fewer values than four bits hold; input
    // plane i is the source of output plane i.
    if (inkSet == kInkSetEightPlane) format.maxLevel = kSplitTable[plane].maxValue;
  }

  for (int plane = 0; plane < layout.outputPlanes; ++plane) {
    PlaneFormat &format = setup->output[plane];
    if (inkSet != kInkSetEightPlane) {
      format = setup->input[plane];
      continue;
    }
    format = FormatOfLetter(OutputLetter(inkSet, plane));
    format.bits = 8 >> kSplitTable[plane].outShift;
    format.maxLevel = (1 << format.bits) - 1;
  }
  return true;
}

std::string PlaneName(const PlaneFormat &plane) {
  std::string name(1, static_cast<char>(plane.letter & ~kSecondPlaneBit));
  if (plane.second) name += '2';
  return name;
}

std::string DescribeSetup(const PrintSetup &setup) {
  std::string letters;
  std::string depths;
  for (int plane = 0; plane < setup.outputPlanes; ++plane) {
    if (plane > 0) letters += ' ';
    letters += PlaneName(setup.output[plane]);
  }
  for (int plane = 0; plane < setup.inputPlanes; ++plane) {
    if (plane > 0) depths += ' ';
    depths += DepthText(setup.input[plane]);
  }
  std::string text = "ink set " + std::to_string(setup.inkSet) + " (" + letters + "), ";
  if (setup.inkSet == kInkSetEightPlane) {
    return text + "rendered planes " + depths + ", split into eight";
  }
  return text + "planes " + depths;
}

int FindOutputPlane(const PrintSetup &setup, uint8_t letter) {
  for (int plane = 0; plane < setup.outputPlanes; ++plane) {
    if (setup.output[plane].letter == letter) return plane;
  }
  return -1;
}

}  // namespace inkband::cli
