// Selection of the ink set and of every input plane's depth from the print
// parameters: pure table lookups with three override rules.
#pragma once

#include <cstdint>

#include "inkband.h"

namespace inkband {

// Ink sets, by the planes the printer receives (plane 0 first).
enum InkSet : int16_t {
  kInkSetNone = 0,        // no usable set
  kInkSetK = 1,           // K
  kInkSetCmy = 2,         // C M Y
  kInkSetCmyK = 3,        // C M Y K
  kInkSetCmyLightK = 4,   // C M Y k
  kInkSetCmyKk = 5,       // C M Y K k
  kInkSetCmycmk = 6,      // C M Y c m k
  kInkSetEightPlane = 7,  // C M Y k, then C M Y k again from the same four inputs
};

constexpr int kInkSetCount = 8;

// Plane counts and the roles that band emission gives two planes.
struct InkSetLayout {
  int16_t outputPlanes;
  int16_t inputPlanes;
  int16_t kPlane;       // the plane lettered K; -1 none
  int16_t lightKPlane;  // the plane lettered k; -1 none
};

// outputPlanes, inputPlanes, K plane, k plane.
inline constexpr InkSetLayout kInkSetLayouts[kInkSetCount] = {
    {0, 0, -1, -1},  // 0 none
    {1, 1, 0, -1},   // 1 K
    {3, 3, -1, -1},  // 2 C M Y
    {4, 4, 3, -1},   // 3 C M Y K
    {4, 4, -1, 3},   // 4 C M Y k
    {5, 5, 3, 4},    // 5 C M Y K k
    {6, 6, -1, 5},   // 6 C M Y c m k
    {8, 4, -1, 3},   // 7 eight planes; plane 7 (k again) counts as a colour plane
};

// The print-parameter fields that steer the selection. Quality and media
// come from the job (OutputInitTwo), the three requests from the page.
struct SelectionRequest {
  int16_t qualityCode;
  int16_t mediaCode;
  int16_t singlePlaneRequest;
  int16_t kPlaneRequest;
  int16_t levelMode;
};

// The request of a page with the job's quality and media codes.
inline SelectionRequest MakeSelectionRequest(int16_t qualityCode, int16_t mediaCode,
                                             const PrintParams &page) {
  return {qualityCode, mediaCode, page.singlePlaneRequest, page.kPlaneRequest, page.levelMode};
}

int16_t QualityIndex(int16_t qualityCode);  // 0 .. 4
int16_t MediaClass(int16_t mediaCode);      // 0 .. 14
// One of 0, 1, 3, 4, 5, 7.
int16_t SelectInkSet(const SelectionRequest &request);
// Bits per pixel (1, 2 or 4) of input plane `plane` (0 .. 6); 0 past the set.
int16_t PlaneDepth(const SelectionRequest &request, int16_t plane);
// Non-zero when input plane `plane` packs five three-level pixels per byte.
int16_t PlaneTernaryPack(const SelectionRequest &request, int16_t plane);

// Lines per band of a page: 8 at 300 dpi or with the alternate flag (even on
// a page of the normal order), 16 at 600 dpi, 1 at any other resolution.
int16_t LinesPerBand(const PrintParams &page);

}  // namespace inkband
