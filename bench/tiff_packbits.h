// The peer encoder: libtiff's PackBits codec, driven through a TIFF that
// lives in memory, on the same lines as the row encoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace inkband::bench {

// An in-memory TIFF file and the codec's output buffer, both allocated and
// touched once, so that encoding a strip neither allocates nor faults pages.
struct TiffStrip {
  int width = 0;                     // pixels a row
  int lines = 0;                     // rows of the one strip
  int bits = 0;                      // bits a pixel
  std::vector<uint8_t> file;         // the TIFF as written
  uint64_t fileSize = 0;             // bytes of `file` in use
  uint64_t fileOffset = 0;           // write position
  std::vector<uint8_t> codecBuffer;  // the codec's raw output buffer
  void *tiff = nullptr;              // the open TIFF between Begin and Finish
};

// Sizes the buffers for a strip of `lines` rows of `width` pixels at `bits`.
void SetUpTiffStrip(TiffStrip *strip, int width, int lines, int bits);

// Opens a fresh TIFF in the strip's file with PackBits compression and one
// strip of all the lines. False when libtiff refuses.
bool BeginTiffStrip(TiffStrip *strip);

// Encodes the strip: `bytes` holds lines * row bytes. libtiff's codec packs
// it row by row into the codec buffer, which goes to the file once at the
// end. Returns the encoded bytes, or -1.
int64_t EncodeTiffStrip(TiffStrip *strip, const uint8_t *bytes);

// Writes the directory and closes the TIFF.
void FinishTiffStrip(TiffStrip *strip);

// Reads the strip back through libtiff's decoder and compares it with
// `bytes`: proof that the codec did the whole work.
bool TiffStripReadsBack(TiffStrip *strip, const uint8_t *bytes);

}  // namespace inkband::bench
