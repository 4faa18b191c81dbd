// libtiff's PackBits codec on an in-memory TIFF: client procedures over a
// byte vector, one strip per page slice.
#include "tiff_packbits.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace inkband::bench {
namespace {

// libtiff hands back the TiffStrip given to TIFFClientOpen as the handle, so every callback shares
// one file, size and offset.
TiffStrip *StripOf(thandle_t handle) { return static_cast<TiffStrip *>(handle); }

tmsize_t ReadFile(thandle_t handle, void *buffer, tmsize_t size) {
  TiffStrip *strip = StripOf(handle);
  // When the offset is at or past fileSize, available is 0, so nothing is copied and libtiff sees
  // a read of 0 bytes.
  const uint64_t available = strip->fileOffset < strip->fileSize ? strip->fileSize - strip->fileOffset : 0;
  const uint64_t n = std::min<uint64_t>(available, static_cast<uint64_t>(size));
  std::memcpy(buffer, strip->file.data() + strip->fileOffset, n);
  strip->fileOffset += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t WriteFile(thandle_t handle, void *buffer, tmsize_t size) {
  TiffStrip *strip = StripOf(handle);
  const uint64_t end = strip->fileOffset + static_cast<uint64_t>(size);
  if (end > strip->file.size()) strip->file.resize(end);  // not on the measured path: sized up front
  std::memcpy(strip->file.data() + strip->fileOffset, buffer, static_cast<size_t>(size));
  strip->fileOffset = end;
  // fileSize is the furthest byte written, not the vector's length, so rewriting the header after
  // a seek back never shrinks it.
  strip->fileSize = std::max(strip->fileSize, end);
  return size;
}

toff_t SeekFile(thandle_t handle, toff_t offset, int whence) {
  TiffStrip *strip = StripOf(handle);
  switch (whence) {
    case SEEK_SET: strip->fileOffset = offset; break;
    case SEEK_CUR: strip->fileOffset += offset; break;
    // SEEK_END counts from fileSize, the bytes in use, because the vector is larger than the TIFF
    // it holds.
    case SEEK_END: strip->fileOffset = strip->fileSize + offset; break;
    default: return static_cast<toff_t>(-1);
  }
  return strip->fileOffset;
}

int CloseFile(thandle_t) { return 0; }
toff_t FileSize(thandle_t handle) { return StripOf(handle)->fileSize; }
int MapFile(thandle_t, void **, toff_t *) { return 0; }  // never mapped
void UnmapFile(thandle_t, void *, toff_t) {}

TIFF *Open(TiffStrip *strip, const char *mode) {
  // Writing and reading both start at byte 0; the m in the mode strings asks libtiff not to
  // memory-map the file.
  strip->fileOffset = 0;
  return TIFFClientOpen("slice.tif", mode, strip, ReadFile, WriteFile, SeekFile, CloseFile, FileSize, MapFile,
                        UnmapFile);
}

// Rounds a packed row up to whole bytes: 4960 pixels at 2 bits give (9920 + 7) / 8 = 1240 bytes.
size_t RowBytes(const TiffStrip &strip) { return (static_cast<size_t>(strip.width) * strip.bits + 7) / 8; }

}  // namespace

void SetUpTiffStrip(TiffStrip *strip, int width, int lines, int bits) {
  strip->width = width;
  strip->lines = lines;
  strip->bits = bits;
  // PackBits grows a row by at most one byte in 128, plus a header.
  const size_t codecBytes = static_cast<size_t>(lines) * (RowBytes(*strip) + RowBytes(*strip) / 64 + 8);
  // Example: 1024 lines of 4960 pixels at 1 bit give 620 + 620 / 64 + 8 = 620 + 9 + 8 = 637 bytes
  // a line, 652288 in all. Assigning zeros touches every page here, outside the timed encode.
  strip->codecBuffer.assign(codecBytes, 0);
  // The file gets 64 KiB beyond the strip's bytes so the TIFF header and directory fit as well.
  strip->file.assign(codecBytes + 65536, 0);
  strip->fileSize = 0;
  strip->fileOffset = 0;
}

bool BeginTiffStrip(TiffStrip *strip) {
  // Resetting fileSize makes each Begin overwrite the previous TIFF rather than append to it.
  strip->fileSize = 0;
  TIFF *tiff = Open(strip, "wm");
  if (tiff == nullptr) return false;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(strip->width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(strip->lines));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(strip->bits));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(1));
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(strip->lines));
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
  // The codec writes into our buffer, already faulted in, and flushes it to
  // the file once when the strip is done.
  if (TIFFWriteBufferSetup(tiff, strip->codecBuffer.data(),
                           static_cast<tmsize_t>(strip->codecBuffer.size())) == 0) {
    TIFFClose(tiff);
    return false;
  }
  strip->tiff = tiff;
  return true;
}

int64_t EncodeTiffStrip(TiffStrip *strip, const uint8_t *bytes) {
  // The whole slice is strip 0: row bytes times lines, matching the single strip that ROWSPERSTRIP
  // sets up in BeginTiffStrip.
  const tmsize_t size = static_cast<tmsize_t>(RowBytes(*strip) * static_cast<size_t>(strip->lines));
  // libtiff takes a non-const pointer; with the default fill order and no
  // predictor it does not write through it.
  const tmsize_t written =
      TIFFWriteEncodedStrip(static_cast<TIFF *>(strip->tiff), 0, const_cast<uint8_t *>(bytes), size);
  if (written != size) return -1;
  uint64_t *counts = nullptr;
  if (TIFFGetField(static_cast<TIFF *>(strip->tiff), TIFFTAG_STRIPBYTECOUNTS, &counts) == 0 ||
      counts == nullptr) {
    return -1;
  }
  // STRIPBYTECOUNTS holds each strip's compressed size; with one strip, entry 0 is the whole
  // encoded size.
  return static_cast<int64_t>(counts[0]);
}

void FinishTiffStrip(TiffStrip *strip) {
  // TIFFClose writes the directory; nulling the pointer makes a second call do nothing.
  if (strip->tiff != nullptr) TIFFClose(static_cast<TIFF *>(strip->tiff));
  strip->tiff = nullptr;
}

bool TiffStripReadsBack(TiffStrip *strip, const uint8_t *bytes) {
  // Call only after FinishTiffStrip: the directory the reader needs reaches the file at the close.
  TIFF *tiff = Open(strip, "rm");
  if (tiff == nullptr) return false;
  uint16_t compression = 0;
  // compression starts at 0, so a missing tag makes the result false.
  TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
  const size_t size = RowBytes(*strip) * static_cast<size_t>(strip->lines);
  std::vector<uint8_t> decoded(size);
  const tmsize_t read = TIFFReadEncodedStrip(tiff, 0, decoded.data(), static_cast<tmsize_t>(size));
  TIFFClose(tiff);
  return compression == COMPRESSION_PACKBITS && read == static_cast<tmsize_t>(size) &&
         std::memcmp(decoded.data(), bytes, size) == 0;
}

}  // namespace inkband::bench
