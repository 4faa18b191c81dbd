// Pictures of decoded pages: a colour preview that prints every plane's ink
// at its level onto white paper, and one grayscale picture per plane at the
// plane's depth (0 white, the highest level black). In the eight-plane set
// the preview joins each colour's two planes back into the level they were
// split from, through the library's split table. Light inks print at
// kLightInkDensity.
//
// The stream does not say how deep a plane is: the print options tell, as
// they told the encoder. Without them the depths are chosen among well-known
// options that print the page's planes, as those under which the planes'
// widest rows agree best on one line width (the defaults on a tie). Nor does
// the stream carry the line width: it is the widest row unless given. A page
// is as long as its band positions (sent and skipped).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decoder/stream_decoder.h"
#include "print_setup.h"

namespace inkband::cli {

// Picks the plane formats for `page`. explicitOptions: the user gave print
// options, which must then fit the page. width: the line width if known, else
// 0. *note tells which options were taken when they are not the defaults.
bool ChoosePageSetup(const tools::DecodedPage &page, const PrintOptions &options, bool explicitOptions,
                     int width, PrintSetup *setup, std::string *note, std::string *error);

// Pixels a line of the page: `requested` when above 0, otherwise the widest
// row of any plane at its depth (at least 1).
int PageWidth(const tools::DecodedPage &page, const PrintSetup &setup, int requested);

// A page picture: 1 (gray) or 3 (RGB) 8-bit channels a pixel.
struct Picture {
  int width = 0;
  int height = 0;
  int channels = 3;
  std::vector<uint8_t> pixels;
};

// Levels of `line` of a page plane, `width` pixels (0 where no row was sent).
void PlaneLevels(const tools::DecodedPlane &plane, const PlaneFormat &format, int64_t line,
                 std::vector<uint8_t> *levels);

// Pictures larger than this many pixels are refused (a stream may announce
// pages far beyond any paper).
constexpr int64_t kMaxPicturePixels = int64_t{1} << 28;

Picture RenderPreview(const tools::DecodedPage &page, const PrintSetup &setup, int width, int64_t lines);
Picture RenderPlane(const tools::DecodedPlane &plane, const PlaneFormat &format, int width, int64_t lines);

bool WritePng(const std::string &path, const Picture &picture, std::string *error);

// "out.png" for a single page; "out-2.png" for page 2 of several.
std::string PagePath(const std::string &path, int page, int pages);

// "page1-3-K.png": page number from 1, plane index in the page's plane list.
std::string PlanePictureName(int page, int plane, const PlaneFormat &format);

}  // namespace inkband::cli
