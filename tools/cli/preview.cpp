// Page previews and plane pictures from decoded planes.
#include "preview.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "lines/eight_plane_split.h"
#include "output_file.h"
#include "pixel_packing.h"
#include "setup/ink_selection.h"
#include "stream_listing.h"

namespace inkband::cli {

// Density of a light ink at full strength, against its dark ink.
constexpr float kLightInkDensity = 1.0f / 3.0f;

namespace {

// Ink colours on paper at full coverage, sRGB, by Ink.
constexpr std::array<std::array<float, 3>, 4> kInkColours = {{
    {0.0f, 0.63f, 0.89f},   // cyan
    {0.89f, 0.0f, 0.48f},   // magenta
    {1.0f, 0.93f, 0.0f},    // yellow
    {0.12f, 0.12f, 0.12f},  // black
}};

// Well-known options, tried when no print options are given: ink sets 3
// (three depth layouts), 4 (two), 5, 7 and 1. The defaults come first.
constexpr std::array<PrintOptions, 8> kKnownOptions = {{
    {10, 0, 600, 0, 0, 0},
    {5, 0, 600, 0, 0, 0},
    {15, 0, 600, 0, 0, 0},
    {10, 0, 600, 0, 1, 0},
    {10, 15, 600, 0, 0, 0},
    {10, 7, 600, 0, 0, 0},
    {0, 51, 600, 0, 0, 0},
    {10, 0, 600, 1, 0, 0},
}};

// A page fits when it names no ink set (0) or the setup's own set, and every one of its plane
// letters is an output plane of the setup.
bool Fits(const tools::DecodedPage &page, const PrintSetup &setup) {
  if (page.inkSet != 0 && page.inkSet != setup.inkSet) return false;
  return std::ranges::all_of(page.planes, [&](const tools::DecodedPlane &plane) {
    return FindOutputPlane(setup, plane.letter) >= 0;
  });
}

std::string LettersOf(const tools::DecodedPage &page) {
  std::string letters;
  for (const tools::DecodedPlane &plane : page.planes) {
    if (!letters.empty()) letters += ' ';
    letters += PlaneLetterName(plane.letter);
  }
  return letters;
}

std::string OptionsText(const PrintOptions &options) {
  std::string text =
      "--quality " + std::to_string(options.quality) + " --media " + std::to_string(options.media);
  if (options.singlePlane != 0) text += " --single-plane " + std::to_string(options.singlePlane);
  if (options.kPlane != 0) text += " --k-plane " + std::to_string(options.kPlane);
  if (options.levelMode != 0) text += " --level-mode " + std::to_string(options.levelMode);
  return text;
}

// Output plane `which` (0 or 1) of eight-plane input plane `input`.
int OutputPlaneOf(int input, int which) {
  // found++ == which compares before it counts. So which 0 takes the first split row for this
  // input plane and which 1 takes the second. If fewer rows match, the input index itself is
  // returned.
  int found = 0;
  for (int j = 0; j < static_cast<int>(kSplitTable.size()); ++j) {
    if (kSplitTable[j].inputPlane == input && found++ == which) return j;
  }
  return input;
}

// unsplit[input plane][first output level][second output level]: the
// rendered level that the library's split turns into these two levels (the
// closest one where no level gives them exactly).
using UnsplitTable = std::array<std::array<std::array<uint8_t, 16>, 16>, 4>;

// Built once, on the first call. For each input plane and each pair of output levels, every
// rendered level v from 0 to first.maxValue is tried. The v whose split pair lies nearest, by
// summed absolute difference, is kept. The strict < keeps the lowest v on a tie; for example, if
// levels 4 and 5 are both at distance 1, level 4 wins.
const UnsplitTable &UnsplitTables() {
  static const UnsplitTable tables = [] {
    UnsplitTable table = {};
    for (int input = 0; input < 4; ++input) {
      const SplitRow &first = kSplitTable[OutputPlaneOf(input, 0)];
      const SplitRow &second = kSplitTable[OutputPlaneOf(input, 1)];
      for (int a = 0; a < 16; ++a) {
        for (int b = 0; b < 16; ++b) {
          int best = 0;
          int bestDistance = 1 << 20;
          for (int v = 0; v <= first.maxValue; ++v) {
            const int distance = std::abs(first.map[v] - a) + std::abs(second.map[v] - b);
            if (distance < bestDistance) {
              best = v;
              bestDistance = distance;
            }
          }
          table[input][a][b] = static_cast<uint8_t>(best);
        }
      }
    }
    return table;
  }();
  return tables;
}

// Five pixels a byte for three-level planes; otherwise 8 / bits, which gives 8, 4 or 2.
int PixelsPerByte(const PlaneFormat &format) {
  return format.ternary ? kTernaryPixelsPerByte : 8 / format.bits;
}

}  // namespace

bool ChoosePageSetup(const tools::DecodedPage &page, const PrintOptions &options, bool explicitOptions,
                     int width, PrintSetup *setup, std::string *note, std::string *error) {
  // Cleared first, so a note from an earlier page never survives a call that takes the defaults or
  // fails.
  note->clear();
  const std::string what = page.inkSet != 0
                               ? "ink set " + std::to_string(page.inkSet) + " (" + LettersOf(page) + ")"
                               : "the planes " + LettersOf(page);
  if (explicitOptions) {
    if (ResolvePrintSetup(options, setup) && Fits(page, *setup)) return true;
    *error = "the page sends " + what + ", which " + OptionsText(options) +
             " does not print; give the print options the stream was encoded with";
    return false;
  }
  // Every plane of a page covers the same pixels: the depths under which
  // the planes' widest rows agree best on the line width are taken.
  double bestSpread = 0;
  // Points into kKnownOptions, so the comparison with &kKnownOptions[0] below can tell when the
  // defaults were chosen.
  const PrintOptions *best = nullptr;
  for (const PrintOptions &known : kKnownOptions) {
    PrintSetup candidate;
    if (!ResolvePrintSetup(known, &candidate) || !Fits(page, candidate)) continue;
    // Zero in low means no row has been seen yet. Planes that sent no row are skipped, so a page
    // whose planes are all empty gets spread 0.
    double low = 0, high = 0;
    for (const tools::DecodedPlane &plane : page.planes) {
      if (plane.widestRow == 0) continue;
      const int index = FindOutputPlane(candidate, plane.letter);
      // Bytes times pixels a byte. For example, a 120-byte row is 600 pixels as three-level and
      // 960 pixels at 1 bit.
      const double pixels = static_cast<double>(plane.widestRow) * PixelsPerByte(candidate.output[index]);
      low = low == 0 ? pixels : std::min(low, pixels);
      high = std::max(high, pixels);
    }
    if (width > 0) high = std::max(high, static_cast<double>(width));  // no row is wider than the line
    // The spread is relative. Rows of 600 and 960 pixels give (960 - 600) / 960 = 0.375. A known
    // width raises high, so rows narrower than the line also count against a candidate.
    const double spread = high == 0 ? 0 : (high - low) / high;
    // The first fitting candidate is always taken. After that only a strictly smaller spread
    // replaces it, so on a tie the earlier entry in kKnownOptions is kept.
    if (best == nullptr || spread < bestSpread) {
      best = &known;
      bestSpread = spread;
    }
  }
  if (best == nullptr) {
    *error = "the page sends " + what + ", which no known print options print";
    return false;
  }
  // The result is not checked because these options already resolved inside the loop.
  ResolvePrintSetup(*best, setup);
  if (best != &kKnownOptions[0]) {
    *note = "the page sends " + what + "; its plane depths are taken from " + OptionsText(*best) +
            " (give the print options it was encoded with to be sure)";
  }
  return true;
}

int PageWidth(const tools::DecodedPage &page, const PrintSetup &setup, int requested) {
  if (requested > 0) return requested;
  // Starts at 1, so a page without known planes or rows is still one pixel wide. The width is
  // capped at 2^30 so that the int it returns holds it.
  size_t width = 1;
  for (const tools::DecodedPlane &plane : page.planes) {
    const int index = FindOutputPlane(setup, plane.letter);
    if (index < 0) continue;
    width = std::max(width, plane.widestRow * PixelsPerByte(setup.output[index]));
  }
  return static_cast<int>(std::min<size_t>(width, 1u << 30));
}

void PlaneLevels(const tools::DecodedPlane &plane, const PlaneFormat &format, int64_t line,
                 std::vector<uint8_t> *levels) {
  // Unpacks the row found for `line` into *levels, whose size the caller sets. Where FindRow gives
  // no bytes, UnpackRow's fill leaves every level 0.
  UnpackRow(tools::FindRow(plane, line), format.bits, format.ternary, *levels);
}

Picture RenderPreview(const tools::DecodedPage &page, const PrintSetup &setup, int width, int64_t lines) {
  Picture picture;
  picture.width = width;
  picture.height = static_cast<int>(lines);
  picture.channels = 3;
  // Every byte starts at 255, so lines that no layer inks stay white paper.
  picture.pixels.assign(static_cast<size_t>(width) * picture.height * 3, 255);

  // One layer per ink: the page's planes, or in the eight-plane set the four
  // rendered planes, each joined from its two output planes.
  const bool eightPlane = setup.inkSet == kInkSetEightPlane;
  struct Layer {
    const PlaneFormat *format;
    const tools::DecodedPlane *first;
    // Holds the first plane's output format when there is no second plane.
    const tools::DecodedPlane *second;  // eight-plane set only; may be null
    const PlaneFormat *firstFormat;
    const PlaneFormat *secondFormat;
    int inputPlane;
  };
  std::vector<Layer> layers;
  // For the eight-plane set, each layer is one rendered input plane: its colour and depth come
  // from the input format, and its two output planes are unpacked and joined. FindPlane may return
  // null when the page did not send that plane.
  if (eightPlane) {
    for (int i = 0; i < setup.inputPlanes; ++i) {
      const int j = OutputPlaneOf(i, 0), k = OutputPlaneOf(i, 1);
      layers.push_back({&setup.input[i], tools::FindPlane(page, setup.output[j].letter),
                        tools::FindPlane(page, setup.output[k].letter), &setup.output[j], &setup.output[k],
                        i});
    }
  } else {
    for (const tools::DecodedPlane &plane : page.planes) {
      // Planes whose letter is not an output plane of the setup get no layer and are not drawn.
      const int index = FindOutputPlane(setup, plane.letter);
      if (index >= 0)
        layers.push_back({&setup.output[index], &plane, nullptr, &setup.output[index], nullptr, index});
    }
  }
  const auto &unsplit = UnsplitTables();

  std::vector<float> light(static_cast<size_t>(width) * 3);
  std::vector<uint8_t> levels(width);
  std::vector<uint8_t> secondLevels(width);
  for (int y = 0; y < picture.height; ++y) {
    // Light is the fraction of white left in each channel. Each layer multiplies it down, so
    // overlapping inks darken together.
    std::fill(light.begin(), light.end(), 1.0f);
    bool inked = false;
    for (const Layer &layer : layers) {
      const bool firstSent = layer.first != nullptr && !tools::FindRow(*layer.first, y).empty();
      const bool secondSent = layer.second != nullptr && !tools::FindRow(*layer.second, y).empty();
      // A layer with no row on this line leaves the light unchanged.
      if (!firstSent && !secondSent) continue;
      std::fill(levels.begin(), levels.end(), 0);
      if (firstSent) PlaneLevels(*layer.first, *layer.firstFormat, y, &levels);
      if (eightPlane) {
        std::fill(secondLevels.begin(), secondLevels.end(), 0);
        if (secondSent) PlaneLevels(*layer.second, *layer.secondFormat, y, &secondLevels);
        // Turns each pair of split levels back into the rendered level that the split would have
        // produced them from.
        for (int x = 0; x < width; ++x) levels[x] = unsplit[layer.inputPlane][levels[x]][secondLevels[x]];
      }
      const PlaneFormat &format = *layer.format;
      const auto &ink = kInkColours[static_cast<int>(format.ink)];
      // Each level adds this much coverage. For example, a three-level plane (maxLevel 2) at level
      // 1 covers 0.5, or 1/6 if the ink is light.
      const float strength = (format.light ? kLightInkDensity : 1.0f) / static_cast<float>(format.maxLevel);
      for (int x = 0; x < width; ++x) {
        if (levels[x] == 0) continue;
        const float coverage = std::min(1.0f, levels[x] * strength);
        // Each channel loses coverage times (1 - ink). Full cyan leaves red at 0, green at 0.63
        // and blue at 0.89 of white.
        for (int c = 0; c < 3; ++c) light[3 * x + c] *= 1.0f - coverage * (1.0f - ink[c]);
      }
      inked = true;
    }
    // Rows with no sent row in any layer keep their initial white bytes.
    if (!inked) continue;
    uint8_t *row = &picture.pixels[static_cast<size_t>(y) * width * 3];
    // Adding 0.5 before truncation rounds to the nearest byte value.
    for (size_t i = 0; i < light.size(); ++i) row[i] = static_cast<uint8_t>(light[i] * 255.0f + 0.5f);
  }
  return picture;
}

Picture RenderPlane(const tools::DecodedPlane &plane, const PlaneFormat &format, int width, int64_t lines) {
  Picture picture;
  picture.width = width;
  picture.height = static_cast<int>(lines);
  picture.channels = 1;
  picture.pixels.assign(static_cast<size_t>(width) * picture.height, 255);
  std::vector<uint8_t> levels(width);
  // Only lines that have a row are drawn. A row at or past `lines` ends the loop, so rows after it
  // in the list are not drawn.
  for (const tools::DecodedRow &row : plane.rows) {
    if (row.line >= lines) break;
    PlaneLevels(plane, format, row.line, &levels);
    uint8_t *out = &picture.pixels[static_cast<size_t>(row.line) * width];
    for (int x = 0; x < width; ++x) {
      // Levels above maxLevel count as maxLevel. For example, with maxLevel 2, level 1 gives 255 -
      // 1 * 255 / 2 = 255 - 127 = 128.
      out[x] = static_cast<uint8_t>(255 - std::min(levels[x], static_cast<uint8_t>(format.maxLevel)) * 255 /
                                              format.maxLevel);
    }
  }
  return picture;
}

bool WritePng(const std::string &path, const Picture &picture, std::string *error) {
  OutputFile output;
  if (!OpenOutput(path, &output, error)) return false;
  png_image png;
  // The simplified libpng interface wants a zeroed png_image with its version set before writing.
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(picture.width);
  png.height = static_cast<png_uint_32>(picture.height);
  png.format = picture.channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
  // A row stride of 0 tells libpng the rows are packed at width times channels bytes. On failure
  // the function returns before CommitOutput.
  if (!png_image_write_to_stdio(&png, output.file, 0, picture.pixels.data(), 0, nullptr)) {
    *error = std::string("cannot write the PNG image: ") + png.message;
    png_image_free(&png);
    return false;
  }
  return CommitOutput(&output, error);
}

std::string PagePath(const std::string &path, int page, int pages) {
  if (pages <= 1) return path;
  const std::filesystem::path file(path);
  std::filesystem::path numbered = file;
  // Puts "-page" between the stem and the extension. For example, dir/out.png, page 2, becomes
  // dir/out-2.png, and a name without an extension such as out becomes out-2.
  numbered.replace_filename(file.stem().string() + "-" + std::to_string(page) + file.extension().string());
  return numbered.string();
}

std::string PlanePictureName(int page, int plane, const PlaneFormat &format) {
  // A light ink adds a suffix; for example, plane 0 on page 1 in light cyan gives
  // "page1-0-c-light.png".
  return "page" + std::to_string(page) + "-" + std::to_string(plane) + "-" + PlaneName(format) +
         (format.light ? "-light" : "") + ".png";
}

}  // namespace inkband::cli
