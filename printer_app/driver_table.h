// The printer application's drivers: one row per ink set it offers, and what
// a job's IPP choices (print-quality, media-type, resolution) set in the
// print parameters of the output library.
#pragma once

#include <pappl/pappl.h>

#include <cstdint>
#include <span>

#include "inkband.h"

namespace inkband::app {

// A media-type keyword and the media code it selects. The codes have no
// paper names we know of, so the keywords only name the code.
struct MediaTypeCode {
  const char *keyword;  // "stationery" for code 0, else "media-code-N"
  int16_t code;
};

constexpr int kMaxMediaTypes = 3;

// One driver. Quality codes by print-quality: draft, normal, high. A driver
// whose ink set exists at fewer qualities repeats a code: the table below
// says which print-quality prints as which.
struct DriverRow {
  const char *name;         // PAPPL driver name, also the "driver" of `add`
  const char *description;  // printer-make-and-model
  int16_t inkSet;           // INKBAND_INK_SET_* every choice of the row selects
  int16_t singlePlaneRequest;
  int16_t qualityCodes[3];  // draft, normal, high
  bool color;               // false: monochrome only
  int mediaTypes;           // entries of media[]
  MediaTypeCode media[kMaxMediaTypes];
};

std::span<const DriverRow> DriverRows();

// The row named `name`, or nullptr.
const DriverRow *FindDriverRow(const char *name);

// The media code of `keyword` in `row`; the row's first code for an empty or
// unknown keyword (PAPPL refuses unknown media-type values before a job
// starts, so this is only the default).
int16_t MediaCodeFor(const DriverRow &row, const char *keyword);

// The quality code of an IPP print-quality value (3 draft, 4 normal, 5 high;
// anything else prints as normal).
int16_t QualityCodeFor(const DriverRow &row, int printQuality);

// The print parameters of a job: `lineWidth` pixels a line, at `dpi`.
PrintParams MakeJobParams(const DriverRow &row, int printQuality, const char *mediaType, int dpi,
                          int lineWidth);

// PAPPL's driver list (names and descriptions) built from the rows.
std::span<pappl_pr_driver_t> PapplDrivers();

// PAPPL's driver callback: fills the driver data for a new printer.
bool FillDriverData(pappl_system_t *system, const char *driverName, const char *deviceUri,
                    const char *deviceId, pappl_pr_driver_data_t *data, ipp_t **attributes, void *context);

}  // namespace inkband::app
