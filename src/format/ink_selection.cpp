// The ink-set and plane-depth tables and the rules that override them.
#include "format/ink_selection.h"

#include <array>

#include "context/context.h"

namespace inkband {

namespace {

// Each row count matches a lookup's range: QualityIndex gives 0 .. 4 and MediaClass 0 .. 14, so
// any table cell can be reached by any request. Slot p of a depth cell belongs to input plane p.
constexpr int kQualities = 5;
constexpr int kMediaClasses = 15;
constexpr int kDepthSlots = 7;

// Ink set by [qualityIndex][mediaClass].
constexpr uint8_t kInkSetTable[kQualities][kMediaClasses] = {
    // media class: 0  1  2  3  4  5  6  7  8  9 10 11 12 13 14
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // quality index 0 (any other code)
    {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 1 (quality code 15)
    {3, 5, 4, 0, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5},  // 2 (10)
    {3, 5, 4, 4, 4, 4, 4, 4, 4, 0, 4, 4, 4, 4, 5},  // 3 (5)
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0},  // 4 (0)
};

// Plane depth cells: low four bits bits per pixel, 0x20 the three-level flag.
constexpr uint8_t kThreeLevel = 0x20;
using DepthCell = std::array<uint8_t, kDepthSlots>;
constexpr DepthCell kNoPlanes = {0, 0, 0, 0, 0, 0, 0};
// A cell pairs with the ink set in the same place of kInkSetTable. It has one non-zero byte per
// input plane of that set: four here, for the four-input sets 3, 4 and 7, and five in the CmyKk
// cell for set 5.
constexpr DepthCell kFourMono = {0x01, 0x01, 0x01, 0x01, 0, 0, 0};            // 1, 1, 1, 1
constexpr DepthCell kThreeLevelCmyK = {0x22, 0x22, 0x01, 0x01, 0, 0, 0};      // 2T, 2T, 1, 1
constexpr DepthCell kThreeLevelCmyKk = {0x22, 0x22, 0x01, 0x01, 0x22, 0, 0};  // 2T, 2T, 1, 1, 2T
constexpr DepthCell kDeepCmyk = {0x04, 0x04, 0x02, 0x02, 0, 0, 0};            // 4, 4, 2, 2
constexpr DepthCell kDeepCmyK = {0x04, 0x04, 0x02, 0x01, 0, 0, 0};            // 4, 4, 2, 1
constexpr DepthCell kEightPlane = {0x04, 0x04, 0x04, 0x04, 0, 0, 0};          // 4, 4, 4, 4

// Depth cells by [qualityIndex][mediaClass].
constexpr DepthCell kDepthTable[kQualities][kMediaClasses] = {
    // quality index 0: every cell empty
    {kNoPlanes, kNoPlanes, kNoPlanes, kNoPlanes, kNoPlanes, kNoPlanes, kNoPlanes, kNoPlanes, kNoPlanes,
     kNoPlanes, kNoPlanes, kNoPlanes, kNoPlanes, kNoPlanes, kNoPlanes},
    // 1: plain media only
    {kFourMono, kNoPlanes, kNoPlanes, kNoPlanes, kNoPlanes, kNoPlanes, kNoPlanes, kNoPlanes, kNoPlanes,
     kNoPlanes, kNoPlanes, kNoPlanes, kNoPlanes, kNoPlanes, kNoPlanes},
    // 2: class 3 has no set
    {kThreeLevelCmyK, kThreeLevelCmyKk, kDeepCmyk, kNoPlanes, kDeepCmyk, kDeepCmyk, kDeepCmyk, kDeepCmyk,
     kDeepCmyk, kDeepCmyk, kDeepCmyk, kDeepCmyk, kDeepCmyk, kDeepCmyk, kThreeLevelCmyKk},
    // 3: class 9 has no set
    {kDeepCmyK, kThreeLevelCmyKk, kDeepCmyk, kDeepCmyk, kDeepCmyk, kDeepCmyk, kDeepCmyk, kDeepCmyk, kDeepCmyk,
     kNoPlanes, kDeepCmyk, kDeepCmyk, kDeepCmyk, kDeepCmyk, kThreeLevelCmyKk},
    // 4: the eight-plane set on class 10 only
    {kNoPlanes, kNoPlanes, kNoPlanes, kNoPlanes, kNoPlanes, kNoPlanes, kNoPlanes, kNoPlanes, kNoPlanes,
     kNoPlanes, kEightPlane, kNoPlanes, kNoPlanes, kNoPlanes, kNoPlanes},
};

// A cell is non-zero exactly where the ink set is, and covers its input planes.
constexpr bool DepthTableMatchesInkSets() {
  // Checks every cell at compile time. For example, quality index 2 and class 1 give set 5, which
  // has five inputs; kThreeLevelCmyKk fills slots 0 .. 4 and leaves 5 and 6 at zero, so the cell
  // passes. An edit to one table but not the other fails the static_assert below.
  for (int q = 0; q < kQualities; ++q) {
    for (int m = 0; m < kMediaClasses; ++m) {
      int inputs = kInkSetLayouts[kInkSetTable[q][m]].inputPlanes;
      for (int p = 0; p < kDepthSlots; ++p) {
        if ((kDepthTable[q][m][p] != 0) != (p < inputs)) {
          return false;
        }
      }
    }
  }
  return true;
}
static_assert(DepthTableMatchesInkSets());

enum class Rule { kNone, kSinglePlane, kKPlane, kReducedLevel };

// The override rule that applies; the three exclude each other.
Rule FindRule(int16_t q, int16_t m, const SelectionRequest &request) {
  // The rules are tested in this order and the first match wins. Only the single-plane rule
  // ignores the quality index: plain media (classes 0, 1, 14) with singlePlaneRequest 1 selects it
  // even at quality index 0.
  const int16_t singlePlaneRequest = request.singlePlaneRequest;
  const int16_t kPlaneRequest = request.kPlaneRequest;
  const int16_t levelMode = request.levelMode;
  bool plainMedia = m == 0 || m == 1 || m == 14;
  if (plainMedia && singlePlaneRequest == 1 && kPlaneRequest != 1 && levelMode == 0) {
    return Rule::kSinglePlane;
  }
  // For example, quality code 10 (index 2) with media code 7 (class 1) and kPlaneRequest 1 matches
  // here.
  if (kPlaneRequest == 1 && ((m == 0 && q == 2) || ((m == 1 || m == 14) && (q == 2 || q == 3)))) {
    return Rule::kKPlane;
  }
  // Only quality code 5 on class 0 qualifies, with levelMode 1 or 2. The ink set stays the table's
  // CMYK; only the depths change.
  if (m == 0 && q == 3 && kPlaneRequest != 1 && (levelMode == 1 || levelMode == 2)) {
    return Rule::kReducedLevel;
  }
  return Rule::kNone;
}

// The plane's depth byte as the rules and the table give it.
uint8_t PlaneDepthByte(const SelectionRequest &request, int16_t plane) {
  // The rule overrides first, then the table fills in. Under kKPlane only plane 3 is replaced, by
  // 0x22; for quality code 10 on class 1, plane 0 still reads 0x22 from kDepthTable[2][1].
  int16_t q = QualityIndex(request.qualityCode);
  int16_t m = MediaClass(request.mediaCode);
  switch (FindRule(q, m, request)) {
    case Rule::kSinglePlane: return 0x01;
    case Rule::kKPlane:
      if (plane == 3) {
        return 0x02 | kThreeLevel;
      }
      break;
    case Rule::kReducedLevel: return plane <= 1 ? 0x02 | kThreeLevel : 0x01;
    case Rule::kNone: break;
  }
  // A plane outside 0 .. 6 would index past the cell, so it gives 0.
  return plane >= 0 && plane < kDepthSlots ? kDepthTable[q][m][plane] : 0;
}

}  // namespace

// The recognised codes map to rows 4 down to 1. Every other code lands on row 0, whose ink sets
// are all 0.
int16_t QualityIndex(int16_t qualityCode) {
  switch (qualityCode) {
    case 0: return 4;
    case 5: return 3;
    case 10: return 2;
    case 15: return 1;
    default: return 0;
  }
}

// Unlisted codes fall into class 0, which FindRule counts as plain media along with classes 1 and
// 14.
int16_t MediaClass(int16_t mediaCode) {
  switch (mediaCode) {
    case 7:
    case 8: return 1;
    case 27: return 2;
    case 18: return 3;
    case 15:
    case 22:
    case 24: return 4;
    case 16: return 5;
    case 28: return 6;
    case 42: return 7;
    case 31:
    case 32: return 8;
    case 36: return 9;
    case 51: return 10;
    case 50: return 11;
    case 53: return 12;
    case 54: return 13;
    case 56: return 14;
    default: return 0;
  }
}

// kReducedLevel keeps the table's ink set and alters only the depths, so it joins kNone here.
int16_t SelectInkSet(const SelectionRequest &request) {
  int16_t q = QualityIndex(request.qualityCode);
  int16_t m = MediaClass(request.mediaCode);
  switch (FindRule(q, m, request)) {
    case Rule::kSinglePlane: return kInkSetK;
    case Rule::kKPlane: return kInkSetCmyLightK;
    case Rule::kReducedLevel:
    case Rule::kNone: break;
  }
  return kInkSetTable[q][m];
}

// Takes the low nibble: 0x22 gives 2 bits.
int16_t PlaneDepth(const SelectionRequest &request, int16_t plane) {
  return PlaneDepthByte(request, plane) & 0x0F;
}

// Tests the 0x20 flag: 0x22 gives 1, and 0x04 gives 0.
int16_t PlaneTernaryPack(const SelectionRequest &request, int16_t plane) {
  return (PlaneDepthByte(request, plane) & kThreeLevel) != 0 ? 1 : 0;
}

// The 300 dpi or alternate-mode test comes first, so alternate mode at 600 dpi gives 8, not 16.
int16_t LinesPerBand(const PrintParams &page) {
  if (page.resolution == 300 || page.altMode == kAltModeOn) {
    return 8;
  }
  if (page.resolution == 600) {
    return 16;
  }
  return 1;
}

}  // namespace inkband
