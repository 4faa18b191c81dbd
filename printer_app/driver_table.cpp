// The driver rows, the IPP attributes each printer advertises, and the print
// parameters a job's choices give.
#include "driver_table.h"

#include <array>
#include <cstring>
#include <iterator>

#include "inkband_page.h"
#include "media_sizes.h"
#include "raster_callbacks.h"

namespace inkband::app {

namespace {

// Quality codes: draft 15, normal 10, high 5 where the ink set exists at all
// three; the five-ink set has no draft code (15 selects no set on its media),
// so draft prints as normal there; the eight-plane set exists at code 0 only.
//
// name             description                                   set  K-only  draft normal high  colour media
// types
constexpr std::array kRows = {
    DriverRow{"inkband_cmyk",
              "Inkband colour inkjet, four inks (C M Y K)",
              INKBAND_INK_SET_CMYK,
              0,
              {15, 10, 5},
              true,
              1,
              {{"stationery", 0}}},
    DriverRow{"inkband_cmykk",
              "Inkband colour inkjet, five inks (C M Y K and light black)",
              INKBAND_INK_SET_CMYKK,
              0,
              {10, 10, 5},
              true,
              3,
              {{"media-code-7", 7}, {"media-code-8", 8}, {"media-code-56", 56}}},
    DriverRow{"inkband_k",
              "Inkband inkjet, black ink only (K)",
              INKBAND_INK_SET_K,
              1,
              {15, 10, 5},
              false,
              1,
              {{"stationery", 0}}},
    DriverRow{"inkband_eight",
              "Inkband colour inkjet, eight planes (C M Y and light black, two planes each)",
              INKBAND_INK_SET_EIGHT_PLANE,
              0,
              {0, 0, 0},
              true,
              1,
              {{"media-code-51", 51}}},
};

constexpr int kResolutions[] = {300, 600};  // dots per inch, both directions; 600 the default

std::array<pappl_pr_driver_t, kRows.size()> MakePapplDrivers() {
  std::array<pappl_pr_driver_t, kRows.size()> drivers{};
  for (size_t i = 0; i < kRows.size(); ++i) {
    drivers[i].name = kRows[i].name;
    drivers[i].description = kRows[i].description;
    drivers[i].device_id = "";
  }
  return drivers;
}

void CopyText(char *target, size_t size, const char *text) {
  std::strncpy(target, text, size - 1);
  target[size - 1] = '\0';
}

}  // namespace

std::span<const DriverRow> DriverRows() { return kRows; }

const DriverRow *FindDriverRow(const char *name) {
  if (name == nullptr) return nullptr;
  for (const DriverRow &row : kRows) {
    if (std::strcmp(row.name, name) == 0) return &row;
  }
  return nullptr;
}

int16_t MediaCodeFor(const DriverRow &row, const char *keyword) {
  for (int i = 0; keyword != nullptr && i < row.mediaTypes; ++i) {
    if (std::strcmp(row.media[i].keyword, keyword) == 0) return row.media[i].code;
  }
  return row.media[0].code;
}

int16_t QualityCodeFor(const DriverRow &row, int printQuality) {
  switch (printQuality) {
    case IPP_QUALITY_DRAFT: return row.qualityCodes[0];
    case IPP_QUALITY_HIGH: return row.qualityCodes[2];
    default: return row.qualityCodes[1];
  }
}

PrintParams MakeJobParams(const DriverRow &row, int printQuality, const char *mediaType, int dpi,
                          int lineWidth) {
  PrintParams params{};
  params.mediaCode = MediaCodeFor(row, mediaType);
  params.singlePlaneRequest = row.singlePlaneRequest;
  params.resolution = static_cast<int16_t>(dpi);
  params.qualityCode = QualityCodeFor(row, printQuality);
  params.lineWidth = static_cast<int16_t>(lineWidth);
  return params;
}

std::span<pappl_pr_driver_t> PapplDrivers() {
  static std::array<pappl_pr_driver_t, kRows.size()> drivers = MakePapplDrivers();
  return drivers;
}

bool FillDriverData(pappl_system_t *, const char *driverName, const char *, const char *,
                    pappl_pr_driver_data_t *data, ipp_t **, void *) {
  const DriverRow *row = FindDriverRow(driverName);
  if (row == nullptr) return false;

  SetRasterCallbacks(data);
  // The format our raster callbacks take. PAPPL 1.3.1 compares a document
  // it has no filter for with this field, unchecked for null: left empty, a
  // PDF without Ghostscript (or any document of a format we cannot print)
  // took the process down instead of ending its job as aborted.
  data->format = "image/pwg-raster";
  CopyText(data->make_and_model, sizeof data->make_and_model, row->description);
  data->ppm = 4;
  data->ppm_color = row->color ? 2 : 0;
  data->kind = PAPPL_KIND_DOCUMENT | PAPPL_KIND_PHOTO;
  data->orient_default = IPP_ORIENT_PORTRAIT;
  data->quality_default = IPP_QUALITY_NORMAL;
  data->scaling_default = PAPPL_SCALING_AUTO;
  data->content_default = PAPPL_CONTENT_AUTO;
  // PAPPL converts JPEG and PNG to these two only, and its raster path
  // refuses 16-bit lines.
  data->raster_types = PAPPL_PWG_RASTER_TYPE_SGRAY_8 | PAPPL_PWG_RASTER_TYPE_SRGB_8;
  if (row->color) {
    data->color_supported = PAPPL_COLOR_MODE_AUTO | PAPPL_COLOR_MODE_COLOR | PAPPL_COLOR_MODE_MONOCHROME;
    data->color_default = PAPPL_COLOR_MODE_AUTO;
  } else {
    data->color_supported = PAPPL_COLOR_MODE_MONOCHROME;
    data->color_default = PAPPL_COLOR_MODE_MONOCHROME;
  }
  data->duplex = PAPPL_DUPLEX_NONE;
  data->sides_supported = PAPPL_SIDES_ONE_SIDED;
  data->sides_default = PAPPL_SIDES_ONE_SIDED;

  data->num_resolution = static_cast<int>(std::size(kResolutions));
  for (int i = 0; i < data->num_resolution; ++i) {
    data->x_resolution[i] = kResolutions[i];
    data->y_resolution[i] = kResolutions[i];
  }
  data->x_default = data->y_default = 600;

  // PAPPL has one margin for left and right and one for top and bottom: the
  // bottom's 5 mm covers the top's 3 mm.
  const MediaSize &first = MediaSizes()[0];
  data->left_right = first.left;
  data->bottom_top = first.bottom;
  data->num_media = 0;
  for (const MediaSize &size : MediaSizes()) {
    if (data->num_media < PAPPL_MAX_MEDIA) data->media[data->num_media++] = size.pwgName;
  }

  data->num_source = 1;
  data->source[0] = "main";
  data->num_type = row->mediaTypes;
  for (int i = 0; i < row->mediaTypes; ++i) data->type[i] = row->media[i].keyword;

  pappl_media_col_t &ready = data->media_ready[0];
  CopyText(ready.size_name, sizeof ready.size_name, first.pwgName);
  CopyText(ready.source, sizeof ready.source, data->source[0]);
  CopyText(ready.type, sizeof ready.type, row->media[0].keyword);
  ready.size_width = first.width;
  ready.size_length = first.height;
  ready.left_margin = ready.right_margin = data->left_right;
  ready.top_margin = ready.bottom_margin = data->bottom_top;
  data->media_default = ready;
  return true;
}

}  // namespace inkband::app
