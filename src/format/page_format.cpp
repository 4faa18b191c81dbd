// The page format a caller renders for: the selection of ink set and plane
// depths, told in the public terms of inkband_page.h.
#include <cstddef>
#include <cstring>

#include "format/command_layouts.h"
#include "format/ink_selection.h"
#include "format/split_table.h"
#include "inkband_page.h"

namespace inkband {
namespace {

// These asserts tie the public header's constants to the internal tables, so a mismatch stops the
// build instead of producing wrong commands.
static_assert(INKBAND_PAGE_MAX_PLANES == kSplitTable.size());
static_assert(INKBAND_SPLIT_VALUES == std::tuple_size_v<decltype(SplitRow::map)>);
static_assert(INKBAND_INK_SET_EIGHT_PLANE == int{kInkSetEightPlane} &&
              INKBAND_INK_SET_CMYKK == int{kInkSetCmyKk});
static_assert(INKBAND_ROW_END == kRowTerminator && INKBAND_FORM_FEED == kFormFeed && INKBAND_ESC == kEsc);
static_assert(INKBAND_MAX_SKIP_COUNT == kMaxSkipCount && INKBAND_SET_UP_PAIR_SIZE == kSetUpPairSize);
static_assert(INKBAND_FRAME_HEADER_SIZE == kBandHeader.size());
static_assert(INKBAND_COMMAND_SET_UP == kSetUpPair[2] && INKBAND_COMMAND_BAND_HEIGHT == kSetUpPair[8]);
static_assert(INKBAND_COMMAND_BAND_DATA == kBandHeader[2] && INKBAND_COMMAND_BAND_SKIP == kSkipPrefix[2]);
static_assert(INKBAND_COMMAND_PLANE_LIST == kPlaneListK.bytes[2]);
static_assert(INKBAND_MAX_PLANE_LIST + 5 == sizeof kPlaneListAll[0].bytes);
static_assert(INKBAND_SET_UP_VALUE == kSetUpPair[5]);

// Whether the public letters (a C string) are the letters of `list`.
template <size_t N>
constexpr bool SameLetters(const char (&letters)[N], const PlaneList &list) {
  // N counts the terminating NUL, so the string has N - 1 letters. For example, "CMY" has N = 4,
  // which needs size 5 + 3 = 8 and the count byte at offset 3 equal to 3. The five-byte frame ESC
  // ( L n 0 matches the band header's size, as asserted above.
  if (list.size != INKBAND_FRAME_HEADER_SIZE + N - 1 || list.bytes[3] != N - 1) return false;
  for (size_t i = 0; i + 1 < N; ++i) {
    if (static_cast<uint8_t>(letters[i]) != list.bytes[INKBAND_FRAME_HEADER_SIZE + i]) return false;
  }
  return true;
}
static_assert(SameLetters(INKBAND_PLANE_LIST_K, kPlaneListK));
static_assert(SameLetters(INKBAND_PLANE_LIST_LIGHT_K, kPlaneListLightK));
static_assert(SameLetters(INKBAND_PLANE_LIST_BOTH_K, kPlaneListBothK));
static_assert(SameLetters(INKBAND_PLANE_LIST_CMY, kPlaneListAll[INKBAND_INK_SET_CMY]));
static_assert(SameLetters(INKBAND_PLANE_LIST_CMYK, kPlaneListAll[INKBAND_INK_SET_CMYK]));
static_assert(SameLetters(INKBAND_PLANE_LIST_CMY_LIGHT_K, kPlaneListAll[INKBAND_INK_SET_CMY_LIGHT_K]));
static_assert(SameLetters(INKBAND_PLANE_LIST_CMYKK, kPlaneListAll[INKBAND_INK_SET_CMYKK]));
static_assert(SameLetters(INKBAND_PLANE_LIST_CMYCMK, kPlaneListAll[INKBAND_INK_SET_CMYCMK]));
static_assert(SameLetters(INKBAND_PLANE_LIST_EIGHT_PLANE, kPlaneListAll[INKBAND_INK_SET_EIGHT_PLANE]));

// Letter of plane `plane` of the ink set, as the set's full plane list gives it.
uint8_t PlaneLetter(int16_t inkSet, int plane) {
  // Set 1's entry in kPlaneListAll is empty, so its single letter comes from kPlaneListK. Letters
  // of planes 4 .. 7 of set 7 have bit 7 set.
  const PlaneList &list = inkSet == kInkSetK ? kPlaneListK : kPlaneListAll[inkSet];
  return list.bytes[INKBAND_FRAME_HEADER_SIZE + plane];
}

}  // namespace
}  // namespace inkband

extern "C" InkbandPageFormat inkband_select_format(const PrintParams *params) {
  using namespace inkband;
  InkbandPageFormat format;
  // Zeroing first means a null params, and an ink set of 0, returns all zeros apart from the two
  // class fields already filled. Planes past the set stay zero.
  std::memset(&format, 0, sizeof format);
  if (params == nullptr) return format;
  const SelectionRequest request = MakeSelectionRequest(params->qualityCode, params->mediaCode, *params);
  format.qualityClass = QualityIndex(request.qualityCode);
  format.mediaClass = MediaClass(request.mediaCode);
  const int16_t inkSet = SelectInkSet(request);
  // Guards the kInkSetLayouts index.
  if (inkSet <= kInkSetNone || inkSet >= kInkSetCount) return format;
  const InkSetLayout &layout = kInkSetLayouts[inkSet];
  format.inkSet = inkSet;
  format.inputPlanes = layout.inputPlanes;
  format.outputPlanes = layout.outputPlanes;
  format.linesPerBand = LinesPerBand(*params);

  for (int i = 0; i < layout.inputPlanes; ++i) {
    const auto plane = static_cast<int16_t>(i);
    InkbandPlaneFormat &input = format.input[i];
    input.letter = PlaneLetter(inkSet, i);
    input.bits = static_cast<uint8_t>(PlaneDepth(request, plane));
    input.threeLevel = PlaneTernaryPack(request, plane) != 0 ? 1 : 0;
    // Three-level planes top out at 2; any other plane at 2^bits - 1, so 4 bits gives 15 and 1 bit
    // gives 1.
    input.maxValue = static_cast<uint8_t>(input.threeLevel ? 2 : (1 << input.bits) - 1);
    // Input plane i of the eight-plane set feeds output plane i first.
    if (inkSet == kInkSetEightPlane) input.maxValue = static_cast<uint8_t>(kSplitTable[i].maxValue);
  }
  // For every set except 7, the output and input plane counts are equal, so output j is a copy of
  // input j.
  for (int j = 0; j < layout.outputPlanes; ++j) {
    InkbandPlaneFormat &output = format.output[j];
    if (inkSet != kInkSetEightPlane) {
      output = format.input[j];
      continue;
    }
    const SplitRow &row = kSplitTable[j];
    output.letter = PlaneLetter(inkSet, j);
    // outShift 1 gives 4 bits and a maxValue of 15; outShift 0 gives 8 bits and a maxValue of 255,
    // which still fits the byte.
    output.bits = static_cast<uint8_t>(8 >> row.outShift);
    output.maxValue = static_cast<uint8_t>((1 << output.bits) - 1);
    InkbandSplitMap &split = format.split[j];
    split.inputPlane = static_cast<uint8_t>(row.inputPlane);
    split.outputBits = output.bits;
    split.maxValue = static_cast<uint8_t>(row.maxValue);
    // The copy length is the map's size, which the assert above fixes at INKBAND_SPLIT_VALUES, the
    // size of split.levels.
    std::memcpy(split.levels, row.map.data(), row.map.size());
  }
  return format;
}
