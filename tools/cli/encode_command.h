// `inkband encode`: image files or standard input, read as streams, placed
// on pages and printed a row at a time through the raster pipeline.
#pragma once

#include <string>
#include <vector>

#include "print_setup.h"

namespace inkband::cli {

struct EncodeOptions {
  PrintOptions print;
  int dither = 0;        // INKBAND_DITHER_*
  std::string page;      // a page size name ("a4"), empty: no page, one image pixel per dot
  bool fit = false;      // scale each image to the page's printable area
  bool center = false;   // center each image in it
  bool progress = true;  // a progress line on standard error when it is a terminal
};

// The job's line width: with a page, its printable width at the printer's
// resolution; without, the widest line the printer takes, since images that
// come later in a stream are not known when the job is set up.
int32_t JobLineWidth(const EncodeOptions &options);

// Runs the command; the exit status (0 done, 1 failure, with one line on
// standard error).
int RunEncode(const std::vector<std::string> &inputs, const std::string &output,
              const EncodeOptions &options);

}  // namespace inkband::cli
