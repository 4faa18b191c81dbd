// Stream decoder: valid streams decode to the right pages, bands and rows;
// every malformed stream is refused at the right offset with what was expected.
#include "decoder/stream_decoder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace inkband::tools {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes &part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes Repeat(const Bytes &part, int times) {
  Bytes all;
  for (int i = 0; i < times; ++i) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Builds a command frame: ESC, '(', the letter, the parameter count as two bytes with the low byte
// first, then the parameters; Planes("CMYK") gives a length of 04 00. Only the low 16 bits of the
// count are written, so a longer parameter list would be framed with a wrong length.
Bytes Framed(uint8_t letter, const Bytes &parameters) {
  const size_t n = parameters.size();
  return Cat({{0x1B, '(', letter, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)}, parameters});
}

Bytes SetUpPair(uint8_t height) {
  return {0x1B, '(', 'I', 0x01, 0x00, 0x01, 0x1B, '(', 'J', 0x01, 0x00, height};
}
// The length field equals the number of letters, so Planes("") gives the zero-length list that the
// decoder refuses at the length field.
Bytes Planes(const std::string &letters) { return Framed('L', Bytes(letters.begin(), letters.end())); }
// Unlike the frame length, the skip count goes high byte first. The int is cut to 16 bits, so
// Skip(0x8000) sends 80 00, which the decoder must reject as 32768.
Bytes Skip(int count) { return Framed('e', {static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)}); }
// Block({}) is a band data block of length 0, which the decoder counts in
// DecodedPlane::emptyBlocks.
Bytes Block(const Bytes &rows) { return Framed('F', rows); }
// Each 0x80 is a row terminator with nothing before it, so each one is a row that decodes to no
// bytes; BlankRows(n) supplies exactly n rows.
Bytes BlankRows(int count) { return Bytes(static_cast<size_t>(count), 0x80); }
const Bytes kFormFeed = {0x0C};

// A whole page as the encoder sends it: ink set 3, 8 rows per band; lines 0
// to 7 hold FF FF FF FF on plane C, line 30 holds 00 00 0F on plane K.
const Bytes kWholePage = {
    0x1B, 0x28, 0x49, 0x01, 0x00, 0x01, 0x1B, 0x28, 0x4A, 0x01, 0x00, 0x08,  // set-up pair
    0x1B, 0x28, 0x4C, 0x04, 0x00, 0x43, 0x4D, 0x59, 0x4B,                    // C M Y K
    0x1B, 0x28, 0x46, 0x18, 0x00,                                            // band 0, plane C
    0xFD, 0xFF, 0x80, 0xFD, 0xFF, 0x80, 0xFD, 0xFF, 0x80, 0xFD, 0xFF, 0x80,  //
    0xFD, 0xFF, 0x80, 0xFD, 0xFF, 0x80, 0xFD, 0xFF, 0x80, 0xFD, 0xFF, 0x80,  //
    0x1B, 0x28, 0x46, 0x00, 0x00,                                            // planes M, Y, K empty
    0x1B, 0x28, 0x46, 0x00, 0x00,                                            //
    0x1B, 0x28, 0x46, 0x00, 0x00,                                            //
    0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x02,                                // skip bands 1 and 2
    0x1B, 0x28, 0x4C, 0x01, 0x00, 0x4B,                                      // K alone
    0x1B, 0x28, 0x46, 0x0C, 0x00,                                            // band 3, plane K
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xFF, 0x00, 0x00, 0x0F, 0x80, 0x80,  //
};

// Ink set 5, one row per band: K and k in band 2, every plane in band 3.
const Bytes kSingleRowPage = Cat({
    SetUpPair(1), Skip(2), Planes("Kk"), Block({0xFE, 0x07, 0x80}),  // K: 07 07 07
    Block({0x00, 0x05, 0x80}),                                       // k: 05
    Planes("CMYKk"), Block({0x01, 0x11, 0x22, 0x80}),                // C: 11 22
    Block({}), Block({}), Block({}), Block({0x80}),                  // k: a bare terminator, no bytes
});

// The page end of the alternate mode: a second set-up pair, the last band
// group (under the plane list already announced), a form feed.
const Bytes kAlternatePage = Cat({
    SetUpPair(8),
    Planes("CMY"),
    Block(Cat({{0x00, 0x01}, BlankRows(8)})),  // C, line 0: 01
    Block({}),
    Block({}),
    SetUpPair(8),
    Block({}),
    Block(Cat({BlankRows(7), {0x00, 0x02, 0x80}})),  // M, line 15: 02
    Block({}),
    kFormFeed,
});

// What an alternate-mode page end without a page set-up sends.
const Bytes kBareFormFeedPage = Cat({SetUpPair(0), kFormFeed});

// Page offsets in the tests are sums of these parts' sizes; the bare form-feed page comes last, so
// its end is the stream's size.
const Bytes kFourPages = Cat({kWholePage, kSingleRowPage, kAlternatePage, kBareFormFeedPage});

// Gives the plane order of a page as text, with bit-7 letters kept as their raw byte so they
// compare with "\xC3" and the like.
std::string Letters(const DecodedPage &page) {
  std::string letters;
  for (const DecodedPlane &plane : page.planes) letters += static_cast<char>(plane.letter);
  return letters;
}

// Copies the row into a vector so that EXPECT_EQ can print and compare it. A missing plane yields
// a marker instead of an empty vector, because empty is what FindRow gives for any unsent line and
// would let a missing plane pass.
Bytes Row(const DecodedPage &page, char letter, int64_t line) {
  const DecodedPlane *plane = FindPlane(page, static_cast<uint8_t>(letter));
  if (plane == nullptr) return {0xDE, 0xAD};  // never a decoded row here
  const auto row = FindRow(*plane, line);
  return Bytes(row.begin(), row.end());
}

TEST(StreamDecoder, WholePageRebuildsRowsAndBandAccounting) {
  const DecodeResult result = DecodeStream(kWholePage);
  // The fault's offset and message are streamed so that a failure shows where decoding stopped.
  ASSERT_TRUE(result.ok()) << result.fault.offset << ": " << result.fault.message;
  ASSERT_EQ(result.pages.size(), 1u);
  const DecodedPage &page = result.pages[0];
  EXPECT_EQ(page.offset, 0u);
  // The page has no form feed, so it ends where its last band data block ends, which is the
  // stream's end.
  EXPECT_EQ(page.end, kWholePage.size());
  EXPECT_EQ(page.bandHeight, 8);
  EXPECT_EQ(page.inkSet, 3);
  // Two groups, band 0 under the full list and band 3 under K alone; the single skip of count 2
  // accounts for bands 1 and 2.
  EXPECT_EQ(page.bandsSent, 2);
  EXPECT_EQ(page.bandsSkipped, 2);
  EXPECT_EQ(page.setUpPairs, 1);
  EXPECT_FALSE(page.formFeed);
  EXPECT_EQ(Letters(page), "CMYK");

  for (int line = 0; line < 8; ++line) EXPECT_EQ(Row(page, 'C', line), Bytes({0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Row(page, 'C', 8), Bytes());
  EXPECT_EQ(Row(page, 'K', 30), Bytes({0x00, 0x00, 0x0F}));
  EXPECT_EQ(Row(page, 'K', 29), Bytes());
  EXPECT_EQ(PaddedRow(*FindPlane(page, 'K'), 30, 5), Bytes({0x00, 0x00, 0x0F, 0x00, 0x00}));
  // A 4-byte row asked for at width 2 is returned at full length, so a comparison with a 2-byte
  // expected line would fail.
  EXPECT_EQ(PaddedRow(*FindPlane(page, 'C'), 0, 2), Bytes({0xFF, 0xFF, 0xFF, 0xFF}));  // never cut

  const DecodedPlane &c = *FindPlane(page, 'C');
  EXPECT_EQ(c.blocks, 1);
  EXPECT_EQ(c.emptyBlocks, 0);
  // streamBytes is the block's length field (24), excluding the 5-byte header; decodedBytes is 8
  // rows of 4 bytes each, 32.
  EXPECT_EQ(c.streamBytes, 24);
  EXPECT_EQ(c.decodedBytes, 32);
  EXPECT_EQ(c.widestRow, 4u);
  const DecodedPlane &k = *FindPlane(page, 'K');
  EXPECT_EQ(k.blocks, 2);
  EXPECT_EQ(k.emptyBlocks, 1);
  EXPECT_EQ(k.streamBytes, 12);
  EXPECT_EQ(k.decodedBytes, 3);
}

TEST(StreamDecoder, ListsEveryCommandWithItsParameters) {
  const DecodeResult result = DecodeStream(kWholePage);
  ASSERT_TRUE(result.ok());
  std::string letters;
  for (const Command &command : result.commands) letters += static_cast<char>(command.letter);
  // A form feed would add a 0 byte to this string. kWholePage has none, so the letters line up one
  // per command.
  EXPECT_EQ(letters, "IJLFFFFeLF");

  const std::vector<Command> &commands = result.commands;
  EXPECT_EQ(commands[1].bandHeight, 8);
  // The plane list follows the 12-byte set-up pair directly.
  EXPECT_EQ(commands[2].offset, 12u);
  EXPECT_EQ(commands[2].planeLetters, "CMYK");
  // A four-letter list for ink set 3 is the full list, kPlaneSetAll; the later list "K" at index 8
  // is kPlaneSetK.
  EXPECT_EQ(commands[2].planeSet, 4);
  // 5 header bytes plus the 24 parameter bytes of the length field.
  EXPECT_EQ(commands[3].size, 29u);
  EXPECT_EQ(commands[3].rows, 8);
  EXPECT_EQ(commands[3].length, 24u);
  EXPECT_EQ(commands[3].decodedBytes, 32u);
  // The fourth block of band 0 belongs to the fourth plane of "CMYK"; being empty, it has 0 rows.
  EXPECT_EQ(commands[6].planeLetter, 'K');
  EXPECT_EQ(commands[6].planeIndex, 3);
  EXPECT_EQ(commands[6].rows, 0);
  EXPECT_EQ(commands[7].skipCount, 2);
  // A skip's band is taken before its own count is added: only band 0's group came before it.
  EXPECT_EQ(commands[7].band, 1);
  EXPECT_EQ(commands[8].planeSet, 1);
  EXPECT_EQ(commands[9].band, 3);  // skips (2) plus groups (1) before it
  // Indexes restart with each plane list: under "K" alone, K is at index 0.
  EXPECT_EQ(commands[9].planeIndex, 0);
  // The last command ends at the stream's end, which matches page.end in the test above.
  EXPECT_EQ(commands[9].offset + commands[9].size, kWholePage.size());
}

TEST(StreamDecoder, SplitsPagesAtSetUpPairsAndFormFeeds) {
  const DecodeResult result = DecodeStream(kFourPages);
  ASSERT_TRUE(result.ok()) << result.fault.offset << ": " << result.fault.message;
  ASSERT_EQ(result.pages.size(), 4u);

  const DecodedPage &singleRow = result.pages[1];
  // The second page starts at its own set-up pair, right where the first page ended.
  EXPECT_EQ(singleRow.offset, kWholePage.size());
  EXPECT_EQ(singleRow.bandHeight, 1);
  EXPECT_EQ(singleRow.inkSet, 5);
  EXPECT_EQ(singleRow.bandsSkipped, 2);
  // Band 0 and 1 are skipped, and bands 2 and 3 each carry one group.
  EXPECT_EQ(singleRow.bandsSent, 2);
  EXPECT_EQ(Letters(singleRow), "CMYKk");  // the full list's order, though K and k came first
  EXPECT_EQ(Row(singleRow, 'K', 2), Bytes({0x07, 0x07, 0x07}));
  EXPECT_EQ(Row(singleRow, 'k', 2), Bytes({0x05}));
  EXPECT_EQ(Row(singleRow, 'C', 3), Bytes({0x11, 0x22}));
  EXPECT_EQ(Row(singleRow, 'k', 3), Bytes());
  EXPECT_EQ(FindPlane(singleRow, 'k')->blocks, 2);
  // A block that holds only a terminator has length 1, so it is not counted as empty; only blocks
  // of length 0 are.
  EXPECT_EQ(FindPlane(singleRow, 'k')->emptyBlocks, 0);

  const DecodedPage &alternate = result.pages[2];
  // The second SetUpPair(8) repeats the height and is followed by the form feed before any other
  // pair, so it continues the page instead of starting one.
  EXPECT_EQ(alternate.setUpPairs, 2);
  EXPECT_TRUE(alternate.formFeed);
  EXPECT_EQ(alternate.bandsSent, 2);  // band positions run on across the second pair
  EXPECT_EQ(Row(alternate, 'C', 0), Bytes({0x01}));
  EXPECT_EQ(Row(alternate, 'M', 15), Bytes({0x02}));
  // The page's end includes its form feed.
  EXPECT_EQ(alternate.end, kWholePage.size() + kSingleRowPage.size() + kAlternatePage.size());

  const DecodedPage &bare = result.pages[3];
  // SetUpPair(0) opens a page of height 0, on which no band command may follow.
  EXPECT_EQ(bare.bandHeight, 0);
  EXPECT_TRUE(bare.formFeed);
  EXPECT_EQ(bare.bandsSent + bare.bandsSkipped, 0);
  EXPECT_TRUE(bare.planes.empty());
  EXPECT_EQ(bare.end, kFourPages.size());

  // Each command's byte range must lie inside the page its page index names.
  for (const Command &command : result.commands) {
    EXPECT_GE(command.offset, result.pages[command.page].offset);
    EXPECT_LE(command.offset + command.size, result.pages[command.page].end);
  }
}

TEST(StreamDecoder, EightPlaneListNamesItsPlanesWithBit7) {
  const Bytes stream = Cat({SetUpPair(16), Planes("k"), Block(Cat({{0x00, 0x09}, BlankRows(16)})),
                            Planes("CMYk\xC3\xCD\xD9\xEB"), Repeat(Block({}), 7),
                            Block(Cat({BlankRows(15), {0x00, 0x03, 0x80}}))});
  const DecodeResult result = DecodeStream(stream);
  ASSERT_TRUE(result.ok()) << result.fault.message;
  const DecodedPage &page = result.pages[0];
  // An eight-letter list gives ink set 7, the top of the range that DecodedPage::inkSet documents.
  EXPECT_EQ(page.inkSet, 7);
  // The last four letters have bit 7 set. The page keeps them as sent, in the list's order, even
  // though k was announced first.
  EXPECT_EQ(Letters(page), "CMYk\xC3\xCD\xD9\xEB");
  EXPECT_EQ(Row(page, 'k', 0), Bytes({0x09}));
  EXPECT_EQ(Row(page, '\xEB', 31), Bytes({0x03}));
  // This expects a bit-7 letter to print in hex form rather than as a raw byte.
  EXPECT_EQ(PlaneLetterText(0xEB), "0xEB");
}

TEST(StreamDecoder, MidPageSetUpPairContinuesOnlyBeforeAFormFeedAtTheSameHeight) {
  const Bytes group = Cat({Planes("K"), Block(BlankRows(7)), Block({})});
  struct Case {
    const char *name;
    Bytes stream;
    size_t pages;
  };
  // "set-up pair next" gives 2 pages: the second pair is followed by a pair, so it starts a page;
  // the third repeats height 8 before the form feed, so it continues that page. A pair at another
  // height, a stream end without a form feed, or a pair right after a form feed each start a new
  // page.
  const Case cases[] = {
      {"form feed next",
       Cat({SetUpPair(8), Planes("K"), Block(Cat({{0x00, 0x01}, BlankRows(8)})), SetUpPair(8), kFormFeed}),
       1},
      {"set-up pair next", Cat({SetUpPair(8), SetUpPair(8), SetUpPair(8), kFormFeed}), 2},
      {"stream ends", Cat({SetUpPair(8), SetUpPair(8)}), 2},
      {"other height", Cat({SetUpPair(8), SetUpPair(0), kFormFeed}), 2},
      {"set-up pair after form feed", Cat({SetUpPair(8), kFormFeed, SetUpPair(8), kFormFeed}), 2},
  };
  for (const Case &c : cases) {
    const DecodeResult result = DecodeStream(c.stream);
    // The case name is printed so that the failing stream can be identified in the loop.
    ASSERT_TRUE(result.ok()) << c.name << ": " << result.fault.message;
    EXPECT_EQ(result.pages.size(), c.pages) << c.name;
  }
}

TEST(StreamDecoder, StatisticsWithoutRows) {
  // Without rows, the counters and the command list must match a normal decode; only
  // DecodedPlane::rows is left empty.
  const DecodeResult result = DecodeStream(kFourPages, {.keepRows = false});
  ASSERT_TRUE(result.ok());
  const DecodedPlane &c = *FindPlane(result.pages[0], 'C');
  EXPECT_TRUE(c.rows.empty());
  EXPECT_EQ(c.decodedBytes, 32);
  EXPECT_EQ(result.commands.size(), DecodeStream(kFourPages).commands.size());
}

TEST(StreamDecoder, EmptyStreamHasNoPages) {
  // An empty stream is valid and yields no pages and no commands.
  const DecodeResult result = DecodeStream({});
  EXPECT_TRUE(result.ok());
  EXPECT_TRUE(result.pages.empty());
  EXPECT_TRUE(result.commands.empty());
}

// One refused stream: the fault kind, the byte offset it must be reported at, and a part of the
// message that must appear in it.
struct Malformed {
  const char *name;
  Bytes stream;
  DecodeFault fault;
  size_t offset;
  const char *expected;  // part of the message
};

// gtest finds this overload and prints a failing case by its name instead of dumping the struct's
// bytes.
void PrintTo(const Malformed &c, std::ostream *out) { *out << c.name; }

// A page of 8 rows per band with the plane list K: the next command is at 18.
const Bytes kKPage = Cat({SetUpPair(8), Planes("K")});

// Offsets point at the offending byte. Framing and order faults point at a command's first byte
// (18 after kKPage), unknown letters at the letter (20), bad lengths at the length field (12 + 3 =
// 15), and bad parameters at the first parameter (17). Row faults point inside the rows, which
// begin at 23. In the over-long row, each 0x81 0x00 group adds 128 bytes, so 512 groups reach
// exactly 65536 and the 513th, at 23 + 1024, brings the row to 65664.
const Malformed kMalformed[] = {
    // Framing.
    {"stray byte", {0x00}, DecodeFault::kBadFraming, 0, "expected a command (ESC 0x1B) or a form feed"},
    {"ESC without (",
     {0x1B, ')', 'I', 1, 0, 1},
     DecodeFault::kBadFraming,
     1,
     "expected '(' after ESC, found 0x29"},
    {"corrupted letter", Cat({kKPage, Framed('G', BlankRows(8))}), DecodeFault::kUnknownCommand, 20,
     "expected a command letter I, J, L, e or F, found 0x47 'G'"},
    {"lower-case letter", Cat({kKPage, Framed('f', BlankRows(8))}), DecodeFault::kUnknownCommand, 20,
     "found 0x66 'f'"},
    {"cut in ESC (", Cat({kKPage, {0x1B}}), DecodeFault::kTruncated, 18, "expected '(' after ESC"},
    {"cut in length", Cat({kKPage, {0x1B, '(', 'F', 0x08}}), DecodeFault::kTruncated, 18,
     "expected the 2-byte parameter length of the band data block F"},
    {"cut in block", Cat({kKPage, {0x1B, '(', 'F', 0x0A, 0x00, 0x80, 0x80}}), DecodeFault::kTruncated, 18,
     "expected 10 parameter bytes of the band data block F, the stream ends after 2"},
    // Set-up pair.
    {"I of length 2", Cat({Framed('I', {1, 1}), Framed('J', {8})}), DecodeFault::kBadLength, 3,
     "expected parameter length 1 for the set-up command I, found 2"},
    {"I parameter 2", Cat({Framed('I', {2}), Framed('J', {8})}), DecodeFault::kBadParameter, 5,
     "expected the parameter 0x01 of the set-up command I, found 0x02"},
    {"J of length 0", Cat({Framed('I', {1}), Framed('J', {})}), DecodeFault::kBadLength, 9,
     "expected parameter length 1 for the band-height command J, found 0"},
    {"band height 4", SetUpPair(4), DecodeFault::kBadParameter, 11, "expected a band height of 1, 8 or 16"},
    {"I without J", Cat({Framed('I', {1}), Planes("K")}), DecodeFault::kOutOfOrder, 6,
     "expected the band-height command J after the set-up command I, found the plane-list command L"},
    {"I at the stream end", Framed('I', {1}), DecodeFault::kOutOfOrder, 6, "the stream ends"},
    {"J alone", Framed('J', {8}), DecodeFault::kOutOfOrder, 0, "expected the set-up command I before"},
    // Commands before a page, or on a page without bands.
    {"block first", Block(BlankRows(8)), DecodeFault::kOutOfOrder, 0,
     "expected a set-up pair (set-up command I, band-height command J) before the band data block F"},
    {"plane list first", Planes("K"), DecodeFault::kOutOfOrder, 0, "before the plane-list command L"},
    {"skip first", Skip(1), DecodeFault::kOutOfOrder, 0, "before the band-skip command e"},
    {"form feed first", kFormFeed, DecodeFault::kOutOfOrder, 0,
     "expected a set-up pair before the form feed"},
    {"two form feeds", Cat({SetUpPair(8), kFormFeed, kFormFeed}), DecodeFault::kOutOfOrder, 13,
     "expected a set-up pair before the form feed"},
    {"block before plane list", Cat({SetUpPair(8), Block(BlankRows(8))}), DecodeFault::kOutOfOrder, 12,
     "expected a plane-list command before the first band data block of the page"},
    {"plane list of the last page", Cat({kKPage, Block(BlankRows(8)), SetUpPair(8), Block(BlankRows(8))}),
     DecodeFault::kOutOfOrder, 43, "expected a plane-list command before the first band data block"},
    {"bands at height 0", Cat({SetUpPair(0), Skip(1)}), DecodeFault::kOutOfOrder, 12,
     "expected no band data on a page of band height 0, found the band-skip command e"},
    // Band skips.
    {"skip count 0", Cat({SetUpPair(8), Skip(0)}), DecodeFault::kBadParameter, 17,
     "expected a band count of 1 to 32767 (high byte first), found 0"},
    {"skip count 0x8000", Cat({SetUpPair(8), Skip(0x8000)}), DecodeFault::kBadParameter, 17, "found 32768"},
    {"skip of length 1", Cat({SetUpPair(8), Framed('e', {5})}), DecodeFault::kBadLength, 15,
     "expected parameter length 2 for the band-skip command e, found 1"},
    // Plane lists.
    {"list C M K", Cat({SetUpPair(8), Planes("CMK")}), DecodeFault::kBadParameter, 17,
     "expected a plane list of 3 letters (C M Y), found C M K"},
    {"list k K", Cat({SetUpPair(8), Planes("kK")}), DecodeFault::kBadParameter, 17,
     "expected a plane list of 2 letters (K k), found k K"},
    {"list of 7", Cat({SetUpPair(8), Planes("CMYcmkK")}), DecodeFault::kBadLength, 15,
     "expected a plane list of 1, 2, 3, 4, 5, 6 or 8 letters, found 7"},
    {"empty list", Cat({SetUpPair(8), Planes("")}), DecodeFault::kBadLength, 15, "found 0"},
    {"eight planes without bit 7", Cat({SetUpPair(8), Planes("CMYkCMYk")}), DecodeFault::kBadParameter, 17,
     "(C M Y k 0xC3 0xCD 0xD9 0xEB)"},
    // Band groups.
    {"list without its block", Cat({kKPage, Skip(1)}), DecodeFault::kOutOfOrder, 18,
     "expected the band data block of plane K (1 of 1 in the plane list K), found the band-skip command e"},
    {"group cut by a skip", Cat({SetUpPair(8), Planes("CMY"), Block(BlankRows(8)), Skip(1)}),
     DecodeFault::kOutOfOrder, 33,
     "expected the band data block of plane M (2 of 3 in the plane list C M Y), found the band-skip"},
    {"group cut by a set-up pair", Cat({SetUpPair(8), Planes("CMY"), Block({}), SetUpPair(8)}),
     DecodeFault::kOutOfOrder, 25, "found the set-up command I"},
    {"group cut by a form feed", Cat({SetUpPair(8), Planes("CMY"), Block({}), Block({}), kFormFeed}),
     DecodeFault::kOutOfOrder, 30, "plane Y (3 of 3"},
    {"group cut by the stream end", Cat({SetUpPair(8), Planes("CMY"), Block(BlankRows(8))}),
     DecodeFault::kOutOfOrder, 33,
     "expected the band data block of plane M (2 of 3 in the plane list C M Y), the stream ends"},
    // Rows.
    {"7 rows at height 8", Cat({kKPage, Block(BlankRows(7))}), DecodeFault::kRowCount, 30,
     "expected 8 rows in the band data block (band height 8), the block ends after 7"},
    {"9 rows at height 8", Cat({kKPage, Block(BlankRows(9))}), DecodeFault::kRowCount, 31,
     "expected the band data block to end after its 8 rows (band height 8), found 1 more bytes"},
    {"2 rows at height 1", Cat({SetUpPair(1), Planes("K"), Block(BlankRows(2))}), DecodeFault::kRowCount, 24,
     "to end after its 1 rows"},
    {"literal past the block end", Cat({kKPage, Block({0x02, 0x41, 0x42})}), DecodeFault::kBadRow, 23,
     "expected 3 bytes of a literal group in row 0 of the band data block, the block ends after 2"},
    {"repeat without its byte", Cat({kKPage, Block(Cat({BlankRows(7), {0xFE}}))}), DecodeFault::kBadRow, 30,
     "expected the data byte of a repeat group in row 7 of the band data block, the block ends"},
    {"row without terminator", Cat({kKPage, Block(Cat({BlankRows(7), {0x00, 0x41}}))}), DecodeFault::kBadRow,
     32, "expected the row terminator 0x80 in row 7 of the band data block, the block ends"},
    {"terminator as literal data", Cat({kKPage, Block(Cat({{0x00, 0x80}, BlankRows(7)}))}),
     DecodeFault::kRowCount, 32, "the block ends after 7"},
    {"row over 65536 bytes", Cat({kKPage, Block(Cat({Repeat({0x81, 0x00}, 513), BlankRows(8)}))}),
     DecodeFault::kBadRow, 23 + 1024,
     "expected at most 65536 decoded bytes in row 0 of the band data block, this group brings it to 65664"},
};

// Each table row becomes its own test, named by the generator passed to INSTANTIATE_TEST_SUITE_P.
class MalformedStream : public testing::TestWithParam<Malformed> {};

TEST_P(MalformedStream, IsRefusedAtTheFaultWithWhatWasExpected) {
  const Malformed &c = GetParam();
  const DecodeResult result = DecodeStream(c.stream);
  EXPECT_EQ(result.fault.kind, c.fault) << FaultName(result.fault.kind) << ": " << result.fault.message;
  EXPECT_EQ(result.fault.offset, c.offset) << result.fault.message;
  EXPECT_NE(result.fault.message.find(c.expected), std::string::npos) << result.fault.message;
  // Only commands that end before the fault may be listed, so a refused command never appears in
  // DecodeResult::commands.
  for (const Command &command : result.commands)
    EXPECT_LE(command.offset + command.size, result.fault.offset);
}

// gtest test names may hold only letters, digits and underscores, so each other character of the
// case name becomes '_'.
INSTANTIATE_TEST_SUITE_P(Table, MalformedStream, testing::ValuesIn(kMalformed),
                         [](const testing::TestParamInfo<Malformed> &param) {
                           std::string name;
                           for (const char *p = param.param.name; *p != '\0'; ++p) {
                             // The cast to unsigned char keeps std::isalnum defined for bytes
                             // above 0x7F.
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

// Cutting the stream inside any command refuses that command; cutting it
// between commands is either a valid stream or a fault at the cut.
TEST(StreamDecoder, EveryCutIsRefusedAtTheCommandItCuts) {
  const DecodeResult whole = DecodeStream(kFourPages);
  ASSERT_TRUE(whole.ok());
  // The valid four-page stream supplies every command's boundaries for the cuts below.
  for (const Command &command : whole.commands) {
    // A cut strictly inside a command leaves it incomplete, and the fault must name that command's
    // start, not the cut.
    for (size_t cut = command.offset + 1; cut < command.offset + command.size; ++cut) {
      // first(cut) keeps the bytes before the cut, so the decoder sees a shorter stream and never
      // the rest.
      const DecodeResult result = DecodeStream(std::span(kFourPages).first(cut));
      EXPECT_EQ(result.fault.kind, DecodeFault::kTruncated) << "cut at " << cut;
      EXPECT_EQ(result.fault.offset, command.offset) << "cut at " << cut;
    }
    const size_t cut = command.offset;
    const DecodeResult result = DecodeStream(std::span(kFourPages).first(cut));
    if (!result.ok()) {
      EXPECT_EQ(result.fault.kind, DecodeFault::kOutOfOrder) << "cut at " << cut;
      EXPECT_LE(result.fault.offset, cut) << result.fault.message;
    }
  }
}

// Any single changed byte: the decoder stays inside the stream and either
// accepts it or says where and what it expected. The values are the bytes
// that mean something to the decoder and their neighbours; the fuzzers try
// the rest.
TEST(StreamDecoder, EveryChangedByteIsDecodedOrRefusedWithAMessage) {
  const Bytes values = {0x00, 0x01, 0x02, 0x07, 0x08, 0x09, 0x0C, 0x10, 0x11, 0x1B, 0x28, 0x46,
                        0x49, 0x4A, 0x4B, 0x4C, 0x65, 0x6B, 0x7F, 0x80, 0x81, 0xC3, 0xFE, 0xFF};
  Bytes stream = kFourPages;
  for (size_t position = 0; position < stream.size(); ++position) {
    const uint8_t original = stream[position];
    for (const uint8_t value : values) {
      // For each value, the byte is set to the value itself and also to the original with the
      // value's bits flipped. XOR with 0x00 leaves the stream unchanged, so that case must decode.
      for (const uint8_t changed : {value, static_cast<uint8_t>(original ^ value)}) {
        stream[position] = changed;
        const DecodeResult result = DecodeStream(stream);
        // Accepted changes are skipped; only refusals are checked for where and what they report.
        if (result.ok()) continue;
        // An offset equal to the size is allowed, since a stream that ends early is reported at
        // its end.
        EXPECT_LE(result.fault.offset, stream.size());
        EXPECT_TRUE(result.fault.message.starts_with("expected"))
            << position << " = " << int{changed} << ": " << result.fault.message;
      }
    }
    // Restoring the byte makes each decode differ from kFourPages in one position only.
    stream[position] = original;
  }
}

}  // namespace
}  // namespace inkband::tools
