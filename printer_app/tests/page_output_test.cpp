// A job's stream as JobOutput writes it decodes page by page with the ink set
// of the driver; widths are checked at their exact edges; a page cut short
// still ends at a page boundary; a refusing device loses nothing else.
#include "page_output.h"

#include <gtest/gtest.h>

#include <vector>

#include "decoder/stream_decoder.h"

namespace inkband::app {
namespace {

struct Printed {
  std::vector<uint8_t> stream;
  JobOutput out;
};

StreamSink Collect(std::vector<uint8_t> *stream) {
  return [stream](const uint8_t *data, size_t length) {
    stream->insert(stream->end(), data, data + length);
    return true;
  };
}

// A row with a dark red band in the left half, white paper on the right.
std::vector<uint8_t> Row(int width, int color) {
  std::vector<uint8_t> row(static_cast<size_t>(width) * color, 255);
  for (int x = 0; x < width / 2; ++x) {
    row[static_cast<size_t>(x) * color] = color == 1 ? 40 : 160;
    for (int c = 1; c < color; ++c) row[static_cast<size_t>(x) * color + c] = 20;
  }
  return row;
}

bool PrintPage(JobOutput *out, int width, int color, int rows) {
  if (!StartPageOutput(out, width, color)) return false;
  const std::vector<uint8_t> row = Row(width, color);
  for (int y = 0; y < rows; ++y) {
    if (!WriteRowOutput(out, row.data())) return false;
  }
  return EndPageOutput(out);
}

TEST(PageOutput, EveryDriverPrintsPagesThatDecodeWithItsInkSet) {
  for (const DriverRow &row : DriverRows()) {
    for (int color : {INKBAND_COLOR_GRAY, INKBAND_COLOR_RGB}) {
      SCOPED_TRACE(std::string(row.name) + " colour " + std::to_string(color));
      std::vector<uint8_t> stream;
      JobOutput out;
      ASSERT_TRUE(
          StartJobOutput(&out, row, IPP_QUALITY_NORMAL, row.media[0].keyword, 300, 800, Collect(&stream)))
          << out.error;
      ASSERT_TRUE(PrintPage(&out, 800, color, 40)) << out.error;
      ASSERT_TRUE(PrintPage(&out, 640, color, 17)) << out.error;
      ASSERT_TRUE(EndJobOutput(&out)) << out.error;
      EXPECT_EQ(out.pages, 2);

      const tools::DecodeResult decoded = tools::DecodeStream(stream);
      ASSERT_TRUE(decoded.ok());
      ASSERT_EQ(decoded.pages.size(), 2u);
      for (const tools::DecodedPage &page : decoded.pages) {
        EXPECT_EQ(page.bandHeight, 8);
        // The decoder names a set from a full plane list; black alone sends K only.
        if (row.inkSet == INKBAND_INK_SET_K) {
          ASSERT_EQ(page.planes.size(), 1u);
          EXPECT_EQ(page.planes[0].letter, 'K');
        } else if (color == INKBAND_COLOR_RGB) {
          EXPECT_EQ(page.inkSet, row.inkSet);
        }
        EXPECT_GT(page.bandsSent, 0);
      }
    }
  }
}

TEST(PageOutput, LineWidthsAtTheirEdges) {
  const DriverRow &row = DriverRows()[0];
  struct Case {
    int lineWidth;
    bool accepted;
  };
  for (const Case &c :
       {Case{0, false}, Case{1, true}, Case{kMaxLineWidth, true}, Case{kMaxLineWidth + 1, false}}) {
    std::vector<uint8_t> stream;
    JobOutput out;
    EXPECT_EQ(StartJobOutput(&out, row, IPP_QUALITY_NORMAL, "", 600, c.lineWidth, Collect(&stream)),
              c.accepted)
        << c.lineWidth;
    EndJobOutput(&out);
  }
  std::vector<uint8_t> stream;
  JobOutput out;
  ASSERT_TRUE(StartJobOutput(&out, row, IPP_QUALITY_NORMAL, "", 600, 100, Collect(&stream)));
  EXPECT_FALSE(StartPageOutput(&out, 101, INKBAND_COLOR_RGB));  // one wider than the job's lines
  EXPECT_FALSE(StartPageOutput(&out, 0, INKBAND_COLOR_RGB));
  EXPECT_FALSE(StartPageOutput(&out, 100, INKBAND_COLOR_CMYK));
  out.error.clear();
  EXPECT_TRUE(PrintPage(&out, 100, INKBAND_COLOR_RGB, 3)) << out.error;  // exactly as wide
  EXPECT_TRUE(EndJobOutput(&out));
}

TEST(PageOutput, RefusedSettings) {
  const DriverRow &row = DriverRows()[0];
  JobOutput out;
  std::vector<uint8_t> stream;
  for (int dpi : {0, 299, 301, 360, 599, 601, 1200}) {
    EXPECT_FALSE(StartJobOutput(&out, row, IPP_QUALITY_NORMAL, "", dpi, 100, Collect(&stream))) << dpi;
    EndJobOutput(&out);
  }
  EXPECT_FALSE(WriteRowOutput(&out, Row(10, 1).data()));        // no page open
  EXPECT_FALSE(StartPageOutput(&out, 10, INKBAND_COLOR_GRAY));  // no job open
  EXPECT_TRUE(stream.empty());
}

TEST(PageOutput, APageCutShortEndsAtAPageBoundary) {
  std::vector<uint8_t> stream;
  JobOutput out;
  ASSERT_TRUE(StartJobOutput(&out, DriverRows()[0], IPP_QUALITY_HIGH, "", 600, 400, Collect(&stream)));
  ASSERT_TRUE(PrintPage(&out, 400, INKBAND_COLOR_RGB, 50));
  ASSERT_TRUE(StartPageOutput(&out, 400, INKBAND_COLOR_RGB));
  const std::vector<uint8_t> row = Row(400, INKBAND_COLOR_RGB);
  for (int y = 0; y < 21; ++y) ASSERT_TRUE(WriteRowOutput(&out, row.data()));  // mid-band, like a cancel
  ASSERT_TRUE(EndJobOutput(&out));  // ends the open page through OutputFlush
  const tools::DecodeResult decoded = tools::DecodeStream(stream);
  ASSERT_TRUE(decoded.ok());
  ASSERT_EQ(decoded.pages.size(), 2u);
  EXPECT_EQ(decoded.pages[1].bandsSent, 2);  // rows 0-15 and 16-20
  EXPECT_EQ(out.pages, 2);
}

TEST(PageOutput, ARefusingDeviceFailsTheJobAndTheContextStillCloses) {
  int pieces = 0;
  JobOutput out;
  const StreamSink refuseThird = [&pieces](const uint8_t *, size_t) { return ++pieces < 3; };
  ASSERT_TRUE(StartJobOutput(&out, DriverRows()[0], IPP_QUALITY_NORMAL, "", 600, 300, refuseThird));
  EXPECT_FALSE(PrintPage(&out, 300, INKBAND_COLOR_RGB, 64));
  EXPECT_EQ(out.error, "the printer's device refused the stream");
  EndJobOutput(&out);
  EXPECT_EQ(out.handle, nullptr);
  EXPECT_EQ(out.pipeline, nullptr);
}

}  // namespace
}  // namespace inkband::app
