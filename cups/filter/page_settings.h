// The print options of one raster page: from its CUPS page header, and from
// the job's options where the page carries none (PWG raster).
#pragma once

#include <string>

#include "image_reader.h"
#include "print_setup.h"

namespace inkband::filter {

// The job's options string (argv[5]) as far as it names our settings; the
// defaults are the PPDs' defaults.
struct JobOptions {
  int16_t quality = 10;   // InkbandQuality: 0, 5, 10, 15
  int16_t media = 0;      // MediaType: Plain = 0, CodeN = N
  int16_t kPlane = 0;     // InkbandBlack: Black 0, LightBlack 1
  int16_t levelMode = 0;  // InkbandLevels: 0, 1, 2
};

// Parses `text` with cupsParseOptions. False, with one sentence in *error,
// for a value of one of our options that is not one of its choices.
bool ParseJobOptions(const char *text, JobOptions *options, std::string *error);

// The page's print options: resolution from HWResolution, the one-plane set
// for a gray page (W, sGray, K), colour otherwise; quality, media, black ink
// and level mode from cupsInteger[0], cupsMediaType, cupsInteger[1] and
// cupsInteger[2] of a CUPS raster header, from `job` for PWG raster (and
// all but the media for a v1 header, which has no cupsInteger). False,
// with one sentence in *error, for a value a print parameter cannot hold.
bool MakePageOptions(const readers::ImageInfo &page, const JobOptions &job, cli::PrintOptions *options,
                     std::string *error);

// Whether two pages can share one job (one library context).
bool SameOptions(const cli::PrintOptions &a, const cli::PrintOptions &b);

}  // namespace inkband::filter
