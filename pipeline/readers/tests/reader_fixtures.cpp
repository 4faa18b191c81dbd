// Writers of the test images and the read-back helper.
#include "reader_fixtures.h"

#include <cups/raster.h>
#include <png.h>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace inkband::readers::testing {

namespace {

// The libpng write callback. Its io pointer is the Bytes vector given to png_set_write_fn, and
// each encoded chunk is appended to it.
void AppendPng(png_structp png, png_bytep data, size_t length) {
  auto *out = static_cast<Bytes *>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

}  // namespace

// Encodes the whole PNG in memory. Sample values come from Pattern, or from cycling palette
// indices for palette images.
Bytes WritePng(const PngSpec &fixture) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, AppendPng, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(fixture.width), static_cast<png_uint_32>(fixture.height),
               fixture.bitDepth, fixture.colorType,
               fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Four palette entries, with a transparency chunk covering only the first two. Entry 0 stays
  // opaque and entry 1 becomes fully transparent.
  if (fixture.colorType == PNG_COLOR_TYPE_PALETTE) {
    png_color palette[4] = {{0, 0, 0}, {255, 0, 0}, {0, 128, 255}, {255, 255, 255}};
    png_set_PLTE(png, info, palette, 4);
    png_byte alpha[2] = {255, 0};  // entry 1 transparent
    png_set_tRNS(png, info, alpha, 2, nullptr);
  }
  // Resolution is written only when asked for, so by default the file has none.
  if (fixture.pixelsPerMetre > 0) {
    png_set_pHYs(png, info, fixture.pixelsPerMetre, fixture.pixelsPerMetre, PNG_RESOLUTION_METER);
  }
  png_write_info(png, info);
  // Channel count is read back after png_write_info; it is 1 for gray and palette images.
  const int channels = png_get_channels(png, info);
  const int bytesPerSample = fixture.bitDepth == 16 ? 2 : 1;
  const size_t rowBytes = png_get_rowbytes(png, info);
  std::vector<Bytes> rows(static_cast<size_t>(fixture.height), Bytes(rowBytes));
  // The largest sample for the depth, for example 3 at 2 bits, 255 at 8 and 65535 at 16.
  const uint32_t full = (1u << fixture.bitDepth) - 1;
  for (int y = 0; y < fixture.height; ++y) {
    Bytes &row = rows[static_cast<size_t>(y)];
    for (int x = 0; x < fixture.width; ++x) {
      for (int c = 0; c < channels; ++c) {
        const uint32_t value =
            fixture.colorType == PNG_COLOR_TYPE_PALETTE ? (x + y) % 4 : Pattern(x, y, c, full);
        // Sub-byte pixels are packed most significant bits first. At 2 bits, pixel 5 starts at bit
        // 10: byte 1, shifted left by 8 - 2 - 2 = 4. Rows start zeroed, so OR is enough.
        if (fixture.bitDepth < 8) {
          const int bit = x * fixture.bitDepth;
          row[static_cast<size_t>(bit / 8)] |=
              static_cast<uint8_t>(value << (8 - fixture.bitDepth - bit % 8));
        } else {
          const size_t at = static_cast<size_t>((x * channels + c) * bytesPerSample);
          // 16-bit samples are stored high byte first.
          if (bytesPerSample == 2) {
            row[at] = static_cast<uint8_t>(value >> 8);
            row[at + 1] = static_cast<uint8_t>(value);
          } else {
            row[at] = static_cast<uint8_t>(value);
          }
        }
      }
    }
  }
  // png_write_image takes one pointer per row. The rows vector owns the memory and outlives the
  // call.
  std::vector<png_bytep> pointers;
  for (Bytes &row : rows) pointers.push_back(row.data());
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// libjpeg allocates the output buffer through jpeg_mem_dest. It is copied into Bytes after
// compression, then freed.
Bytes WriteJpeg(const JpegSpec &fixture) {
  jpeg_compress_struct encoder = {};
  jpeg_error_mgr errors = {};
  encoder.err = jpeg_std_error(&errors);
  jpeg_create_compress(&encoder);
  unsigned char *buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&encoder, &buffer, &size);
  encoder.image_width = static_cast<JDIMENSION>(fixture.width);
  encoder.image_height = static_cast<JDIMENSION>(fixture.height);
  encoder.input_components = fixture.components;
  // in_color_space must be set before jpeg_set_defaults, which reads it.
  encoder.in_color_space = fixture.components == 1   ? JCS_GRAYSCALE
                           : fixture.components == 3 ? JCS_RGB
                                                     : JCS_CMYK;
  jpeg_set_defaults(&encoder);
  if (fixture.components == 4) jpeg_set_colorspace(&encoder, JCS_CMYK);
  encoder.write_Adobe_marker = fixture.adobeInverted ? TRUE : FALSE;
  // CMYK files get no JFIF header unless a density is requested, since density is carried in that
  // header.
  encoder.write_JFIF_header = fixture.components == 4 ? FALSE : TRUE;
  if (fixture.densityUnit > 0) {
    encoder.write_JFIF_header = TRUE;
    encoder.density_unit = static_cast<UINT8>(fixture.densityUnit);
    encoder.X_density = static_cast<UINT16>(fixture.density);
    encoder.Y_density = static_cast<UINT16>(fixture.density);
  }
  // Quality 100 keeps the decoded samples close to the written pattern. TRUE forces
  // baseline-compatible tables.
  jpeg_set_quality(&encoder, 100, TRUE);
  if (fixture.progressive) jpeg_simple_progression(&encoder);
  jpeg_start_compress(&encoder, TRUE);
  Bytes row(static_cast<size_t>(fixture.width * fixture.components));
  for (int y = 0; y < fixture.height; ++y) {
    for (int x = 0; x < fixture.width; ++x) {
      for (int c = 0; c < fixture.components; ++c) {
        // A flat value of 0 cannot be requested: 0 selects the pattern instead.
        uint32_t value = fixture.flat > 0 ? fixture.flat : Pattern(x, y, c, 255);
        if (fixture.adobeInverted) value = 255 - value;
        row[static_cast<size_t>(x * fixture.components + c)] = static_cast<uint8_t>(value);
      }
    }
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&encoder, &pointer, 1);
  }
  jpeg_finish_compress(&encoder);
  jpeg_destroy_compress(&encoder);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

namespace {

// The libcups write callback. It appends to the Bytes vector and reports the whole length as
// written.
ssize_t AppendRaster(void *context, unsigned char *data, size_t length) {
  auto *out = static_cast<Bytes *>(context);
  out->insert(out->end(), data, data + length);
  return static_cast<ssize_t>(length);
}

// Starts from a zeroed header. PWG mode first fills in a 4x6 in sRGB 8-bit 300 dpi page, and the
// fixture's size, colour space, depth and resolution then override those fields.
cups_page_header2_t MakeHeader(const RasterSpec &fixture) {
  cups_page_header2_t header;
  std::memset(&header, 0, sizeof header);
  if (fixture.mode == 'p') {
    cupsRasterInitPWGHeader(&header, pwgMediaForPWG("na_index-4x6_4x6in"), "srgb_8", 300, 300, "one-sided",
                            "normal");
  }
  header.cupsWidth = fixture.width;
  header.cupsHeight = fixture.height;
  header.cupsColorSpace = static_cast<cups_cspace_t>(fixture.colorSpace);
  header.cupsColorOrder = CUPS_ORDER_CHUNKED;
  header.cupsBitsPerColor = fixture.bitsPerColor;
  header.cupsBitsPerPixel = fixture.bitsPerColor * fixture.channels;
  // Bits per line are rounded up to whole bytes: 7 one-bit pixels take 1 byte, and 7 eight-bit
  // pixels take 7 bytes.
  header.cupsBytesPerLine = (fixture.width * header.cupsBitsPerPixel + 7) / 8;
  header.HWResolution[0] = fixture.dpi;
  header.HWResolution[1] = fixture.dpi;
  return header;
}

}  // namespace

// 'p' writes PWG, 'u' uncompressed CUPS and any other letter compressed CUPS. Every page gets an
// identical header.
Bytes WriteRaster(const RasterSpec &fixture) {
  Bytes out;
  const cups_mode_t mode = fixture.mode == 'p'   ? CUPS_RASTER_WRITE_PWG
                           : fixture.mode == 'u' ? CUPS_RASTER_WRITE
                                                 : CUPS_RASTER_WRITE_COMPRESSED;
  cups_raster_t *raster = cupsRasterOpenIO(AppendRaster, &out, mode);
  for (int page = 0; page < fixture.pages; ++page) {
    cups_page_header2_t header = MakeHeader(fixture);
    if (!cupsRasterWriteHeader2(raster, &header)) throw std::runtime_error("cupsRasterWriteHeader2 failed");
    Bytes line(header.cupsBytesPerLine);
    for (unsigned y = 0; y < fixture.height; ++y) {
      for (size_t i = 0; i < line.size(); ++i) {
        // Runs and literals both: a flat first half, the pattern after.
        line[i] = i < line.size() / 2
                      ? static_cast<uint8_t>(40 + page)
                      : static_cast<uint8_t>(Pattern(static_cast<int>(i), static_cast<int>(y), page, 255));
      }
      cupsRasterWritePixels(raster, line.data(), header.cupsBytesPerLine);
    }
  }
  // Closing finishes the stream, so `out` is complete only after this call.
  cupsRasterClose(raster);
  return out;
}

// Skips the 4-byte sync word and returns exactly one cups_page_header2_t worth of bytes, the first
// page's header.
Bytes RasterHeader(const RasterSpec &fixture) {
  Bytes stream = WriteRaster(fixture);
  return Bytes(stream.begin() + 4, stream.begin() + 4 + sizeof(cups_page_header2_t));
}

// An empty vector gives an empty file. The caller owns the FILE and must close it.
std::FILE *OpenBytes(const Bytes &bytes) {
  std::FILE *file = std::tmpfile();
  if (file == nullptr) throw std::runtime_error("tmpfile failed");
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  return file;
}

// Images are returned in stream order. An image whose rows stopped early is still included with
// the rows read, and reading stops after it.
std::vector<ReadImage> ReadAll(const Bytes &bytes, std::string *error, ReaderLimits limits) {
  std::vector<ReadImage> images;
  std::FILE *file = OpenBytes(bytes);
  auto reader = OpenImageReader(file, "test.img", limits, error);
  if (reader) {
    ImageInfo info;
    while (NextImage(*reader, &info, error)) {
      ReadImage image{info, {}};
      // One row buffer sized by RowBytes is reused, and every successful row is copied into the
      // image.
      Bytes row(RowBytes(info));
      bool ok = true;
      for (int32_t y = 0; y < info.height && ok; ++y) {
        ok = ReadRow(*reader, row.data(), error);
        if (ok) image.rows.push_back(row);
      }
      images.push_back(std::move(image));
      if (!ok) break;
    }
  }
  std::fclose(file);
  return images;
}

}  // namespace inkband::readers::testing
