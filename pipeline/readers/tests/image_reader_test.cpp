// The readers: every format and variant read back exactly, the limits at
// their edges, broken and truncated files refused with one message, several
// images a stream, and reading from a pipe.
#include "image_reader.h"

#include <cups/raster.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <thread>

#include "reader_fixtures.h"

namespace inkband::readers::testing {
namespace {

// Returns one sample as a number: the byte itself at 8 bits, or at 16 bits the two bytes at offset
// 2 * at, read in the host's byte order, so rows are expected to hold native 16-bit samples. For
// example, 3 channels, x 2 and channel 1 give at 7, which at 16 bits means bytes 14 and 15.
uint32_t Sample(const ReadImage &image, int x, int y, int c) {
  const Bytes &row = image.rows[static_cast<size_t>(y)];
  const size_t at = static_cast<size_t>(x * image.info.channels + c);
  if (image.info.bits == 16) {
    uint16_t value;
    std::memcpy(&value, row.data() + 2 * at, 2);
    return value;
  }
  return row[at];
}

// Compares every sample with `expected` within `tolerance`.
void ExpectSamples(const ReadImage &image, const std::function<uint32_t(int, int, int)> &expected,
                   uint32_t tolerance = 0) {
  // Checked first with ASSERT, so that an image with too few rows stops the check here instead of
  // indexing past the end of rows.
  ASSERT_EQ(image.rows.size(), static_cast<size_t>(image.info.height));
  int faults = 0;
  for (int y = 0; y < image.info.height; ++y) {
    for (int x = 0; x < image.info.width; ++x) {
      for (int c = 0; c < image.info.channels; ++c) {
        const uint32_t got = Sample(image, x, y, c);
        const uint32_t want = expected(x, y, c);
        // The difference is taken as larger minus smaller because both values are unsigned; got 5,
        // want 8 and tolerance 2 give 3, which fails. faults counts every mismatch, but only the
        // first three add a message, so a wholly wrong image costs a few lines.
        if ((got > want ? got - want : want - got) > tolerance && faults++ < 3) {
          ADD_FAILURE() << "pixel " << x << "," << y << " channel " << c << ": " << got << ", expected "
                        << want;
        }
      }
    }
  }
}

// A literal with its NUL bytes kept.
template <size_t N>
std::string S(const char (&text)[N]) {
  // N counts the terminating NUL, so N - 1 drops only that byte; embedded \x00 bytes stay, where
  // building from a plain const char * would stop at the first one.
  return std::string(text, N - 1);
}

// The expected header of one read image: its dimensions, channels, bits a sample and the format
// name the reader reports.
struct Shape {
  int width, height, channels, bits;
  const char *format;
};

void ExpectShape(const ImageInfo &info, const Shape &shape) {
  EXPECT_EQ(info.width, shape.width);
  EXPECT_EQ(info.height, shape.height);
  EXPECT_EQ(info.channels, shape.channels);
  EXPECT_EQ(info.bits, shape.bits);
  // STREQ compares the text, not the pointers.
  EXPECT_STREQ(info.format, shape.format);
}

// ---- PNG ------------------------------------------------------------------

uint32_t Over(uint32_t v, uint32_t a, uint32_t full) {
  // Lays sample v with alpha a over white (full), rounding to nearest: at full 255, v 0 and a 0
  // give (0 + 65025 + 127) / 255 = 255, and a 255 gives (v * 255 + 127) / 255 = v unchanged.
  return static_cast<uint32_t>((uint64_t{v} * a + uint64_t{full} * (full - a) + full / 2) / full);
}

// Each case pairs a PNG fixture with the shape and samples the reader must give. Depths under 8
// widen to 8 bits, with the largest values 1, 3 and 15 scaled by 255, 85 and 17 so each becomes
// 255. Alpha is composited onto white and dropped from the channel count, palettes become
// 3-channel RGB, and 16 bits stay 16.
TEST(PngReader, EveryColourTypeAndDepthReadsBackExactly) {
  struct Case {
    const char *name;
    PngSpec fixture;
    Shape shape;
    std::function<uint32_t(int, int, int)> expected;
  };
  // A pixel's expected colour is entry (x + y) % 4. Entry 1 is expected as 255 in every channel
  // rather than its red, because the cases treat it as transparent and the reader lays it on
  // white.
  const png_color palette[4] = {{0, 0, 0}, {255, 0, 0}, {0, 128, 255}, {255, 255, 255}};
  auto paletteColour = [&](int x, int y, int c) -> uint32_t {
    const int index = (x + y) % 4;
    if (index == 1) return 255;  // transparent entry: white paper
    const png_color &colour = palette[index];
    return c == 0 ? colour.red : c == 1 ? colour.green : colour.blue;
  };
  const Case cases[] = {
      {"gray 1 bit",
       {9, 3, PNG_COLOR_TYPE_GRAY, 1},
       {9, 3, 1, 8, "PNG"},
       [](int x, int y, int) { return Pattern(x, y, 0, 1) * 255; }},
      {"gray 2 bits",
       {9, 3, PNG_COLOR_TYPE_GRAY, 2},
       {9, 3, 1, 8, "PNG"},
       [](int x, int y, int) { return Pattern(x, y, 0, 3) * 85; }},
      {"gray 4 bits",
       {9, 3, PNG_COLOR_TYPE_GRAY, 4},
       {9, 3, 1, 8, "PNG"},
       [](int x, int y, int) { return Pattern(x, y, 0, 15) * 17; }},
      {"gray 8 bits",
       {5, 3, PNG_COLOR_TYPE_GRAY, 8},
       {5, 3, 1, 8, "PNG"},
       [](int x, int y, int) { return Pattern(x, y, 0, 255); }},
      {"gray 16 bits",
       {5, 3, PNG_COLOR_TYPE_GRAY, 16},
       {5, 3, 1, 16, "PNG"},
       [](int x, int y, int) { return Pattern(x, y, 0, 65535); }},
      {"gray + alpha",
       {5, 3, PNG_COLOR_TYPE_GRAY_ALPHA, 8},
       {5, 3, 1, 8, "PNG"},
       [](int x, int y, int) { return Over(Pattern(x, y, 0, 255), Pattern(x, y, 1, 255), 255); }},
      {"gray + alpha 16",
       {5, 3, PNG_COLOR_TYPE_GRAY_ALPHA, 16},
       {5, 3, 1, 16, "PNG"},
       [](int x, int y, int) { return Over(Pattern(x, y, 0, 65535), Pattern(x, y, 1, 65535), 65535); }},
      {"RGB",
       {5, 3, PNG_COLOR_TYPE_RGB, 8},
       {5, 3, 3, 8, "PNG"},
       [](int x, int y, int c) { return Pattern(x, y, c, 255); }},
      {"RGB 16",
       {5, 3, PNG_COLOR_TYPE_RGB, 16},
       {5, 3, 3, 16, "PNG"},
       [](int x, int y, int c) { return Pattern(x, y, c, 65535); }},
      {"RGBA",
       {5, 3, PNG_COLOR_TYPE_RGBA, 8},
       {5, 3, 3, 8, "PNG"},
       [](int x, int y, int c) { return Over(Pattern(x, y, c, 255), Pattern(x, y, 3, 255), 255); }},
      {"RGBA 16",
       {5, 3, PNG_COLOR_TYPE_RGBA, 16},
       {5, 3, 3, 16, "PNG"},
       [](int x, int y, int c) { return Over(Pattern(x, y, c, 65535), Pattern(x, y, 3, 65535), 65535); }},
      {"palette with a transparent entry",
       {6, 4, PNG_COLOR_TYPE_PALETTE, 8},
       {6, 4, 3, 8, "PNG"},
       paletteColour},
      {"palette 2 bits", {6, 4, PNG_COLOR_TYPE_PALETTE, 2}, {6, 4, 3, 8, "PNG"}, paletteColour},
      {"interlaced RGB",
       {11, 9, PNG_COLOR_TYPE_RGB, 8, true},
       {11, 9, 3, 8, "PNG"},
       [](int x, int y, int c) { return Pattern(x, y, c, 255); }},
      {"interlaced gray 16",
       {11, 9, PNG_COLOR_TYPE_GRAY, 16, true},
       {11, 9, 1, 16, "PNG"},
       [](int x, int y, int) { return Pattern(x, y, 0, 65535); }},
  };
  // An ASSERT inside the loop ends the whole test at the first failing case; SCOPED_TRACE puts
  // that case's name in the message.
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    std::string error;
    const auto images = ReadAll(WritePng(test.fixture), &error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(images.size(), 1u);
    ExpectShape(images[0].info, test.shape);
    ExpectSamples(images[0], test.expected);
  }
}

TEST(PngReader, PhysGivesTheResolution) {
  PngSpec fixture;
  // 11811 * 0.0254 is 299.9994, which is why the checks below allow 0.01.
  fixture.pixelsPerMetre = 11811;  // 300 dpi
  std::string error;
  const auto images = ReadAll(WritePng(fixture), &error);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_NEAR(images[0].info.xDpi, 300.0, 0.01);
  EXPECT_NEAR(images[0].info.yDpi, 300.0, 0.01);
  // A fixture left at its defaults reads back with xDpi 0.
  EXPECT_EQ(ReadAll(WritePng(PngSpec{}), &error)[0].info.xDpi, 0.0);
}

// ---- PNM / PAM ----------------------------------------------------------------

TEST(PnmReader, EveryFormVariantReadsBackExactly) {
  struct Case {
    const char *name;
    std::string file;
    Shape shape;
    std::vector<uint32_t> samples;  // the whole image, row by row
  };
  // Three 16-bit samples as raw PNM stores them, most significant byte first. They are expected
  // back as 0, 65535 and 0x1234 in the host's order, which is how Sample reads them.
  const std::string raw16 = std::string("\x00\x00\xff\xff\x12\x34", 6);
  // The expected samples follow the readers' rules. PBM 1 is black (0) and 0 is white (255). A
  // maxval below 255 is scaled, so 5 and 10 of 15 become 85 and 170. Alpha is laid on white, so a
  // fully transparent pixel is white in gray and no ink (0) in CMYK. CMYK keeps its four channels
  // as stored.
  const Case cases[] = {
      {"P1 plain PBM, digits run together",
       "P1\n# comment\n3 2\n010\n1 1 0\n",
       {3, 2, 1, 8, "PBM"},
       {255, 0, 255, 0, 0, 255}},
      {"P2 plain PGM, maxval 15 scaled", "P2 2 2 15\n0 15\n5 10\n", {2, 2, 1, 8, "PGM"}, {0, 255, 85, 170}},
      {"P3 plain PPM", "P3\n1 2\n255\n1 2 3\n4 5 6\n", {1, 2, 3, 8, "PPM"}, {1, 2, 3, 4, 5, 6}},
      {"P4 raw PBM, row padded to a byte",
       std::string("P4\n10 1\n\x80\x40", 10),
       {10, 1, 1, 8, "PBM"},
       {0, 255, 255, 255, 255, 255, 255, 255, 255, 0}},
      {"P5 raw PGM", "P5 3 1 255\n\x01\x7f\xfe", {3, 1, 1, 8, "PGM"}, {1, 127, 254}},
      {"P5 raw PGM 16 bits", "P5 3 1 65535\n" + raw16, {3, 1, 1, 16, "PGM"}, {0, 65535, 0x1234}},
      {"P6 raw PPM", "P6 1 1 255\n\x0a\x14\x1e", {1, 1, 3, 8, "PPM"}, {10, 20, 30}},
      {"P7 GRAYSCALE",
       "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\n\x10\x20",
       {2, 1, 1, 8, "PAM"},
       {16, 32}},
      {"P7 GRAYSCALE_ALPHA onto white",
       S("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n\x00\x00"),
       {1, 1, 1, 8, "PAM"},
       {255}},
      {"P7 RGB",
       "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n\x01\x02\x03",
       {1, 1, 3, 8, "PAM"},
       {1, 2, 3}},
      {"P7 RGB_ALPHA half",
       S("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 254\nTUPLTYPE RGB_ALPHA\nENDHDR\n\x00\x00\xfe\x7f"),
       {1, 1, 3, 8, "PAM"},
       {127, 127, 255}},
      {"P7 CMYK as Ghostscript's pamcmyk32 writes it",
       S("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE "
         "CMYK\nENDHDR\n\x00\x40\x80\xff\x01\x02\x03\x04"),
       {2, 1, 4, 8, "PAM"},
       {0, 64, 128, 255, 1, 2, 3, 4}},
      {"P7 CMYK_ALPHA transparent is no ink",
       S("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 5\nMAXVAL 255\nTUPLTYPE CMYK_ALPHA\nENDHDR\n\xff\xff\xff\xff\x00"),
       {1, 1, 4, 8, "PAM"},
       {0, 0, 0, 0}},
      {"P7 BLACKANDWHITE: 0 is black",
       S("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 1\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE\nENDHDR\n\x00\x01"),
       {2, 1, 1, 8, "PAM"},
       {0, 255}},
      {"P7 BLACKANDWHITE_ALPHA",
       S("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 2\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE_ALPHA\nENDHDR\n\x00\x01\x00\x00"),
       {2, 1, 1, 8, "PAM"},
       {0, 255}},
      {"P7 16 bits",
       "P7\nWIDTH 3\nHEIGHT 1\nDEPTH 1\nMAXVAL 65535\nTUPLTYPE GRAYSCALE\nENDHDR\n" + raw16,
       {3, 1, 1, 16, "PAM"},
       {0, 65535, 0x1234}},
      {"P7 without TUPLTYPE: depth 3 is RGB",
       "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nENDHDR\n\x07\x08\x09",
       {1, 1, 3, 8, "PAM"},
       {7, 8, 9}},
  };
  // The same check as the PNG table, with the expected samples taken from the flat vector.
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    std::string error;
    const auto images = ReadAll(ToBytes(test.file), &error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(images.size(), 1u);
    ExpectShape(images[0].info, test.shape);
    ExpectSamples(images[0], [&](int x, int y, int c) {
      // Row-major, channel-interleaved index: (y * width + x) * channels + c.
      return test.samples[static_cast<size_t>((y * test.shape.width + x) * test.shape.channels + c)];
    });
  }
}

// Three images back to back. A newline separates the first two, and the P7 header follows the P6
// samples directly, so the reader must end each image at its exact byte count.
TEST(PnmReader, SeveralImagesAStreamAndUnreadRowsAreSkipped) {
  const std::string stream = std::string("P5 2 2 255\n\x01\x02\x03\x04") + "\nP6 1 1 255\n\x05\x06\x07" +
                             "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nENDHDR\n\x08";
  std::string error;
  const auto images = ReadAll(ToBytes(stream), &error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(images.size(), 3u);
  EXPECT_EQ(images[1].rows[0], (Bytes{5, 6, 7}));
  // index counts images from 1.
  EXPECT_EQ(images[2].info.index, 3);
  EXPECT_EQ(images[2].rows[0], (Bytes{8}));

  // NextImage straight after NextImage passes over the first image's rows.
  std::FILE *file = OpenBytes(ToBytes(stream));
  // Empty braces give the default limits.
  auto reader = OpenImageReader(file, "s.pnm", {}, &error);
  ASSERT_TRUE(reader);
  ImageInfo info;
  ASSERT_TRUE(NextImage(*reader, &info, &error));
  // The second call must pass over image 1's four unread samples to reach the P6 header.
  ASSERT_TRUE(NextImage(*reader, &info, &error));
  Bytes row(3);
  ASSERT_TRUE(ReadRow(*reader, row.data(), &error));
  EXPECT_EQ(row, (Bytes{5, 6, 7}));
  // The P6 image is one row high, so a second ReadRow fails, and its message mentions every row.
  EXPECT_FALSE(ReadRow(*reader, row.data(), &error));
  EXPECT_NE(error.find("every row"), std::string::npos);
  std::fclose(file);
}

// ---- JPEG -----------------------------------------------------------------

TEST(JpegReader, GrayRgbCmykAndAdobeCmykReadAsLightOrInk) {
  // flat is the fixture's uniform sample value. Every case checks all samples against it within 2
  // to allow for lossy coding, and the Adobe case must read back the same value as plain CMYK, not
  // its inverse.
  struct Case {
    const char *name;
    JpegSpec fixture;
    int channels;
  };
  const Case cases[] = {
      {"gray", {16, 8, 1, false, false, 0, 0, 200}, 1},
      {"RGB stored as YCbCr", {16, 8, 3, false, false, 0, 0, 90}, 3},
      {"CMYK", {16, 8, 4, false, false, 0, 0, 60}, 4},
      {"Adobe inverted CMYK", {16, 8, 4, true, false, 0, 0, 60}, 4},
      {"progressive RGB", {16, 8, 3, false, true, 0, 0, 90}, 3},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    std::string error;
    const auto images = ReadAll(WriteJpeg(test.fixture), &error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(images.size(), 1u);
    ExpectShape(images[0].info, {16, 8, test.channels, 8, "JPEG"});
    ExpectSamples(
        images[0], [&](int, int, int) { return test.fixture.flat; }, 2);
  }
  // The pattern survives quality 100 closely: the rows come in order.
  std::string error;
  // Only width, height and components are given here and the rest stay at their defaults; the
  // tolerance is 6.
  const auto images = ReadAll(WriteJpeg(JpegSpec{24, 16, 1}), &error);
  ASSERT_EQ(images.size(), 1u);
  ExpectSamples(
      images[0], [](int x, int y, int) { return Pattern(x, y, 0, 255); }, 6);
}

TEST(JpegReader, JfifDensityGivesTheResolution) {
  std::string error;
  // JFIF density unit 1 is dots per inch, so 150 reads as 150 dpi. Unit 2 is dots per centimetre,
  // so 100 times 2.54 gives 254. Unit 0 carries no resolution and gives 0.
  EXPECT_EQ(ReadAll(WriteJpeg({16, 8, 3, false, false, 1, 150}), &error)[0].info.xDpi, 150.0);
  EXPECT_NEAR(ReadAll(WriteJpeg({16, 8, 3, false, false, 2, 100}), &error)[0].info.yDpi, 254.0, 1e-9);
  EXPECT_EQ(ReadAll(WriteJpeg({16, 8, 3, false, false, 0, 0}), &error)[0].info.xDpi, 0.0);
}

// ---- CUPS and PWG raster --------------------------------------------------

uint32_t RasterSample(const RasterSpec &fixture, int page, int x, int y, int c) {
  // Predicts sample (x, y, c) of a page from the line bytes: the first half of each line is 40 +
  // page, and the rest is Pattern of the byte index. lineBytes rounds bits up to whole bytes, so
  // 37 pixels of 1 bit and 1 channel need (37 + 7) / 8 = 5 bytes.
  const unsigned lineBytes = (fixture.width * fixture.bitsPerColor * fixture.channels + 7) / 8;
  const int sampleBytes = fixture.bitsPerColor == 16 ? 2 : 1;
  auto byteAt = [&](size_t i) {
    return i < lineBytes / 2 ? 40u + static_cast<uint32_t>(page) : Pattern(static_cast<int>(i), y, page, 255);
  };
  if (fixture.bitsPerColor == 1) {
    const size_t bit = static_cast<size_t>(x);
    // Bits are taken most significant first. In K a set bit is ink and reads as 0; in every other
    // space a set bit reads as 255.
    const bool set = (byteAt(bit / 8) >> (7 - bit % 8)) & 1;
    const bool black = fixture.colorSpace == CUPS_CSPACE_K;
    return set != black ? 255 : 0;
  }
  const size_t at = static_cast<size_t>((x * static_cast<int>(fixture.channels) + c) * sampleBytes);
  uint32_t value = byteAt(at);
  if (sampleBytes == 2) {
    // A 16-bit sample is expected in the host's byte order, built from two consecutive line bytes.
    uint8_t bytes[2] = {static_cast<uint8_t>(byteAt(at)), static_cast<uint8_t>(byteAt(at + 1))};
    uint16_t native;
    std::memcpy(&native, bytes, 2);
    value = native;
  }
  const uint32_t full = sampleBytes == 2 ? 65535 : 255;
  // K is stored as ink and is inverted into light, so an 8-bit 42 reads as 213.
  return fixture.colorSpace == CUPS_CSPACE_K ? full - value : value;
}

// Covers compressed version 2 ('c'), uncompressed version 3 ('u') and PWG ('p') streams in gray,
// RGB and CMYK spaces at 1, 8 and 16 bits, plus multi-page streams. 1-bit pages come back as 8
// bits, and each page must report the fixture's dpi and an index counted from 1.
TEST(CupsRasterReader, EveryVersionColourSpaceAndDepthReadsBack) {
  struct Case {
    const char *name;
    RasterSpec fixture;
    const char *format;
  };
  const Case cases[] = {
      {"v2 compressed sGray", {'c', 37, 5, CUPS_CSPACE_SW, 8, 1}, "CUPS raster"},
      {"v2 W", {'c', 37, 5, CUPS_CSPACE_W, 8, 1}, "CUPS raster"},
      {"v2 K is ink, printed as gray", {'c', 37, 5, CUPS_CSPACE_K, 8, 1}, "CUPS raster"},
      {"v2 K 1 bit", {'c', 37, 5, CUPS_CSPACE_K, 1, 1}, "CUPS raster"},
      {"v2 W 1 bit", {'c', 37, 5, CUPS_CSPACE_W, 1, 1}, "CUPS raster"},
      {"v2 RGB", {'c', 37, 5, CUPS_CSPACE_RGB, 8, 3}, "CUPS raster"},
      {"v2 sRGB 16", {'c', 37, 5, CUPS_CSPACE_SRGB, 16, 3}, "CUPS raster"},
      {"v2 AdobeRGB", {'c', 37, 5, CUPS_CSPACE_ADOBERGB, 8, 3}, "CUPS raster"},
      {"v2 CMYK", {'c', 37, 5, CUPS_CSPACE_CMYK, 8, 4}, "CUPS raster"},
      {"v2 CMYK 16", {'c', 37, 5, CUPS_CSPACE_CMYK, 16, 4}, "CUPS raster"},
      {"v3 uncompressed sRGB", {'u', 37, 5, CUPS_CSPACE_SRGB, 8, 3}, "CUPS raster"},
      {"v3 K 16", {'u', 37, 5, CUPS_CSPACE_K, 16, 1}, "CUPS raster"},
      {"PWG sRGB", {'p', 37, 5, CUPS_CSPACE_SRGB, 8, 3}, "PWG raster"},
      {"PWG sGray 16", {'p', 37, 5, CUPS_CSPACE_SW, 16, 1}, "PWG raster"},
      {"PWG black 1 bit", {'p', 37, 5, CUPS_CSPACE_K, 1, 1}, "PWG raster"},
      {"v2 three pages, long runs", {'c', 700, 3, CUPS_CSPACE_RGB, 8, 3, 600, 3}, "CUPS raster"},
      {"PWG two pages", {'p', 300, 4, CUPS_CSPACE_CMYK, 8, 4, 300, 2}, "PWG raster"},
      {"v3 two pages", {'u', 30, 4, CUPS_CSPACE_W, 8, 1, 300, 2}, "CUPS raster"},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    std::string error;
    const auto images = ReadAll(WriteRaster(test.fixture), &error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(images.size(), static_cast<size_t>(test.fixture.pages));
    for (int page = 0; page < test.fixture.pages; ++page) {
      const ReadImage &image = images[static_cast<size_t>(page)];
      ExpectShape(image.info, {static_cast<int>(test.fixture.width), static_cast<int>(test.fixture.height),
                               static_cast<int>(test.fixture.channels),
                               test.fixture.bitsPerColor == 16 ? 16 : 8, test.format});
      EXPECT_EQ(image.info.xDpi, test.fixture.dpi);
      EXPECT_EQ(image.info.index, page + 1);
      ExpectSamples(image, [&](int x, int y, int c) { return RasterSample(test.fixture, page, x, y, c); });
    }
  }
}

TEST(CupsRasterReader, VersionOneStreamsReadBack) {
  // "RaSt" in the writer's byte order, the 420-byte header, raw lines.
  RasterSpec fixture{'u', 6, 2, CUPS_CSPACE_W, 8, 1};
  const Bytes header = RasterHeader(fixture);
  Bytes stream = {'t', 'S', 'a', 'R'};
  // htonl(1) == 1 holds only on a big-endian host. The sync word is written in host order, so a
  // little-endian host writes it reversed.
  if (htonl(1) == 1) stream = {'R', 'a', 'S', 't'};
  stream.insert(stream.end(), header.begin(), header.begin() + 420);
  // Twelve raw bytes make 6 x 2 pixels of one 8-bit channel, each (y * 6 + x) * 20; the largest is
  // 220, which still fits a byte.
  for (int i = 0; i < 12; ++i) stream.push_back(static_cast<uint8_t>(i * 20));
  std::string error;
  const auto images = ReadAll(stream, &error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(images.size(), 1u);
  ExpectShape(images[0].info, {6, 2, 1, 8, "CUPS raster"});
  ExpectSamples(images[0], [](int x, int y, int) { return static_cast<uint32_t>((y * 6 + x) * 20); });
}

// ---- Refusals ---------------------------------------------------------------

struct BrokenCase {
  std::string name;
  Bytes bytes;
  std::string cause;  // a part of the message
};

// Every refusal must start with "test.img: " (rfind at position 0 is a starts-with test) and must
// contain cause somewhere.
void ExpectRefused(const BrokenCase &test, const ReaderLimits &limits = {}) {
  SCOPED_TRACE(test.name);
  std::string error;
  ReadAll(test.bytes, &error, limits);
  EXPECT_EQ(error.rfind("test.img: ", 0), 0u) << error;
  EXPECT_NE(error.find(test.cause), std::string::npos) << error;
}

// Keeps the first size bytes; size must not exceed bytes.size().
Bytes Cut(const Bytes &bytes, size_t size) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(size));
}

TEST(ImageReaderRefusals, BadSignaturesAndBrokenHeaders) {
  Bytes badPng = WritePng(PngSpec{});
  // A PNG's 8-byte signature and 4-byte chunk length put the first chunk's type at offset 12, so
  // this breaks the IHDR name while the signature still matches.
  badPng[12] = 'X';  // the IHDR chunk's name
  // Each message must name the cause: the first four bytes in hex for an unknown signature, the
  // offending token or value for PNM and PAM headers, the image number when a later image is
  // broken, and the colour space or depth a raster page may not use.
  const BrokenCase cases[] = {
      {"empty", {}, "the file is empty"},
      {"unknown signature", {0, 1, 2, 3}, "starts with 00 01 02 03"},
      {"text", ToBytes("hello"), "not an image"},
      {"PNG with a broken first chunk", badPng, "not a readable PNG image"},
      {"JPEG without frames", {0xFF, 0xD8, 0xFF, 0xD9}, "not a readable JPEG image"},
      {"PNM width not a number", ToBytes("P5 x 1 255\n"), "expected the width, found 'x'"},
      {"PNM maxval 0", ToBytes(S("P5 1 1 0\n\x00")), "largest sample value must be 1 to 65535, found 0"},
      {"PNM maxval 65536", ToBytes(S("P5 1 1 65536\n\x00")), "found 65536"},
      {"PNM sample over maxval", ToBytes("P2 1 1 10\n11\n"), "sample value 11 is larger"},
      {"raw sample over maxval", ToBytes(S("P5 1 1 10\n\x0b")), "sample value 11 is larger"},
      {"PAM unknown tuple type",
       ToBytes("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nTUPLTYPE FOO\nENDHDR\n"),
       "TUPLTYPE FOO is not printable"},
      {"PAM depth against tuple type",
       ToBytes("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n"), "DEPTH says 2"},
      {"PAM without HEIGHT", ToBytes("P7\nWIDTH 1\nDEPTH 1\nMAXVAL 255\nENDHDR\n"), "has no HEIGHT"},
      {"PAM HEIGHT not a number", ToBytes("P7\nWIDTH 1\nHEIGHT -3\nDEPTH 1\nMAXVAL 255\nENDHDR\n"),
       "HEIGHT must be a number"},
      {"PAM line too long", ToBytes("P7\n" + std::string(300, '#') + "\n"), "longer than 256"},
      {"second image garbage", ToBytes("P5 1 1 255\n\x01Q"), "image 2: expected an image header"},
      {"raster colour space",
       [] {
         Bytes b = WriteRaster({'c', 4, 1, CUPS_CSPACE_CIELab, 8, 3});
         return b;
       }(),
       "is not printable (W, sGray"},
      {"raster 4 bits a colour", WriteRaster({'c', 4, 1, CUPS_CSPACE_W, 4, 1}), "4 bits a colour"},
      {"raster 1-bit RGB", WriteRaster({'c', 8, 1, CUPS_CSPACE_RGB, 1, 3}), "1 bits a colour in RGB"},
  };
  for (const BrokenCase &test : cases) ExpectRefused(test);
}

TEST(ImageReaderRefusals, RasterHeaderSizesThatDisagree) {
  // Forged headers: the fields libcups allocates from, changed after writing.
  auto forge = [](char mode, size_t offset, uint32_t value) {
    Bytes stream = WriteRaster({mode, 8, 2, CUPS_CSPACE_SRGB, 8, 3});
    const bool big = stream[0] == 'R';
    for (int i = 0; i < 4; ++i) {
      stream[4 + offset + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (big ? 24 - 8 * i : 8 * i));
    }
    return stream;
  };
  // An 8-pixel sRGB page at 8 bits a colour needs 24 bytes a line, so a forged line length of
  // 0x7FFFFFF0 (2147483632) is refused as disagreeing with it. The other cases push width and
  // height past the limits, or give 32 bits a pixel, banded order or zero width.
  const BrokenCase cases[] = {
      {"PWG line of 2 GB", forge('p', offsetof(cups_page_header2_t, cupsBytesPerLine), 0x7FFFFFF0u),
       "cupsBytesPerLine is 2147483632; 8 pixels of 24 bits need 24"},
      {"PWG width of a billion", forge('p', offsetof(cups_page_header2_t, cupsWidth), 1000000000u),
       "1000000000 pixels wide; the limit is 32767"},
      {"v2 height of four billion", forge('c', offsetof(cups_page_header2_t, cupsHeight), 0xFFFFFFFFu),
       "4294967295 rows high"},
      {"bits a pixel", forge('u', offsetof(cups_page_header2_t, cupsBitsPerPixel), 32),
       "cupsBitsPerPixel is 32"},
      {"banded order", forge('c', offsetof(cups_page_header2_t, cupsColorOrder), CUPS_ORDER_BANDED),
       "colour order 1"},
      {"zero width", forge('c', offsetof(cups_page_header2_t, cupsWidth), 0), "the image is empty"},
  };
  for (const BrokenCase &test : cases) ExpectRefused(test);
}

// Each file is cut at five points, from inside the header to just before its end. Every cut must
// be refused with a message starting with test.img, and any cause is accepted.
TEST(ImageReaderRefusals, TruncatedFilesAtSeveralCuts) {
  const struct {
    const char *name;
    Bytes whole;
    std::string cause;
  } files[] = {
      {"PNG", WritePng({40, 30, PNG_COLOR_TYPE_RGB, 8}), "test.img: "},
      {"interlaced PNG", WritePng({40, 30, PNG_COLOR_TYPE_RGB, 8, true}), "test.img: "},
      {"JPEG", WriteJpeg({32, 32, 3}), "test.img: "},
      {"progressive JPEG", WriteJpeg({32, 32, 3, false, true}), "test.img: "},
      {"raw PGM", ToBytes("P5 4 4 255\n" + std::string(16, 'a')), "test.img: "},
      {"plain PPM", ToBytes("P3 2 1 255\n1 2 3 4 5 6\n"), "test.img: "},
      {"PAM", ToBytes("P7\nWIDTH 2\nHEIGHT 2\nDEPTH 1\nMAXVAL 255\nENDHDR\nabcd"), "test.img: "},
      {"CUPS v2", WriteRaster({'c', 50, 6, CUPS_CSPACE_SRGB, 8, 3, 300, 2}), "test.img: "},
      {"CUPS v3", WriteRaster({'u', 50, 6, CUPS_CSPACE_W, 8, 1}), "test.img: "},
      {"PWG", WriteRaster({'p', 50, 6, CUPS_CSPACE_SRGB, 8, 3}), "test.img: "},
  };
  for (const auto &file : files) {
    const size_t size = file.whole.size();
    // A PNG's rows are complete before its last chunk (IEND, 12 bytes).
    const size_t last = std::string(file.name).find("PNG") != std::string::npos ? size - 13 : size - 1;
    for (size_t cut : {size_t{5}, size / 4, size / 2, size * 3 / 4, last}) {
      // Only the plain PPM can lose a byte and still be complete: its last byte is the newline
      // after the final 6.
      if (file.whole[cut - 1] == '6' && std::string(file.name) == "plain PPM")
        continue;  // ends on a whole number
      ExpectRefused(
          {std::string(file.name) + " cut at " + std::to_string(cut), Cut(file.whole, cut), file.cause});
    }
  }
}

// ---- Limits at their edges ----------------------------------------------------

TEST(ImageReaderLimits, WidthAndHeightExactlyAtTheLimitPassAndOneMoreIsRefused) {
  // With the limits set to 8 by 4, each format is tried exactly at the limit and one past it in
  // each direction.
  ReaderLimits limits;
  limits.maxWidth = 8;
  limits.maxHeight = 4;
  // One 'a' byte per pixel, for a single 8-bit channel.
  auto pam = [](int w, int h) {
    return ToBytes("P7\nWIDTH " + std::to_string(w) + "\nHEIGHT " + std::to_string(h) +
                   "\nDEPTH 1\nMAXVAL 255\nENDHDR\n" + std::string(static_cast<size_t>(w * h), 'a'));
  };
  const struct {
    const char *name;
    std::function<Bytes(int, int)> make;
  } formats[] = {
      {"PNG",
       [](int w, int h) {
         return WritePng({w, h, PNG_COLOR_TYPE_GRAY, 8});
       }},
      {"PAM", pam},
      {"PGM",
       [](int w, int h) {
         return ToBytes("P5 " + std::to_string(w) + " " + std::to_string(h) + " 255\n" +
                        std::string(static_cast<size_t>(w * h), 'a'));
       }},
      {"JPEG",
       [](int w, int h) {
         return WriteJpeg({w, h, 1});
       }},
      {"CUPS raster",
       [](int w, int h) {
         return WriteRaster({'c', static_cast<unsigned>(w), static_cast<unsigned>(h), CUPS_CSPACE_W, 8, 1});
       }},
      {"PWG raster",
       [](int w, int h) {
         return WriteRaster({'p', static_cast<unsigned>(w), static_cast<unsigned>(h), CUPS_CSPACE_SW, 8, 1});
       }},
  };
  for (const auto &format : formats) {
    SCOPED_TRACE(format.name);
    std::string error;
    // At exactly 8 x 4 the reader returns one image and no message.
    EXPECT_EQ(ReadAll(format.make(8, 4), &error, limits).size(), 1u);
    EXPECT_EQ(error, "");
    ExpectRefused({"one column more", format.make(9, 4), "9 pixels wide; the limit is 8"}, limits);
    ExpectRefused({"one row more", format.make(8, 5), "5 rows high; the limit is 4"}, limits);
  }
}

// The default limits, as the messages show, are 32767 pixels wide and 16777216 rows high. The PGM
// width of 4294967295 is refused with its own message.
TEST(ImageReaderLimits, AbsurdDeclaredSizesAreRefusedByTheLimitNotTheParser) {
  const BrokenCase cases[] = {
      {"PAM 100000 x 100000", ToBytes("P7\nWIDTH 100000\nHEIGHT 100000\nDEPTH 1\nMAXVAL 255\nENDHDR\n"),
       "100000 pixels wide; the limit is 32767"},
      {"PAM HEIGHT past the limit", ToBytes("P7\nWIDTH 1\nHEIGHT 100000000\nDEPTH 1\nMAXVAL 255\nENDHDR\n"),
       "100000000 rows high; the limit is 16777216"},
      {"PGM 4294967295 wide", ToBytes("P5 4294967295 1 255\n"), "the width is absurdly large"},
      {"PNG 100000 wide", WritePng({100000, 1, PNG_COLOR_TYPE_GRAY, 1}),
       "100000 pixels wide; the limit is 32767"},
      {"JPEG 40000 wide", WriteJpeg({40000, 1, 1}), "40000 pixels wide; the limit is 32767"},
  };
  for (const BrokenCase &test : cases) ExpectRefused(test);
}

TEST(ImageReaderLimits, WholeImageDecodesAreBoundedAtTheirExactNeed) {
  // An interlaced RGB PNG of 20 x 10 needs 600 bytes; a progressive gray
  // JPEG of 32 x 16 needs 32 * 16 * 2 = 1024 bytes of coefficients.
  const struct {
    const char *name;
    Bytes file;
    uint64_t need;
    const char *cause;
  } cases[] = {
      {"interlaced PNG", WritePng({20, 10, PNG_COLOR_TYPE_RGB, 8, true}), 600,
       "an interlaced PNG is decoded whole"},
      {"progressive JPEG", WriteJpeg({32, 16, 1, false, true}), 1024, "a progressive JPEG is decoded whole"},
  };
  for (const auto &test : cases) {
    SCOPED_TRACE(test.name);
    ReaderLimits limits;
    // The limit is inclusive: exactly the need passes, and one byte less is refused with a message
    // naming the kind of whole decode.
    limits.maxWholeImageBytes = test.need;
    std::string error;
    EXPECT_EQ(ReadAll(test.file, &error, limits).size(), 1u);
    EXPECT_EQ(error, "");
    limits.maxWholeImageBytes = test.need - 1;
    ExpectRefused({"one byte less", test.file, test.cause}, limits);
  }
}

// ---- Streams ------------------------------------------------------------------

TEST(ImageReaderStreams, ReadsAMultiPageRasterFromAPipe) {
  // Three sRGB pages of 500 x 40, with 1500 bytes a line.
  const RasterSpec fixture{'c', 500, 40, CUPS_CSPACE_SRGB, 8, 3, 300, 3};
  const Bytes stream = WriteRaster(fixture);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // A writer thread feeds the pipe in 777-byte pieces, so headers and lines straddle reads.
  // Closing the write end gives the reader its end of file.
  std::thread writer([&] {
    // Small writes, so that the reader sees short reads.
    for (size_t at = 0; at < stream.size(); at += 777) {
      const size_t size = std::min<size_t>(777, stream.size() - at);
      if (write(fds[1], stream.data() + at, size) != static_cast<ssize_t>(size)) break;
    }
    close(fds[1]);
  });
  // fdopen wraps the read end, and the fclose at the end closes it.
  std::FILE *file = fdopen(fds[0], "rb");
  std::string error;
  auto reader = OpenImageReader(file, "-", {}, &error);
  ASSERT_TRUE(reader);
  ImageInfo info;
  int pages = 0;
  Bytes row(500 * 3);
  // NextImage returns false after the third page, at the stream's clean end, with error left
  // empty.
  while (NextImage(*reader, &info, &error)) {
    for (int y = 0; y < info.height; ++y) ASSERT_TRUE(ReadRow(*reader, row.data(), &error)) << error;
    // row holds the page's last line, whose first byte is 40 + page, as in RasterSample.
    EXPECT_EQ(row[0], 40 + pages);
    ++pages;
  }
  EXPECT_EQ(error, "");
  EXPECT_EQ(pages, 3);
  writer.join();
  std::fclose(file);
}

// Concatenates the byte vectors in order.
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes &part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Concatenated PNG or JPEG files form one stream. Bytes after an image that begin no image end the
// stream without an error, as the empty error expected here shows.
TEST(ImageReaderStreams, PngAndJpegFilesOneAfterAnotherAreImagesOfOneStream) {
  const struct {
    const char *name;
    Bytes stream;
    std::vector<Shape> images;
  } cases[] = {
      {"three PNGs, one interlaced",
       Join({WritePng({5, 3, PNG_COLOR_TYPE_GRAY, 8}), WritePng({7, 4, PNG_COLOR_TYPE_RGB, 16, true}),
             WritePng({2, 2, PNG_COLOR_TYPE_PALETTE, 8})}),
       {{5, 3, 1, 8, "PNG"}, {7, 4, 3, 16, "PNG"}, {2, 2, 3, 8, "PNG"}}},
      {"a PNG and bytes that are no PNG",
       Join({WritePng({5, 3, PNG_COLOR_TYPE_GRAY, 8}), ToBytes("trailer")}),
       {{5, 3, 1, 8, "PNG"}}},
      {"two JPEGs",
       Join({WriteJpeg({16, 8, 1}), WriteJpeg({24, 16, 3, false, true})}),
       {{16, 8, 1, 8, "JPEG"}, {24, 16, 3, 8, "JPEG"}}},
      {"a JPEG and a byte", Join({WriteJpeg({16, 8, 3}), Bytes{0}}), {{16, 8, 3, 8, "JPEG"}}},
  };
  for (const auto &test : cases) {
    SCOPED_TRACE(test.name);
    std::string error;
    const auto images = ReadAll(test.stream, &error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(images.size(), test.images.size());
    for (size_t i = 0; i < images.size(); ++i) {
      ExpectShape(images[i].info, test.images[i]);
      EXPECT_EQ(images[i].info.index, static_cast<int32_t>(i + 1));
    }
    // Skipping the rows of every image but the last comes to the same end.
    std::FILE *file = OpenBytes(test.stream);
    auto reader = OpenImageReader(file, "s.img", {}, &error);
    ASSERT_TRUE(reader);
    ImageInfo info;
    // One NextImage per image and no rows read, so each call skips the previous image's data.
    for (size_t i = 0; i < test.images.size(); ++i) ASSERT_TRUE(NextImage(*reader, &info, &error)) << error;
    Bytes row(RowBytes(info));
    ASSERT_TRUE(ReadRow(*reader, row.data(), &error));
    // The last image's first row must equal the one ReadAll returned.
    EXPECT_EQ(row, images.back().rows[0]);
    // No further image and an empty error: the trailing bytes are not reported.
    EXPECT_FALSE(NextImage(*reader, &info, &error));
    EXPECT_EQ(error, "");
    std::fclose(file);
  }
  // A second image cut short is a fault of image 2.
  std::string error;
  const Bytes second = WritePng({40, 30, PNG_COLOR_TYPE_RGB, 8});
  // The first PNG is whole and the second is cut in half, so the message names image 2.
  ReadAll(Join({WritePng({5, 3, PNG_COLOR_TYPE_GRAY, 8}), Cut(second, second.size() / 2)}), &error);
  EXPECT_NE(error.find("test.img: image 2: the file ends inside the PNG data"), std::string::npos) << error;
}

// Three K pages of 100 x 7. Page 1 is partly read and page 2 not at all, and NextImage must skip
// both remainders.
TEST(ImageReaderStreams, RasterPagesLeftUnreadAreSkipped) {
  const RasterSpec fixture{'c', 100, 7, CUPS_CSPACE_K, 8, 1, 300, 3};
  std::FILE *file = OpenBytes(WriteRaster(fixture));
  std::string error;
  auto reader = OpenImageReader(file, "r.ras", {}, &error);
  ASSERT_TRUE(reader);
  ImageInfo info;
  Bytes row(100);
  ASSERT_TRUE(NextImage(*reader, &info, &error));
  ASSERT_TRUE(ReadRow(*reader, row.data(), &error));  // one row of page 1, none of page 2
  ASSERT_TRUE(NextImage(*reader, &info, &error));
  ASSERT_TRUE(NextImage(*reader, &info, &error)) << error;
  EXPECT_EQ(info.index, 3);
  ASSERT_TRUE(ReadRow(*reader, row.data(), &error));
  // Page 3's first byte is 40 + 2 = 42 as stored ink, read back inverted as 213.
  EXPECT_EQ(row[0], 255 - 42);
  EXPECT_FALSE(NextImage(*reader, &info, &error));
  EXPECT_EQ(error, "");
  std::fclose(file);
}

}  // namespace
}  // namespace inkband::readers::testing
