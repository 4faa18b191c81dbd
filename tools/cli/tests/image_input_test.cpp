// Image input: every PNG colour type and depth and every Netpbm variant
// reads to the right model and 8-bit samples (alpha on white paper);
// multi-image streams give one image each; broken files give one clear
// sentence.
#include "image_input.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace inkband::cli {
namespace {

// Each test writes under its own name in the test temporary directory, so cases never read one
// another's files; the name is appended straight to TempDir's string with no separator added here.
std::string TempPath(const std::string &name) { return testing::TempDir() + "inkband_image_" + name; }

// Writes in binary mode so zero bytes and "\r\n" reach the reader exactly as given, and returns
// the path for ReadAllImages.
std::string WriteFile(const std::string &name, const std::string &bytes) {
  const std::string path = TempPath(name);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Header text followed by raster bytes (which may hold zeros).
std::string Raw(const std::string &header, std::initializer_list<int> bytes) {
  // Raster bytes come as ints and are appended one by one, because a zero byte inside a string
  // literal would end the C string early; e.g. {0, 0xff} adds the bytes 0x00 and 0xFF.
  std::string all = header;
  for (const int byte : bytes) all += static_cast<char>(byte);
  return all;
}

// Describes a PNG of height 1: samples are listed channel by channel across the row, and palette
// and transparency are written only when non-empty.
struct PngLayout {
  int colorType;
  int bitDepth;
  int width;
  std::vector<unsigned> samples;  // one row; palette indexes for palette images
  std::vector<png_color> palette = {};
  std::vector<uint8_t> transparency = {};
};

// Writes a one-row PNG through libpng's full interface.
std::string WritePngFile(const std::string &name, const PngLayout &layout) {
  const std::string path = TempPath(name);
  FILE *file = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width), 1, layout.bitDepth, layout.colorType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Palette images need a PLTE chunk; other colour types pass no palette and skip it.
  if (!layout.palette.empty()) {
    png_set_PLTE(png, info, layout.palette.data(), static_cast<int>(layout.palette.size()));
  }
  // For palette images tRNS gives one alpha per palette entry: in palette8, entry 1 has alpha 0,
  // so index 1 must read back as white paper.
  if (!layout.transparency.empty()) {
    png_set_tRNS(png, info, layout.transparency.data(), static_cast<int>(layout.transparency.size()),
                 nullptr);
  }
  png_write_info(png, info);
  // Bytes per row from bits: gray1 with 9 samples needs (9 + 7) / 8 = 2 bytes, rgb8 with 6 samples
  // needs 6, and 16-bit samples take 2 bytes each.
  std::vector<uint8_t> row((layout.samples.size() * layout.bitDepth + 7) / 8);
  for (size_t i = 0; i < layout.samples.size(); ++i) {
    // PNG stores 16-bit samples high byte first.
    if (layout.bitDepth == 16) {
      row[2 * i] = static_cast<uint8_t>(layout.samples[i] >> 8);
      row[2 * i + 1] = static_cast<uint8_t>(layout.samples[i]);
    } else {
      // Sub-byte samples are packed from the high bit: at depth 4, sample 0 shifts by 4 and sample
      // 1 by 0 into byte 0; at depth 1, sample 8 lands in byte 1 as 0x80. At depth 8 the shift is
      // always 0.
      const size_t bit = i * layout.bitDepth;
      row[bit / 8] |= static_cast<uint8_t>(layout.samples[i] << (8 - layout.bitDepth - bit % 8));
    }
  }
  png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  return path;
}

// The tolerance of 1 allows rounding when other depths are scaled to 8 bits, e.g. 5 at maxval 10
// is 127.5 and is expected as 128.
void ExpectSamples(const Image &image, ColorModel model, int width, const std::vector<int> &samples,
                   const std::string &what) {
  EXPECT_EQ(image.model, model) << what;
  EXPECT_EQ(image.width, width) << what;
  ASSERT_EQ(image.samples.size(), samples.size()) << what;
  for (size_t i = 0; i < samples.size(); ++i)
    EXPECT_NEAR(image.samples[i], samples[i], 1) << what << ", sample " << i;
}

TEST(ImageInput, PngColourTypesAndDepths) {
  struct Case {
    const char *name;
    PngLayout layout;
    ColorModel model;
    std::vector<int> samples;
  };
  // Alpha is flattened onto white: a pixel with alpha 0 reads as 255 whatever its colour. 16-bit
  // values are 8-bit ones times 257 (0xC8C8 is 200 × 257), so they scale back exactly.
  const std::vector<Case> cases = {
      {"gray8", {PNG_COLOR_TYPE_GRAY, 8, 2, {0, 200}}, ColorModel::kGray, {0, 200}},
      {"gray1",
       {PNG_COLOR_TYPE_GRAY, 1, 9, {0, 1, 0, 0, 0, 0, 0, 0, 1}},
       ColorModel::kGray,
       {0, 255, 0, 0, 0, 0, 0, 0, 255}},
      {"gray16", {PNG_COLOR_TYPE_GRAY, 16, 2, {0, 0xC8C8}}, ColorModel::kGray, {0, 200}},
      {"grayalpha8", {PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2, {0, 255, 0, 0}}, ColorModel::kGray, {0, 255}},
      {"rgb8",
       {PNG_COLOR_TYPE_RGB, 8, 2, {255, 0, 0, 10, 20, 30}},
       ColorModel::kRgb,
       {255, 0, 0, 10, 20, 30}},
      {"rgb16",
       {PNG_COLOR_TYPE_RGB, 16, 2, {0xFFFF, 0, 0, 0x0A0A, 0x1414, 0x1E1E}},
       ColorModel::kRgb,
       {255, 0, 0, 10, 20, 30}},
      {"rgba8",
       {PNG_COLOR_TYPE_RGB_ALPHA, 8, 2, {255, 0, 0, 255, 0, 0, 0, 0}},
       ColorModel::kRgb,
       {255, 0, 0, 255, 255, 255}},
      {"rgba16",
       {PNG_COLOR_TYPE_RGB_ALPHA, 16, 2, {0, 0xFFFF, 0, 0xFFFF, 0, 0, 0, 0}},
       ColorModel::kRgb,
       {0, 255, 0, 255, 255, 255}},
      {"palette8",
       {PNG_COLOR_TYPE_PALETTE, 8, 2, {0, 1}, {{0, 0, 255}, {255, 255, 0}}, {255, 0}},
       ColorModel::kRgb,
       {0, 0, 255, 255, 255, 255}},
      {"palette4",
       {PNG_COLOR_TYPE_PALETTE, 4, 3, {2, 0, 1}, {{0, 0, 255}, {255, 255, 0}, {10, 20, 30}}},
       ColorModel::kRgb,
       {10, 20, 30, 0, 0, 255, 255, 255, 0}},
  };
  // ASSERT stops the test at the first case that fails to read, so later cases are not reported in
  // that run.
  for (const Case &c : cases) {
    std::vector<Image> images;
    std::string error;
    ASSERT_TRUE(ReadAllImages(WritePngFile(std::string(c.name) + ".png", c.layout), &images, &error))
        << c.name << ": " << error;
    ASSERT_EQ(images.size(), 1u) << c.name;
    ExpectSamples(images[0], c.model, c.layout.width, c.samples, c.name);
  }
}

TEST(ImageInput, NetpbmVariants) {
  struct Case {
    const char *name;
    std::string bytes;
    ColorModel model;
    int width;
    std::vector<int> samples;
  };
  const std::string kCmykHeader =  // as Ghostscript's pamcmyk32 device writes it
      "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\n# Image generated by Ghostscript\nENDHDR\n";
  // PBM uses 1 for black, so 1 reads as 0, while a PAM BLACKANDWHITE sample of 1 is white. The
  // padded raw PBM has 9 pixels in 2 bytes: 0x80 blackens pixel 1, and the second 0x80 blackens
  // pixel 9, its other seven bits being padding.
  const std::vector<Case> cases = {
      {"plain pbm", "P1\n# comment\n3 2\n1 0 1\n010\n", ColorModel::kGray, 3, {0, 255, 0, 255, 0, 255}},
      {"raw pbm, padded row",
       Raw("P4\n9 1\n", {0x80, 0x80}),
       ColorModel::kGray,
       9,
       {0, 255, 255, 255, 255, 255, 255, 255, 0}},
      {"plain pgm, maxval 10", "P2\n3 1\n10\n0 5 10\n", ColorModel::kGray, 3, {0, 128, 255}},
      {"raw pgm, 16 bits", Raw("P5 2 1 65535\n", {0, 0, 0xff, 0xff}), ColorModel::kGray, 2, {0, 255}},
      {"plain ppm", "P3 1 1 255 10 20 30\n", ColorModel::kRgb, 1, {10, 20, 30}},
      {"raw ppm",
       Raw("P6\n2 1\n255\n", {1, 2, 3, 253, 254, 255}),
       ColorModel::kRgb,
       2,
       {1, 2, 3, 253, 254, 255}},
      {"pam cmyk",
       Raw(kCmykHeader, {16, 32, 48, 64, 255, 0, 0, 128}),
       ColorModel::kCmyk,
       2,
       {16, 32, 48, 64, 255, 0, 0, 128}},
      {"pam gray alpha",
       Raw("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n", {0, 255, 0, 0}),
       ColorModel::kGray,
       2,
       {0, 255}},
      {"pam rgb alpha",
       Raw("P7\nWIDTH 1\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
           {10, 20, 30, 255, 0, 0, 0, 0}),
       ColorModel::kRgb,
       1,
       {10, 20, 30, 255, 255, 255}},
      {"pam black and white",
       Raw("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 1\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE\nENDHDR\n", {0, 1}),
       ColorModel::kGray,
       2,
       {0, 255}},
      {"pam without tuple type",
       "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nENDHDR\nabc",
       ColorModel::kRgb,
       1,
       {'a', 'b', 'c'}},
  };
  // Case names hold spaces and commas, so files are numbered instead.
  int index = 0;
  for (const Case &c : cases) {
    std::vector<Image> images;
    std::string error;
    ASSERT_TRUE(ReadAllImages(WriteFile("netpbm" + std::to_string(index++), c.bytes), &images, &error))
        << c.name << ": " << error;
    ASSERT_EQ(images.size(), 1u) << c.name;
    ExpectSamples(images[0], c.model, c.width, c.samples, c.name);
  }
}

// Ghostscript writes every page of a document into one PAM stream.
TEST(ImageInput, MultiImageStreamGivesOneImageEach) {
  // Three images back to back, with a newline between the second and third: OpenImageInput lists
  // them first, then ReadImage reads each one by its index.
  const std::string stream =
      std::string("P6\n1 1\n255\n\x01\x02\x03") + "P5 2 1 255\n\x07\x08" + "\n" +
      "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n\x05\x06\x07\x08";
  ImageInput input;
  std::string error;
  ASSERT_TRUE(OpenImageInput(WriteFile("multi.pam", stream), &input, &error)) << error;
  ASSERT_EQ(input.images.size(), 3u);
  std::vector<Image> images(3);
  for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(ReadImage(&input, i, &images[i], &error)) << error;
  ExpectSamples(images[0], ColorModel::kRgb, 1, {1, 2, 3}, "image 1");
  ExpectSamples(images[1], ColorModel::kGray, 2, {7, 8}, "image 2");
  ExpectSamples(images[2], ColorModel::kCmyk, 1, {5, 6, 7, 8}, "image 3");
}

TEST(ImageInput, BrokenFilesGiveOneClearSentence) {
  struct Case {
    const char *name;
    std::string bytes;
    const char *message;
  };
  // The short raster gives its length as 14, the 11 header bytes plus 3 raster bytes of the 16
  // that 4×4 needs. In "second image cut" the first image is whole, and the 2×2 one after it has 1
  // of its 4 bytes. The cut PNG has its signature and the start of an IHDR chunk but nothing more.
  const Case cases[] = {
      {"empty", "", "the file is empty"},
      {"gif", "GIF89a......", "unsupported image format: not PNG, PBM, PGM, PPM or PAM"},
      {"short raster", std::string("P5 4 4 255\n\x01\x02\x03", 14), "the raster ends after 3 of 16 bytes"},
      {"too wide", "P5 40000 1 255\n", "40000 pixels wide; a raster line holds at most 32767"},
      {"empty image", "P5 0 1 255\n", "the image is empty"},
      {"no maxval", "P2 2 2", "the header ends before the largest sample value"},
      {"plain sample above maxval", "P2 1 1 10 11\n", "exceeds the largest sample value 10"},
      {"unknown tuple type", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE HSV\nENDHDR\nabc",
       "PAM tuple type 'HSV' is not supported"},
      {"tuple type depth", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\nabc",
       "needs DEPTH 4, found 3"},
      {"pam header cut", "P7\nWIDTH 1\n", "the PAM header ends before ENDHDR"},
      {"junk after image", "P5 1 1 255\n\x07junk", "image 2: expected another image or the end of the file"},
      {"second image cut", "P5 1 1 255\n\x07P5 2 2 255\n\x01", "image 2: the raster ends after 1 of 4 bytes"},
      {"png cut", Raw("\x89PNG\r\n\x1a\n", {0, 0, 0, 13, 'I', 'H', 'D', 'R'}), "not a readable PNG image"},
  };
  for (const Case &c : cases) {
    std::vector<Image> images;
    std::string error;
    EXPECT_FALSE(ReadAllImages(WriteFile(std::string("broken_") + c.name, c.bytes), &images, &error))
        << c.name;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
  }
  std::vector<Image> images;
  std::string error;
  // A path with no file behind it must fail to open rather than read as an empty image.
  EXPECT_FALSE(ReadAllImages(TempPath("does_not_exist"), &images, &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

}  // namespace
}  // namespace inkband::cli
