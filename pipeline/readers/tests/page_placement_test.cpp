// Page placement: the size table, the geometry of fit, center and image
// resolutions at their bounds, and rows streamed through the resampler
// (exact 1:1 copy, flat patches stay flat, area averages when shrinking).
#include "page_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "reader_fixtures.h"

namespace inkband::readers::testing {
namespace {

// The size table must be consistent for every entry: no name or PWG name may repeat anywhere in
// it, and both spellings must lead back to that same entry. Every entry is portrait, with margins
// of 300 hundredths of a millimetre on three sides and 500 at the bottom.
TEST(MediaSizes, TableIsWellFormedAndFoundByEitherName) {
  std::set<std::string> names;
  for (const MediaSize &size : MediaSizes()) {
    // One set holds both kinds of name, so a name that equals another entry's PWG name fails here
    // too.
    EXPECT_TRUE(names.insert(size.name).second) << size.name;
    EXPECT_TRUE(names.insert(size.pwgName).second) << size.pwgName;
    // Pointer equality: the lookup returns the entry inside the table itself, so callers may
    // compare by address.
    EXPECT_EQ(FindMediaSize(size.name), &size);
    EXPECT_EQ(FindMediaSize(size.pwgName), &size);
    EXPECT_LE(size.width, size.height) << size.name;  // portrait
    // These margins give the A4 printable area used below: 300 + 300 across, and 300 + 500 down.
    EXPECT_EQ(size.left, 300);
    EXPECT_EQ(size.right, 300);
    EXPECT_EQ(size.top, 300);
    EXPECT_EQ(size.bottom, 500);
  }
  for (const char *name : {"a4", "letter", "legal", "a3", "a5", "b5", "executive"}) {
    EXPECT_NE(FindMediaSize(name), nullptr) << name;
  }
  const MediaSize *a4 = FindMediaSize("A4");
  ASSERT_NE(a4, nullptr);
  EXPECT_EQ(a4->width, 21000);
  EXPECT_EQ(a4->height, 29700);
  EXPECT_EQ(FindMediaSize("Letter")->width, 21590);
  // Only whole names match: a known name with more characters after it is not found.
  EXPECT_EQ(FindMediaSize("a44"), nullptr);
  EXPECT_EQ(FindMediaSize(""), nullptr);
}

// Conversion truncates rather than rounds. 21000 hundredths is 210 mm, or 8.2677 in; at 600 dpi
// that is 4960.6, kept as 4960. 2540 is exactly one inch, giving 600. One hundredth less falls
// just below 600, giving 599.
TEST(MediaSizes, HundredthsToDotsRoundsDown) {
  EXPECT_EQ(HundredthsToDots(21000, 600), 4960);  // 4960.6
  EXPECT_EQ(HundredthsToDots(2540, 600), 600);
  EXPECT_EQ(HundredthsToDots(2539, 600), 599);
  EXPECT_EQ(HundredthsToDots(0, 600), 0);
}

// An 8-bit test image with the first index. A dpi of 0 stands for a file that records no
// resolution, as the "file without one" case below uses.
ImageInfo Image(int32_t width, int32_t height, double dpi = 0, int channels = 1) {
  ImageInfo info;
  info.width = width;
  info.height = height;
  info.channels = channels;
  info.bits = 8;
  info.xDpi = dpi;
  info.yDpi = dpi;
  info.index = 1;
  return info;
}

// Default printer resolution is 600 dpi in these cases: a 300 dpi image used at its own resolution
// doubles from 300 x 200 to 600 x 400.
TEST(PagePlacement, GeometryOfEveryOption) {
  const MediaSize *a4 = FindMediaSize("a4");
  // A4's printable area at 600 dpi: (21000 - 600) and (29700 - 800)
  // hundredths of a millimetre, rounded down to dots.
  constexpr int32_t kA4Width = 4818, kA4Height = 6826;
  struct Case {
    const char *name;
    ImageInfo image;
    PlacementOptions options;
    PageInfo expected;  // width, height, imageLeft, imageTop, imageWidth, imageHeight
  };
  // Pass no page for raw image-sized output. `own` asks for the file's recorded resolution, and a
  // nonzero `dpi` sets both image resolutions, which take precedence over the file's.
  auto options = [&](const MediaSize *page, bool fit, bool center, bool own = false, double dpi = 0) {
    PlacementOptions o;
    o.page = page;
    o.fit = fit;
    o.center = center;
    o.useImageResolution = own;
    o.imageXDpi = dpi;
    o.imageYDpi = dpi;
    return o;
  };
  auto expect = [](int32_t w, int32_t h, int32_t l, int32_t t, int32_t iw, int32_t ih) {
    PageInfo page;
    page.width = w;
    page.height = h;
    page.imageLeft = l;
    page.imageTop = t;
    page.imageWidth = iw;
    page.imageHeight = ih;
    return page;
  };
  // Worked values: 300 px at 150 dpi is 2 in, so 1200 dots; 300 px at 1200 dpi gives 150 dots.
  // Centering 1000 wide gives (4818 - 1000) / 2 = 1909. The 6000 x 8000 image gets negative
  // offsets, -591 and -587, and is cut. Fitting 100 x 1000 fills 6826 rows; 6826 / 10 = 682.6
  // rounds to 683 columns, and (4818 - 683) / 2 truncates to 2067.
  const Case cases[] = {
      {"default: one pixel a dot, no page", Image(1000, 700, 72), options(nullptr, false, false),
       expect(1000, 700, 0, 0, 1000, 700)},
      {"the file's resolution is ignored unless asked for", Image(300, 200, 300),
       options(nullptr, false, false), expect(300, 200, 0, 0, 300, 200)},
      {"the file's resolution sets the size", Image(300, 200, 300), options(nullptr, false, false, true),
       expect(600, 400, 0, 0, 600, 400)},
      {"a given resolution overrides the file's", Image(300, 200, 300),
       options(nullptr, false, false, true, 150), expect(1200, 800, 0, 0, 1200, 800)},
      {"a given resolution for a file without one", Image(300, 200),
       options(nullptr, false, false, false, 1200), expect(150, 100, 0, 0, 150, 100)},
      {"on a page, top left", Image(1000, 700), options(a4, false, false),
       expect(kA4Width, kA4Height, 0, 0, 1000, 700)},
      {"centered", Image(1000, 700), options(a4, false, true),
       expect(kA4Width, kA4Height, (kA4Width - 1000) / 2, (kA4Height - 700) / 2, 1000, 700)},
      {"larger than the page and centered: cut on both sides", Image(6000, 8000), options(a4, false, true),
       expect(kA4Width, kA4Height, (kA4Width - 6000) / 2, (kA4Height - 8000) / 2, 6000, 8000)},
      {"fit a wide image: full width", Image(2000, 1000), options(a4, true, false),
       expect(kA4Width, kA4Height, 0, 0, kA4Width, kA4Width / 2)},
      {"fit a tall image: full height, centered", Image(100, 1000), options(a4, true, true),
       expect(kA4Width, kA4Height, (kA4Width - 683) / 2, 0, 683, kA4Height)},
      {"fit shrinks a large image", Image(20000, 10000), options(a4, true, false),
       expect(kA4Width, kA4Height, 0, 0, kA4Width, kA4Width / 2)},
  };
  // SCOPED_TRACE tags every failure with the case name. ASSERT stops the whole test at the first
  // case that PlacePage refuses.
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    PageInfo page;
    std::string error;
    ASSERT_TRUE(PlacePage(test.image, test.options, &page, &error)) << error;
    EXPECT_EQ(page.width, test.expected.width);
    EXPECT_EQ(page.height, test.expected.height);
    EXPECT_EQ(page.imageLeft, test.expected.imageLeft);
    EXPECT_EQ(page.imageTop, test.expected.imageTop);
    EXPECT_EQ(page.imageWidth, test.expected.imageWidth);
    EXPECT_EQ(page.imageHeight, test.expected.imageHeight);
  }
}

// Output is limited to 32767 dots a line and 16777216 lines. Both the page and the scaled image
// are checked against these limits.
TEST(PagePlacement, LineWidthAndResolutionBounds) {
  PlacementOptions options;
  PageInfo page;
  std::string error;
  EXPECT_TRUE(PlacePage(Image(32767, 1), options, &page, &error));
  EXPECT_FALSE(PlacePage(Image(32768, 1), options, &page, &error));
  // The message reports the scaled image size in dots next to the limit.
  EXPECT_NE(error.find("scaled to 32768 x 1 dots; the limit is 32767 x 16777216"), std::string::npos)
      << error;
  // A3 printable width is 29700 - 600 = 29100 hundredths. At 10000 dpi that is 114566.9 dots,
  // truncated to 114566.
  PlacementOptions fine;  // A3 at 10000 dpi: 29100 hundredths of a millimetre across
  fine.page = FindMediaSize("a3");
  fine.printerXDpi = fine.printerYDpi = 10000;
  // Even a one-pixel image fails here, because the page itself is wider than a line.
  EXPECT_FALSE(PlacePage(Image(1, 1), fine, &page, &error));
  EXPECT_NE(error.find("the page would be 114566 dots wide; a raster line holds at most 32767"),
            std::string::npos)
      << error;
  // With the default 600 dpi printer, 16384 pixels become 32768 dots, one past the limit, while
  // 16383 become 32766.
  options.imageXDpi = options.imageYDpi = 300;  // each pixel two dots
  EXPECT_FALSE(PlacePage(Image(16384, 1), options, &page, &error));
  EXPECT_TRUE(PlacePage(Image(16383, 1), options, &page, &error));
  EXPECT_EQ(page.width, 32766);
  // On a page the image may reach past it, but is scaled to one line at most.
  options.page = FindMediaSize("a4");
  // With only the page set, the image maps one pixel to one dot. 32767 columns reach far past A4's
  // 4818 dots, yet this is accepted: only the line limit matters.
  EXPECT_TRUE(PlacePage(Image(32767, 2), PlacementOptions{.page = options.page}, &page, &error)) << error;
  EXPECT_FALSE(PlacePage(Image(32768, 2), PlacementOptions{.page = options.page}, &page, &error));
  EXPECT_FALSE(PlacePage(Image(16384, 2), options, &page, &error));
  EXPECT_NE(error.find("scaled to 32768 x 4 dots; the limit is 32767 x 16777216"), std::string::npos)
      << error;
  EXPECT_TRUE(PlacePage(Image(16383, 2), options, &page, &error)) << error;
  // 600 / 1024 dpi makes each source row 1024 dots tall. 16384 rows make 16777216 lines, exactly
  // the limit, and one row more is refused. Two columns at 300 dpi are still four dots.
  options.imageYDpi = 600.0 / 1024;  // each row 1024 rows
  EXPECT_TRUE(PlacePage(Image(2, 16384), options, &page, &error)) << error;
  EXPECT_FALSE(PlacePage(Image(2, 16385), options, &page, &error));
  // Reset so later code does not inherit the bounds settings.
  options = PlacementOptions{};

  // The file's own resolution must be 1 to 10000 dpi when it is used.
  PlacementOptions own;
  // Both ends, 1 and 10000, are inclusive. Values just outside either end are refused with a
  // message that names the range.
  own.useImageResolution = true;
  for (double dpi : {1.0, 10000.0}) EXPECT_TRUE(PlacePage(Image(2, 2, dpi), own, &page, &error)) << dpi;
  for (double dpi : {0.99, 10000.5}) {
    EXPECT_FALSE(PlacePage(Image(2, 2, dpi), own, &page, &error)) << dpi;
    EXPECT_NE(error.find("out of 1 to 10000 dpi"), std::string::npos) << error;
  }

  // Options that cannot work are refused when the placement opens.
  std::FILE *file = OpenBytes(ToBytes("P5 1 1 255\n\x01"));
  auto reader = OpenImageReader(file, "x.pgm", {}, &error);
  ASSERT_TRUE(reader);
  // Each option set here is rejected when the placement is opened, before any page is read,
  // together with the text its error must contain.
  const struct {
    PlacementOptions options;
    const char *cause;
  } refused[] = {
      {[] {
         PlacementOptions o;
         o.fit = true;
         return o;
       }(),
       "fitting an image needs a page size"},
      {[] {
         PlacementOptions o;
         o.center = true;
         return o;
       }(),
       "centering an image needs a page size"},
      {[] {
         PlacementOptions o;
         // A printer resolution of 0 is refused, so printer resolutions are never left unset.
         o.printerXDpi = 0;
         return o;
       }(),
       "printer resolution must be 1 to 10000"},
      {[] {
         PlacementOptions o;
         o.printerYDpi = 10001;
         return o;
       }(),
       "printer resolution must be 1 to 10000"},
      {[] {
         PlacementOptions o;
         o.imageXDpi = 0.5;
         o.imageYDpi = 0.5;
         return o;
       }(),
       "image resolution must be 1 to 10000"},
      {[] {
         PlacementOptions o;
         // One axis out of range is enough for refusal, even when the other axis is valid.
         o.imageXDpi = 10001;
         o.imageYDpi = 300;
         return o;
       }(),
       "image resolution must be 1 to 10000"},
  };
  for (const auto &test : refused) {
    EXPECT_FALSE(OpenPagePlacement(*reader, test.options, &error));
    EXPECT_NE(error.find(test.cause), std::string::npos) << error;
  }
  // The extremes of both ranges are accepted, and the two axes need not match.
  PlacementOptions edges;
  edges.printerXDpi = 10000;
  edges.printerYDpi = 1;
  edges.imageXDpi = 10000;
  edges.imageYDpi = 1;
  EXPECT_TRUE(OpenPagePlacement(*reader, edges, &error)) << error;
  std::fclose(file);
}

// Every page of `bytes` placed under `options`: rows of every page.
std::vector<std::pair<PageInfo, std::vector<Bytes>>> PlaceAll(const Bytes &bytes,
                                                              const PlacementOptions &options,
                                                              std::string *error) {
  // The pages found so far are returned even after an error, so tests can inspect partial output.
  std::vector<std::pair<PageInfo, std::vector<Bytes>>> pages;
  std::FILE *file = OpenBytes(bytes);
  auto reader = OpenImageReader(file, "page.img", {}, error);
  if (reader) {
    auto placement = OpenPagePlacement(*reader, options, error);
    PageInfo page;
    // The loop ends when the placement failed to open or NextPage returns false. The error stays
    // empty when the stream simply ran out of images.
    while (placement && NextPage(*placement, &page, error)) {
      pages.push_back({page, {}});
      // One buffer is sized by RowBytes and reused for every row; each push_back stores a copy.
      Bytes row(RowBytes(page));
      for (int32_t y = 0; y < page.height; ++y) {
        // A failed row leaves the current page short, and the error check below then stops reading
        // further pages.
        if (!ReadPageRow(*placement, row.data(), error)) break;
        pages.back().second.push_back(row);
      }
      if (!error->empty()) break;
    }
  }
  std::fclose(file);
  return pages;
}

// Concatenates encoded images into one stream, so several images can be read back as successive
// pages.
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes &part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Binary PGM: the header is "P5 w h 255" and a newline, then one byte per pixel, row by row, taken
// from sample(x, y).
Bytes Pgm(int width, int height, const std::function<uint8_t(int, int)> &sample) {
  std::string text = "P5 " + std::to_string(width) + " " + std::to_string(height) + " 255\n";
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) text += static_cast<char>(sample(x, y));
  }
  return ToBytes(text);
}

// With default options there is no page and no scaling, so each placed row must equal the reader's
// own row byte for byte, at both 8 and 16 bits.
TEST(PagePlacement, DefaultIsAnExactCopyOfEveryRow) {
  for (int bits : {8, 16}) {
    SCOPED_TRACE(bits);
    const Bytes file = WritePng({13, 7, 2 /* RGB */, bits});
    std::string error;
    const auto images = ReadAll(file, &error);
    // The same error string serves both reads, so the check below covers ReadAll too.
    const auto pages = PlaceAll(file, PlacementOptions{}, &error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].first.width, 13);
    EXPECT_EQ(pages[0].second, images[0].rows);
  }
}

// Flat patches are tried at four scales. 200 dpi enlarges 3x to 120 columns, 600 / 1.7 to 68, 1200
// dpi halves to 20, and 3300 dpi shrinks to 7.27, rounded to 7.
TEST(PagePlacement, FlatPatchesStayFlatEnlargedAndShrunk) {
  const Bytes flat = Pgm(40, 30, [](int, int) { return 77; });
  for (double dpi : {600.0 / 3, 600.0 / 1.7, 600 * 2.0, 600 * 5.5}) {
    SCOPED_TRACE(dpi);
    PlacementOptions options;
    options.imageXDpi = dpi;
    options.imageYDpi = dpi;
    std::string error;
    const auto pages = PlaceAll(flat, options, &error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(pages.size(), 1u);
    // Output width is the source width times printer dpi over image dpi, rounded to nearest.
    EXPECT_EQ(pages[0].first.width, std::lround(40 * 600 / dpi));
    for (const Bytes &row : pages[0].second) {
      for (uint8_t sample : row) ASSERT_EQ(sample, 77);
    }
  }
}

// At 1200 dpi each output pixel covers a 2 x 2 block holding two 0s and two 255s. The mean, 127.5,
// must come out as 128.
TEST(PagePlacement, ShrinkingAveragesAreasAndEnlargingFollowsARamp) {
  // A checkerboard halved is its mean everywhere.
  PlacementOptions half;
  half.imageXDpi = half.imageYDpi = 1200;
  std::string error;
  auto pages = PlaceAll(Pgm(16, 8, [](int x, int y) { return (x + y) % 2 ? 255 : 0; }), half, &error);
  ASSERT_EQ(pages.size(), 1u);
  for (const Bytes &row : pages[0].second) {
    for (uint8_t sample : row) ASSERT_EQ(sample, 128);
  }
  // A ramp enlarged three times stays a ramp: never falling, within range,
  // the middle of each source pixel at its value.
  PlacementOptions triple;
  triple.imageXDpi = triple.imageYDpi = 200;
  // Ramp values are 0, 10, up to 190 across, identical on both rows. Tripled, the row is 60
  // samples.
  pages = PlaceAll(Pgm(20, 2, [](int x, int) { return static_cast<uint8_t>(x * 10); }), triple, &error);
  ASSERT_EQ(pages.size(), 1u);
  const Bytes &row = pages[0].second[0];
  ASSERT_EQ(row.size(), 60u);
  for (size_t x = 1; x < row.size(); ++x) EXPECT_LE(row[x - 1], row[x]) << x;
  // Output sample 3x + 1 sits at the centre of source pixel x. The first and last source pixels
  // are left out of this check.
  for (size_t x = 1; x + 1 < 20; ++x) EXPECT_EQ(row[3 * x + 1], x * 10) << x;
}

// A6 is 105 x 148 mm. At 100 dpi the printable area is 389 x 551 dots, and without resolutions
// each pixel is one dot.
TEST(PagePlacement, PaperIsWhiteAroundTheImageAndImagesPastThePageAreCut) {
  const MediaSize *a6 = FindMediaSize("a6");
  PlacementOptions options;
  options.page = a6;
  options.printerXDpi = options.printerYDpi = 100;
  options.center = true;
  // A CMYK image (white paper is no ink), then a gray one taller than the
  // page: its rows past the page are passed over and the next page comes.
  const Bytes stream = Join({ToBytes("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n"
                                     "\x10\x20\x30\x40\x50\x60\x70\x80"),
                             Pgm(3, 1000, [](int, int y) { return static_cast<uint8_t>(y); }),
                             Pgm(1, 1, [](int, int) { return 9; })});
  std::string error;
  const auto pages = PlaceAll(stream, options, &error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(pages.size(), 3u);
  const PageInfo &cmyk = pages[0].first;
  // 9900 hundredths is 389.76 dots, which truncates to 389; 14000 is 551.18, which truncates to
  // 551.
  EXPECT_EQ(cmyk.width, HundredthsToDots(10500 - 600, 100));
  EXPECT_EQ(cmyk.height, HundredthsToDots(14800 - 800, 100));
  // Only the first (cyan) sample of each pixel is checked. Inside, it is 0x10 for the first pixel
  // and 0x50 for the second; everywhere else it is 0, meaning no ink.
  for (int32_t y = 0; y < cmyk.height; ++y) {
    const Bytes &row = pages[0].second[static_cast<size_t>(y)];
    for (int32_t x = 0; x < cmyk.width; ++x) {
      const bool inside = y == cmyk.imageTop && x >= cmyk.imageLeft && x < cmyk.imageLeft + 2;
      const uint8_t want = inside ? static_cast<uint8_t>(0x10 * (4 * (x - cmyk.imageLeft) + 1)) : 0;
      ASSERT_EQ(row[static_cast<size_t>(x) * 4], want) << x << "," << y;
    }
  }
  const PageInfo &tall = pages[1].first;
  // 1000 rows on 551 lines, centered: (551 - 1000) / 2 truncates to -224. The first page row
  // therefore shows source row 224, whose value is its row number.
  EXPECT_LT(tall.imageTop, 0);
  EXPECT_EQ(pages[1].second[0][static_cast<size_t>(tall.imageLeft)], static_cast<uint8_t>(-tall.imageTop));
  // Column 0 is left of the image, which starts at (389 - 3) / 2 = 193, so it is blank gray paper,
  // 255.
  EXPECT_EQ(pages[1].second[0][0], 255);
  // The third image's pixel appears at its placed corner. This shows the tall image's unused rows
  // were consumed and the stream stayed aligned.
  EXPECT_EQ(pages[2].second[static_cast<size_t>(pages[2].first.imageTop)]
                           [static_cast<size_t>(pages[2].first.imageLeft)],
            9);
}

// Columns stay 1:1, while `rows` source rows shrink to a single output row.
TEST(PagePlacement, ShrinkingTooStronglyIsRefusedAtItsBound) {
  // 62 source rows for one output row is the most the window holds.
  PlacementOptions options;
  options.printerXDpi = options.printerYDpi = 100;
  options.imageXDpi = 100;
  for (const auto &[rows, ok] : {std::pair{62, true}, std::pair{63, false}}) {
    options.imageYDpi = 100.0 * rows;
    std::string error;
    const auto pages = PlaceAll(Pgm(2, rows, [](int, int) { return 5; }), options, &error);
    // At 63 rows no page is produced at all, and the error names the bound.
    EXPECT_EQ(pages.size(), ok ? 1u : 0u) << rows;
    if (!ok) {
      EXPECT_NE(error.find("more than 62 times"), std::string::npos) << error;
    }
  }
}

}  // namespace
}  // namespace inkband::readers::testing
