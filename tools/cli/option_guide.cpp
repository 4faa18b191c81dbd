// The accepted option values and the class guide, from the library's own
// selection (inkband_select_format): no table is copied here.
#include "option_guide.h"

#include <array>
#include <vector>

#include "inkband_page.h"

namespace inkband::cli {

namespace {

// Derives the accepted option values and the help text about codes by asking the library, through
// Select, what it does with each quality and media code. Select builds PrintParams for one quality
// and media pair and returns the page format the library picks; the describe functions and
// ClassGuide read its qualityClass, mediaClass and inkSet. ClassGuide scans media codes 0 to 255
// at quality 10, groups them by class, then asks each of the four quality codes about the first
// code of every class.
constexpr int16_t kQualityCodes[] = {15, 10, 5, 0};  // classes 1 .. 4
// Media codes scanned for the guide: the library's codes all lie below it.
constexpr int16_t kMediaCodeScan = 256;
// Only classes 0 to 14 get rows; a code whose class falls outside that range is left out of the
// table.
constexpr int kMediaClasses = 15;
// The header is cut to 8 characters before this column, so "quality:" ends exactly where the
// 4-wide cells start and the quality numbers sit above their cells.
constexpr size_t kCellsColumn = 32;  // where the guide's ink-set cells start

InkbandPageFormat Select(int16_t quality, int16_t media) {
  PrintOptions options;
  options.quality = quality;
  options.media = media;
  const PrintParams params = MakePrintParams(options, 0);
  return inkband_select_format(&params);
}

}  // namespace

std::string ListValues(std::span<const int16_t> values) {
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    // Items are separated by ", " except the last, which gets " or ": {300, 360, 600, 720, 1200}
    // gives "300, 360, 600, 720 or 1200". One value gives just that value; an empty span gives "".
    if (i > 0) text += i + 1 == values.size() ? " or " : ", ";
    text += std::to_string(values[i]);
  }
  return text;
}

std::string DescribeQuality(int16_t quality) {
  // The quality is probed on media 0, and the media on quality 10.
  const InkbandPageFormat format = Select(quality, 0);
  const std::string text = "quality " + std::to_string(quality);
  if (format.qualityClass == 0) return text + " (not a quality code: class 0, prints nothing)";
  return text + " (class " + std::to_string(format.qualityClass) + ")";
}

std::string DescribeMedia(int16_t media) {
  const InkbandPageFormat format = Select(10, media);
  const std::string text = "media " + std::to_string(media);
  if (format.mediaClass != 0) return text + " (class " + std::to_string(format.mediaClass) + ")";
  // Media 0 and an unknown code both land in class 0; only the code itself tells them apart.
  if (media == 0) return text + " (class 0)";
  return text + " (not a media code: class 0, as media 0)";
}

std::string ClassGuide() {
  std::array<std::vector<int16_t>, kMediaClasses> codes;
  for (int16_t media = 0; media < kMediaCodeScan; ++media) {
    const InkbandPageFormat format = Select(10, media);
    // An unknown code falls to class 0 and is skipped, so the class 0 row lists only code 0
    // itself.
    if (format.mediaClass == 0 && media != 0) continue;
    if (format.mediaClass >= 0 && format.mediaClass < kMediaClasses)
      codes[format.mediaClass].push_back(media);
  }
  std::string guide =
      "Quality codes 15, 10, 5 and 0 are quality classes 1 to 4; any other code is class 0, which prints "
      "nothing.\nMedia codes by class (any other code is class 0, as media 0), and the ink set each quality "
      "code selects on them:\n";
  std::string header = "  class  media codes";
  header.resize(kCellsColumn - 8, ' ');
  guide += header + "quality:  15  10   5   0\n";
  for (int mediaClass = 0; mediaClass < kMediaClasses; ++mediaClass) {
    if (codes[mediaClass].empty()) continue;
    std::string line = "  ";
    line += std::to_string(mediaClass);
    line.resize(9, ' ');
    std::string list;
    for (const int16_t code : codes[mediaClass]) {
      if (!list.empty()) list += ' ';
      list += std::to_string(code);
    }
    line += list;
    // At least one space always follows the code list, even when the list runs past column 32.
    line.resize(std::max<size_t>(line.size() + 1, kCellsColumn), ' ');
    for (const int16_t quality : kQualityCodes) {
      // The row's cells come from the first code of its class only.
      const InkbandPageFormat format = Select(quality, codes[mediaClass][0]);
      std::string cell = format.inkSet == INKBAND_INK_SET_NONE ? "-" : std::to_string(format.inkSet);
      // Cells are right-aligned at 4 characters wide; a selection with no ink set shows "-".
      line += std::string(4 - cell.size(), ' ') + cell;
    }
    guide += line + "\n";
  }
  guide +=
      "Ink sets: 1 K; 3 C M Y K; 4 C M Y k; 5 C M Y K k; 7 C M Y k split into eight planes (C M Y k C2 M2 "
      "Y2 k2).\n--single-plane 1 asks for set 1, --k-plane 1 for set 4, --level-mode 1 or 2 for three-level "
      "C and M at quality 5; the library grants them where its rules allow.\n";
  return guide;
}

}  // namespace inkband::cli
