// Ink-set and plane-depth selection, cell by cell and rule by rule.
#include "format/ink_selection.h"

#include <gtest/gtest.h>

#include <string>

namespace inkband {
namespace {

// A representative code for each quality index and media class.
constexpr int16_t kQualityCodes[5] = {20, 15, 10, 5, 0};
constexpr int16_t kMediaCodes[15] = {0, 7, 27, 18, 15, 16, 28, 42, 31, 36, 51, 50, 53, 54, 56};

// "set: depths" with T for three-level planes, written out per cell.
const char *const kExpected[5][15] = {
    {"0:", "0:", "0:", "0:", "0:", "0:", "0:", "0:", "0:", "0:", "0:", "0:", "0:", "0:", "0:"},
    {"3:1 1 1 1", "0:", "0:", "0:", "0:", "0:", "0:", "0:", "0:", "0:", "0:", "0:", "0:", "0:", "0:"},
    {"3:2T 2T 1 1", "5:2T 2T 1 1 2T", "4:4 4 2 2", "0:", "4:4 4 2 2", "4:4 4 2 2", "4:4 4 2 2", "4:4 4 2 2",
     "4:4 4 2 2", "4:4 4 2 2", "4:4 4 2 2", "4:4 4 2 2", "4:4 4 2 2", "4:4 4 2 2", "5:2T 2T 1 1 2T"},
    {"3:4 4 2 1", "5:2T 2T 1 1 2T", "4:4 4 2 2", "4:4 4 2 2", "4:4 4 2 2", "4:4 4 2 2", "4:4 4 2 2",
     "4:4 4 2 2", "4:4 4 2 2", "0:", "4:4 4 2 2", "4:4 4 2 2", "4:4 4 2 2", "4:4 4 2 2", "5:2T 2T 1 1 2T"},
    {"0:", "0:", "0:", "0:", "0:", "0:", "0:", "0:", "0:", "0:", "7:4 4 4 4", "0:", "0:", "0:", "0:"},
};

// Describe turns one request into the text form of kExpected: the set number from SelectInkSet, a
// colon, then one entry per input plane of that set, giving PlaneDepth plus a T where
// PlaneTernaryPack holds. For example, set 3 with depths 2, 2, 1, 1 and the first two planes
// three-level gives "3:2T 2T 1 1". Set 0 has no input planes, so it gives just "0:".
std::string Describe(int16_t quality, int16_t media, int16_t single, int16_t kPlane, int16_t level) {
  int16_t set = SelectInkSet({.qualityCode = quality,
                              .mediaCode = media,
                              .singlePlaneRequest = single,
                              .kPlaneRequest = kPlane,
                              .levelMode = level});
  std::string text = std::to_string(set) + ":";
  // The plane count comes from kInkSetLayouts indexed by the returned set, so every set
  // SelectInkSet returns must be a valid index into that table.
  for (int16_t p = 0; p < kInkSetLayouts[set].inputPlanes; ++p) {
    // The space goes only between planes, so no text ends in a space and "0:" stays bare.
    if (p > 0) text += ' ';
    text += std::to_string(PlaneDepth({.qualityCode = quality,
                                       .mediaCode = media,
                                       .singlePlaneRequest = single,
                                       .kPlaneRequest = kPlane,
                                       .levelMode = level},
                                      p));
    if (PlaneTernaryPack({.qualityCode = quality,
                          .mediaCode = media,
                          .singlePlaneRequest = single,
                          .kPlaneRequest = kPlane,
                          .levelMode = level},
                         p))
      text += 'T';
  }
  return text;
}

// This walks all 5 × 15 cells with single-plane, k-plane and level all zero, so only the table
// decides. The index and class checks run first, so a wrong cell cannot come from a code that maps
// to the wrong column or row.
TEST(InkSelectionTest, EveryCellOfTheTables) {
  for (int q = 0; q < 5; ++q) {
    for (int m = 0; m < 15; ++m) {
      EXPECT_EQ(QualityIndex(kQualityCodes[q]), q);
      EXPECT_EQ(MediaClass(kMediaCodes[m]), m);
      EXPECT_EQ(Describe(kQualityCodes[q], kMediaCodes[m], 0, 0, 0), kExpected[q][m])
          << "quality index " << q << " media class " << m;
    }
  }
}

// Several codes share a class (8 with 7, and 22 and 24 with 15). Any code outside every class,
// including both int16_t extremes, falls to index and class 0.
TEST(InkSelectionTest, CodesMapToIndexAndClass) {
  EXPECT_EQ(MediaClass(8), 1);
  EXPECT_EQ(MediaClass(22), 4);
  EXPECT_EQ(MediaClass(24), 4);
  EXPECT_EQ(MediaClass(32), 8);
  for (int16_t other : {-1, -32768, 1, 6, 57, 32767}) {
    EXPECT_EQ(MediaClass(other), 0) << other;
    EXPECT_EQ(QualityIndex(other), 0) << other;
  }
}

struct RuleCase {
  int16_t quality, media, single, kPlane, level;
  const char *expected;
};

// Each case moves one of the override fields away from zero. Where no rule applies, the table cell
// stands: class 2 with a single-plane request keeps "4:4 4 2 2", and level 3 keeps "3:4 4 2 1".
// Media -5 maps to class 0, so the reduced-level rule still fires.
TEST(InkSelectionTest, OverrideRules) {
  const RuleCase cases[] = {
      // single-plane rule: media classes 0, 1, 14 only, any quality, level 0 only
      {20, 0, 1, 0, 0, "1:1"},
      {10, 7, 1, 0, 0, "1:1"},
      {0, 56, 1, 0, 0, "1:1"},
      {10, 27, 1, 0, 0, "4:4 4 2 2"},
      {10, 0, 1, 0, 1, "3:2T 2T 1 1"},
      {10, 0, 1, 1, 0, "4:2T 2T 1 2T"},
      // k-plane rule: class 0 at quality index 2, classes 1 and 14 at 2 and 3
      {10, 0, 0, 1, 0, "4:2T 2T 1 2T"},
      {5, 0, 0, 1, 0, "3:4 4 2 1"},
      {10, 7, 0, 1, 0, "4:2T 2T 1 2T"},
      {5, 56, 0, 1, 0, "4:2T 2T 1 2T"},
      {15, 0, 0, 1, 0, "3:1 1 1 1"},
      {10, 7, 0, 2, 0, "5:2T 2T 1 1 2T"},
      // reduced-level rule: class 0 at quality index 3 with level 1 or 2
      {5, 0, 0, 0, 1, "3:2T 2T 1 1"},
      {5, 0, 0, 0, 2, "3:2T 2T 1 1"},
      {5, 0, 0, 0, 3, "3:4 4 2 1"},
      {10, 0, 0, 0, 1, "3:2T 2T 1 1"},
      {5, -5, 0, 0, 1, "3:2T 2T 1 1"},
  };
  for (const RuleCase &c : cases) {
    EXPECT_EQ(Describe(c.quality, c.media, c.single, c.kPlane, c.level), c.expected)
        << "quality " << c.quality << " media " << c.media << " single " << c.single << " k " << c.kPlane
        << " level " << c.level;
  }
}

}  // namespace
}  // namespace inkband
