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

void AppendPng(png_structp png, png_bytep data, size_t length) {
  auto *out = static_cast<Bytes *>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

}  // namespace

Bytes WritePng(const PngSpec &spec) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, AppendPng, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(spec.width), static_cast<png_uint_32>(spec.height),
               spec.bitDepth, spec.colorType, spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (spec.colorType == PNG_COLOR_TYPE_PALETTE) {
    png_color palette[4] = {{0, 0, 0}, {255, 0, 0}, {0, 128, 255}, {255, 255, 255}};
    png_set_PLTE(png, info, palette, 4);
    png_byte alpha[2] = {255, 0};  // entry 1 transparent
    png_set_tRNS(png, info, alpha, 2, nullptr);
  }
  if (spec.pixelsPerMetre > 0) {
    png_set_pHYs(png, info, spec.pixelsPerMetre, spec.pixelsPerMetre, PNG_RESOLUTION_METER);
  }
  png_write_info(png, info);
  const int channels = png_get_channels(png, info);
  const int bytesPerSample = spec.bitDepth == 16 ? 2 : 1;
  const size_t rowBytes = png_get_rowbytes(png, info);
  std::vector<Bytes> rows(static_cast<size_t>(spec.height), Bytes(rowBytes));
  const uint32_t full = (1u << spec.bitDepth) - 1;
  for (int y = 0; y < spec.height; ++y) {
    Bytes &row = rows[static_cast<size_t>(y)];
    for (int x = 0; x < spec.width; ++x) {
      for (int c = 0; c < channels; ++c) {
        const uint32_t value =
            spec.colorType == PNG_COLOR_TYPE_PALETTE ? (x + y) % 4 : Pattern(x, y, c, full);
        if (spec.bitDepth < 8) {
          const int bit = x * spec.bitDepth;
          row[static_cast<size_t>(bit / 8)] |= static_cast<uint8_t>(value << (8 - spec.bitDepth - bit % 8));
        } else {
          const size_t at = static_cast<size_t>((x * channels + c) * bytesPerSample);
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
  std::vector<png_bytep> pointers;
  for (Bytes &row : rows) pointers.push_back(row.data());
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes WriteJpeg(const JpegSpec &spec) {
  jpeg_compress_struct encoder = {};
  jpeg_error_mgr errors = {};
  encoder.err = jpeg_std_error(&errors);
  jpeg_create_compress(&encoder);
  unsigned char *buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&encoder, &buffer, &size);
  encoder.image_width = static_cast<JDIMENSION>(spec.width);
  encoder.image_height = static_cast<JDIMENSION>(spec.height);
  encoder.input_components = spec.components;
  encoder.in_color_space = spec.components == 1 ? JCS_GRAYSCALE : spec.components == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&encoder);
  if (spec.components == 4) jpeg_set_colorspace(&encoder, JCS_CMYK);
  encoder.write_Adobe_marker = spec.adobeInverted ? TRUE : FALSE;
  encoder.write_JFIF_header = spec.components == 4 ? FALSE : TRUE;
  if (spec.densityUnit > 0) {
    encoder.write_JFIF_header = TRUE;
    encoder.density_unit = static_cast<UINT8>(spec.densityUnit);
    encoder.X_density = static_cast<UINT16>(spec.density);
    encoder.Y_density = static_cast<UINT16>(spec.density);
  }
  jpeg_set_quality(&encoder, 100, TRUE);
  if (spec.progressive) jpeg_simple_progression(&encoder);
  jpeg_start_compress(&encoder, TRUE);
  Bytes row(static_cast<size_t>(spec.width * spec.components));
  for (int y = 0; y < spec.height; ++y) {
    for (int x = 0; x < spec.width; ++x) {
      for (int c = 0; c < spec.components; ++c) {
        uint32_t value = spec.flat > 0 ? spec.flat : Pattern(x, y, c, 255);
        if (spec.adobeInverted) value = 255 - value;
        row[static_cast<size_t>(x * spec.components + c)] = static_cast<uint8_t>(value);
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

ssize_t AppendRaster(void *context, unsigned char *data, size_t length) {
  auto *out = static_cast<Bytes *>(context);
  out->insert(out->end(), data, data + length);
  return static_cast<ssize_t>(length);
}

cups_page_header2_t MakeHeader(const RasterSpec &spec) {
  cups_page_header2_t header;
  std::memset(&header, 0, sizeof header);
  if (spec.mode == 'p') {
    cupsRasterInitPWGHeader(&header, pwgMediaForPWG("na_index-4x6_4x6in"), "srgb_8", 300, 300, "one-sided",
                            "normal");
  }
  header.cupsWidth = spec.width;
  header.cupsHeight = spec.height;
  header.cupsColorSpace = static_cast<cups_cspace_t>(spec.colorSpace);
  header.cupsColorOrder = CUPS_ORDER_CHUNKED;
  header.cupsBitsPerColor = spec.bitsPerColor;
  header.cupsBitsPerPixel = spec.bitsPerColor * spec.channels;
  header.cupsBytesPerLine = (spec.width * header.cupsBitsPerPixel + 7) / 8;
  header.HWResolution[0] = spec.dpi;
  header.HWResolution[1] = spec.dpi;
  return header;
}

}  // namespace

Bytes WriteRaster(const RasterSpec &spec) {
  Bytes out;
  const cups_mode_t mode = spec.mode == 'p'   ? CUPS_RASTER_WRITE_PWG
                           : spec.mode == 'u' ? CUPS_RASTER_WRITE
                                              : CUPS_RASTER_WRITE_COMPRESSED;
  cups_raster_t *raster = cupsRasterOpenIO(AppendRaster, &out, mode);
  for (int page = 0; page < spec.pages; ++page) {
    cups_page_header2_t header = MakeHeader(spec);
    if (!cupsRasterWriteHeader2(raster, &header)) throw std::runtime_error("cupsRasterWriteHeader2 failed");
    Bytes line(header.cupsBytesPerLine);
    for (unsigned y = 0; y < spec.height; ++y) {
      for (size_t i = 0; i < line.size(); ++i) {
        // Runs and literals both: a flat first half, the pattern after.
        line[i] = i < line.size() / 2
                      ? static_cast<uint8_t>(40 + page)
                      : static_cast<uint8_t>(Pattern(static_cast<int>(i), static_cast<int>(y), page, 255));
      }
      cupsRasterWritePixels(raster, line.data(), header.cupsBytesPerLine);
    }
  }
  cupsRasterClose(raster);
  return out;
}

Bytes RasterHeader(const RasterSpec &spec) {
  Bytes stream = WriteRaster(spec);
  return Bytes(stream.begin() + 4, stream.begin() + 4 + sizeof(cups_page_header2_t));
}

std::FILE *OpenBytes(const Bytes &bytes) {
  std::FILE *file = std::tmpfile();
  if (file == nullptr) throw std::runtime_error("tmpfile failed");
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  return file;
}

std::vector<ReadImage> ReadAll(const Bytes &bytes, std::string *error, ReaderLimits limits) {
  std::vector<ReadImage> images;
  std::FILE *file = OpenBytes(bytes);
  auto reader = OpenImageReader(file, "test.img", limits, error);
  if (reader) {
    ImageInfo info;
    while (NextImage(*reader, &info, error)) {
      ReadImage image{info, {}};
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
