// The `inkband` program as a person runs it: the sample page with no
// arguments, encode and inspect on real files and standard input, and the
// failures: one line naming the file and the cause, a non-zero exit, and no
// output file left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "decoder/stream_decoder.h"
#include "image_reader.h"
#include "inkband.h"
#include "page_driver.h"
#include "row_printing.h"
#include "sample_page.h"

namespace inkband::cli {
namespace {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadText(const fs::path &path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh, empty working directory for one test, of this process alone (other
// builds' runs of these tests may share the temporary directory).
// They are removed when the tests end.
struct WorkDirs {
  std::vector<fs::path> made;
  ~WorkDirs() {
    std::error_code ignored;
    for (const fs::path &dir : made) fs::remove_all(dir, ignored);
  }
} workDirs;

fs::path WorkDir(const std::string &name) {
  const fs::path dir =
      fs::path(testing::TempDir()) / ("inkband_cli_" + std::to_string(getpid()) + "_" + name);
  fs::remove_all(dir);
  workDirs.made.push_back(dir);
  fs::create_directories(dir);
  return dir;
}

// Runs the tool in `dir` with shell arguments `arguments`.
Result RunTool(const fs::path &dir, const std::string &arguments) {
  const std::string command =
      "cd '" + dir.string() + "' && '" INKBAND_CLI "' " + arguments + " >.stdout 2>.stderr";
  Result result;
  const int status = std::system(command.c_str());
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadText(dir / ".stdout");
  result.err = ReadText(dir / ".stderr");
  fs::remove(dir / ".stdout");
  fs::remove(dir / ".stderr");
  return result;
}

// A picture the tool drew, read back with the image readers.
struct Picture {
  readers::ImageInfo info;
  std::vector<uint8_t> samples;  // 8-bit, rows from the top
};

bool ReadPicture(const fs::path &path, Picture *picture, std::string *error) {
  std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return false;
  const auto reader = readers::OpenImageReader(file.get(), path.string(), readers::ReaderLimits{}, error);
  if (!reader || !readers::NextImage(*reader, &picture->info, error) || picture->info.bits != 8) return false;
  const size_t rowBytes = readers::RowBytes(picture->info);
  picture->samples.resize(rowBytes * picture->info.height);
  for (int32_t y = 0; y < picture->info.height; ++y) {
    if (!readers::ReadRow(*reader, &picture->samples[rowBytes * y], error)) return false;
  }
  return true;
}

std::set<std::string> FilesIn(const fs::path &dir) {
  std::set<std::string> names;
  for (const auto &entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

std::vector<uint8_t> ReadBytes(const fs::path &path) {
  const std::string text = ReadText(path);
  return {text.begin(), text.end()};
}

// A raw PGM of noise or of one gray value.
std::string Pgm(int width, int height, int gray = -1) {
  std::string bytes = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  uint32_t seed = 12345;
  for (int i = 0; i < width * height; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes += static_cast<char>(gray >= 0 ? gray : static_cast<int>(seed >> 24));
  }
  return bytes;
}

std::string Ppm(int width, int height, int r, int g, int b) {
  std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int i = 0; i < width * height; ++i)
    bytes += {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
  return bytes;
}

TEST(CommandLine, NoArgumentsPrintsTheSamplePageAndItsPreview) {
  const fs::path dir = WorkDir("demo");
  const Result result = RunTool(dir, "");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("ink set 3 (C M Y K)"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("wrote sample.prn"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("page 1: bytes 0 to"), std::string::npos) << result.out;

  const tools::DecodeResult decoded = tools::DecodeStream(ReadBytes(dir / "sample.prn"));
  ASSERT_TRUE(decoded.ok()) << decoded.fault.message;
  ASSERT_EQ(decoded.pages.size(), 1u);
  const tools::DecodedPage &page = decoded.pages[0];
  EXPECT_EQ(page.inkSet, 3);
  EXPECT_EQ(page.bandHeight, 16);
  EXPECT_GE(page.bandsSkipped, 8 + 10) << "the two blank stretches are skipped";
  bool blackOnlyBand = false;
  for (const tools::Command &command : decoded.commands) blackOnlyBand |= command.planeSet == 1;
  EXPECT_TRUE(blackOnlyBand) << "the text bands carry the K plane alone";

  // The preview is the sample page: blank stretches white, the ramps'
  // full ends inked in their colours, the landscape inked.
  Picture picture;
  std::string error;
  ASSERT_TRUE(ReadPicture(dir / "sample.png", &picture, &error)) << error;
  ASSERT_EQ(picture.info.channels, 3);
  ASSERT_EQ(picture.info.width, kSampleWidth);
  ASSERT_EQ(picture.info.height, kSampleHeight);
  const auto average = [&](int x0, int y0, int size, int channel) {
    double sum = 0;
    for (int y = y0; y < y0 + size; ++y) {
      for (int x = x0; x < x0 + size; ++x)
        sum += picture.samples[(static_cast<size_t>(y) * picture.info.width + x) * 3 + channel];
    }
    return sum / (size * size);
  };
  for (const int blankLine : {340, 400, 760}) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(average(0, blankLine, 16, c), 255.0) << "line " << blankLine;
  }
  EXPECT_LT(average(1100, 456, 16, 0), 80) << "full cyan: little red";
  EXPECT_GT(average(1100, 456, 16, 2), 150) << "full cyan: much blue";
  EXPECT_LT(average(1100, 520, 16, 1), 80) << "full magenta: little green";
  EXPECT_LT(average(1100, 584, 16, 2), 80) << "full yellow: little blue";
  EXPECT_LT(average(1100, 648, 16, 1), 60) << "full black";
  EXPECT_LT(average(200, 1200, 32, 1), 200) << "the landscape's hills";
}

TEST(CommandLine, EncodesFilesAndStandardInputThenInspectsAndDraws) {
  const fs::path dir = WorkDir("encode");
  WriteText(dir / "two.ppm", Ppm(40, 20, 255, 0, 0) + Ppm(30, 10, 0, 0, 255));
  WriteText(dir / "gray.pgm", Pgm(50, 33, 60));
  Result result = RunTool(dir, "encode two.ppm - -o out.prn --quality 5 --dither ordered < gray.pgm");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("wrote out.prn: 3 pages, quality 5 (class 3), media 0 (class 0), ink set 3 (C M "
                            "Y K), planes 4-bit 4-bit "
                            "2-bit 1-bit"),
            std::string::npos)
      << result.out;

  result = RunTool(dir, "inspect out.prn");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("3 pages"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("page 3: bytes"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("set-up command I"), std::string::npos) << result.out;

  result = RunTool(dir, "inspect out.prn --json");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out.rfind("{\"stream\": \"out.prn\"", 0), 0u) << result.out;
  EXPECT_NE(result.out.find("\"valid\": true"), std::string::npos);
  EXPECT_NE(result.out.find("\"page\": 3, \"offset\""), std::string::npos);

  result = RunTool(dir, "inspect out.prn --png preview.png --planes planes");  // depths inferred
  ASSERT_EQ(result.status, 0) << result.err;
  const std::set<std::string> files = FilesIn(dir);
  for (const char *name : {"preview-1.png", "preview-2.png", "preview-3.png"})
    EXPECT_TRUE(files.contains(name)) << name;
  const std::set<std::string> planes = FilesIn(dir / "planes");
  EXPECT_TRUE(planes.contains("page1-1-M.png")) << "red prints magenta";
  EXPECT_TRUE(planes.contains("page3-0-K.png")) << "gray prints K alone";

  Picture first;
  std::string error;
  ASSERT_TRUE(ReadPicture(dir / "preview-1.png", &first, &error)) << error;
  EXPECT_EQ(first.info.width, 40);
  EXPECT_EQ(first.info.height, 32) << "two bands of 16 lines";
}

TEST(CommandLine, EncodeFailuresNameTheFileAndLeaveNoOutput) {
  struct Case {
    const char *what;
    const char *arguments;
    const char *message;
  };
  const Case cases[] = {
      {"missing input", "encode good.pgm missing.png -o out.prn", "inkband: missing.png: cannot open"},
      {"not an image", "encode notes.txt -o out.prn", "inkband: notes.txt: not an image this reader knows"},
      {"second image cut", "encode cut.pgm -o out.prn",
       "inkband: cut.pgm: image 2: the raster ends in row 1 of 4"},
      {"no ink set", "encode good.pgm -o out.prn --quality 20", "quality 20 on media 0 names no ink set"},
      {"refused in mid-page", "encode wide.pgm -o out.prn",
       "inkband: wide.pgm: the library refused raster line"},
  };
  const fs::path dir = WorkDir("failures");
  WriteText(dir / "good.pgm", Pgm(8, 8));
  WriteText(dir / "notes.txt", "no picture here");
  WriteText(dir / "cut.pgm", Pgm(4, 4) + "P5 4 4 255\n\x01\x02");
  // 1-bit noise across 32767 pixels outgrows a band of 16 lines.
  WriteText(dir / "wide.pgm", Pgm(32767, 20));
  const std::set<std::string> before = FilesIn(dir);
  for (const Case &c : cases) {
    const Result result = RunTool(dir, c.arguments);
    EXPECT_NE(result.status, 0) << c.what;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.what << ": " << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.what << ": " << result.err;
    EXPECT_EQ(FilesIn(dir), before) << c.what << ": no output, no temporary file";
  }

  // A failure leaves an earlier output file as it was.
  WriteText(dir / "out.prn", "earlier stream");
  EXPECT_NE(RunTool(dir, "encode good.pgm missing.png -o out.prn").status, 0);
  EXPECT_EQ(ReadText(dir / "out.prn"), "earlier stream");
}

TEST(CommandLine, InspectRefusesMalformedStreamsWithTheDecodersMessage) {
  const fs::path dir = WorkDir("inspect");
  std::vector<uint8_t> stream;
  std::string error;
  MemoryImage page;
  page.format = {16, 16, 1, 8};
  page.samples.assign(16 * 16, 0);
  ASSERT_TRUE(PrintImages({page}, PrintOptions{}, INKBAND_DITHER_DIFFUSION, &stream, &error)) << error;
  WriteText(dir / "cut.prn", std::string(stream.begin(), stream.begin() + 30));
  std::string corrupt(stream.begin(), stream.end());
  corrupt[13] = 'x';  // the '(' of the plane-list command after the set-up pair
  WriteText(dir / "corrupt.prn", corrupt);

  Result result = RunTool(dir, "inspect cut.prn");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.rfind("inkband: cut.prn: invalid stream: byte ", 0), 0u) << result.err;
  EXPECT_NE(result.err.find("truncated command"), std::string::npos) << result.err;

  result = RunTool(dir, "inspect corrupt.prn --json");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.out.find("\"valid\": false"), std::string::npos) << result.out;
  EXPECT_EQ(
      result.err,
      "inkband: corrupt.prn: invalid stream: byte 13: bad framing: expected '(' after ESC, found 0x78 'x'\n");

  result = RunTool(dir, "inspect missing.prn");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.rfind("inkband: missing.prn: cannot open", 0), 0u) << result.err;
}

// Where the stream goes: a device, a FIFO or standard output is written in
// place and stays what it is; a symbolic link stays a link and its target
// gets the stream; a write error fails.
TEST(OutputTargets, DevicesFifosAndLinksAreWrittenInPlace) {
  const fs::path dir = WorkDir("targets");
  WriteText(dir / "good.pgm", Pgm(8, 8));
  ASSERT_EQ(RunTool(dir, "encode good.pgm -o plain.prn").status, 0);
  const std::string stream = ReadText(dir / "plain.prn");
  ASSERT_FALSE(stream.empty());

  // A symbolic link, also through a second link and to a path not made yet.
  WriteText(dir / "target.prn", "earlier stream");
  fs::create_symlink("target.prn", dir / "link.prn");
  fs::create_symlink("link.prn", dir / "link2.prn");
  fs::create_symlink("later.prn", dir / "dangling.prn");
  for (const char *link : {"link.prn", "link2.prn", "dangling.prn"}) {
    const Result result = RunTool(dir, std::string("encode good.pgm -o ") + link);
    ASSERT_EQ(result.status, 0) << link << ": " << result.err;
    EXPECT_TRUE(fs::is_symlink(dir / link)) << link << " stays a link";
  }
  EXPECT_EQ(ReadText(dir / "target.prn"), stream);
  EXPECT_EQ(ReadText(dir / "later.prn"), stream);

  // /dev/null stays a device.
  Result result = RunTool(dir, "encode good.pgm -o /dev/null");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  // A device that takes no bytes: a failure with the cause, the device kept.
  if (fs::exists("/dev/full")) {
    result = RunTool(dir, "encode good.pgm -o /dev/full");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "inkband: /dev/full: cannot write: No space left on device\n");
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
  }

  // A FIFO: read while the tool writes, left a FIFO.
  const fs::path fifo = dir / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = ReadText(fifo); });
  result = RunTool(dir, "encode good.pgm -o pipe");
  // Should the tool never open the FIFO, this frees the reader.
  const int release = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  if (release >= 0) close(release);
  reader.join();
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(received, stream);
  EXPECT_TRUE(fs::is_fifo(fifo));
  fs::remove(fifo);
  EXPECT_EQ(FilesIn(dir), (std::set<std::string>{"good.pgm", "plain.prn", "target.prn", "link.prn",
                                                 "link2.prn", "dangling.prn", "later.prn"}))
      << "no temporary file left";
}

// A fault on a later page: a file is left as it was; standard output ends
// at a page boundary so that what was sent decodes.
TEST(OutputTargets, AFaultOnALaterPageEndsAStreamCleanly) {
  const fs::path dir = WorkDir("later_fault");
  WriteText(dir / "good.pgm", Pgm(8, 8));
  WriteText(dir / "wide.pgm", Pgm(32767, 20));  // refused by the library in mid-page
  WriteText(dir / "out.prn", "earlier stream");
  Result result = RunTool(dir, "encode good.pgm wide.pgm -o out.prn");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(ReadText(dir / "out.prn"), "earlier stream");

  result = RunTool(dir, "encode good.pgm wide.pgm -o -");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_NE(result.err.find("inkband: wide.pgm: the library refused raster line"), std::string::npos)
      << result.err;
  const tools::DecodeResult decoded =
      tools::DecodeStream(std::vector<uint8_t>(result.out.begin(), result.out.end()));
  EXPECT_TRUE(decoded.ok()) << decoded.fault.message;
  ASSERT_EQ(decoded.pages.size(), 2u) << "the good page and the ended one";
  EXPECT_EQ(decoded.pages[1].bandsSent, 1) << "the lines before the fault, sent by the page end";
}

// Every checked option at the edges of its accepted set: refused values exit
// 2 with one line listing the accepted ones, and write nothing.
TEST(Options, ValuesOutsideTheirSetsAreRefusedWithTheAcceptedOnes) {
  struct Case {
    const char *options;
    const char *message;  // empty: accepted
  };
  const Case cases[] = {
      {"--resolution 300", ""},
      {"--resolution 600", ""},
      {"--resolution 360", ""},
      {"--resolution 1200", ""},
      {"--resolution 0", "--resolution: '0' is not accepted; accepted values: 300, 360, 600, 720 or 1200"},
      {"--resolution 299", "accepted values: 300, 360, 600, 720 or 1200"},
      {"--resolution 1201", "accepted values: 300, 360, 600, 720 or 1200"},
      {"--level-mode 2", ""},
      {"--level-mode 3", "--level-mode: '3' is not accepted; accepted values: 0, 1 or 2"},
      {"--level-mode -1", "accepted values: 0, 1 or 2"},
      {"--single-plane 1", ""},
      {"--single-plane 2", "--single-plane: '2' is not accepted; accepted values: 0 or 1"},
      {"--k-plane 1", ""},
      {"--k-plane 2", "--k-plane: '2' is not accepted; accepted values: 0 or 1"},
      {"--dither bayer", "--dither"},
      {"--quality 32767", ""},  // any code is taken (and prints nothing)
      {"--quality 32768", "--quality"},
      {"--media -32768", ""},
      {"--media -32769", "--media"},
      {"--page a4 --center", ""},
      {"--page b9", "--page: 'b9' is not a page size"},
      {"--fit", "--fit and --center need --page"},
  };
  const fs::path dir = WorkDir("options");
  WriteText(dir / "good.pgm", Pgm(8, 8));
  for (const Case &c : cases) {
    const Result result = RunTool(dir, std::string("encode good.pgm -o out.prn ") + c.options);
    if (*c.message == '\0') {
      EXPECT_NE(result.status, 2) << c.options << ": " << result.err;
      fs::remove(dir / "out.prn");
      continue;
    }
    EXPECT_EQ(result.status, 2) << c.options;
    EXPECT_EQ(result.err.rfind("inkband: ", 0), 0u) << c.options << ": " << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.options << ": " << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.options << ": " << result.err;
    EXPECT_FALSE(fs::exists(dir / "out.prn")) << c.options;
  }
}

// Quality and media codes are taken as they come; the report says which
// class the library put them in.
TEST(Options, QualityAndMediaCodesReportTheirClass) {
  struct Case {
    const char *options;
    int status;
    const char *text;
  };
  const Case cases[] = {
      {"", 0, "quality 10 (class 2), media 0 (class 0), ink set 3 (C M Y K)"},
      {"--media 51 --quality 0", 0, "quality 0 (class 4), media 51 (class 10), ink set 7"},
      {"--media 99", 0, "media 99 (not a media code: class 0, as media 0), ink set 3"},
      {"--media 57", 0, "media 57 (not a media code: class 0, as media 0)"},
      {"--media 56", 0, "media 56 (class 14)"},
      {"--quality 3", 1, "quality 3 on media 0 names no ink set"},
  };
  const fs::path dir = WorkDir("classes");
  WriteText(dir / "good.pgm", Pgm(8, 8));
  for (const Case &c : cases) {
    const Result result = RunTool(dir, std::string("encode good.pgm -o out.prn ") + c.options);
    EXPECT_EQ(result.status, c.status) << c.options << ": " << result.err;
    EXPECT_NE((result.out + result.err).find(c.text), std::string::npos)
        << c.options << ": " << result.out << result.err;
  }
}

TEST(Options, HelpAndVersion) {
  const fs::path dir = WorkDir("help");
  Result result = RunTool(dir, "--version");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "inkband " + std::to_string(INKBAND_VERSION_MAJOR) + "." +
                            std::to_string(INKBAND_VERSION_MINOR) + "." +
                            std::to_string(INKBAND_VERSION_PATCH) + "\n");
  result = RunTool(dir, "encode --help");
  EXPECT_EQ(result.status, 0);
  for (const char *text :
       {"300, 360, 600, 720 or 1200", "Exit status: 0", "2 a command line", "Media codes by class", "51"}) {
    EXPECT_NE(result.out.find(text), std::string::npos) << text << "\n" << result.out;
  }
  result = RunTool(dir, "--help");
  EXPECT_NE(result.out.find("  10     51 "), std::string::npos) << "media class 10 is code 51\n"
                                                                << result.out;
}

// Inspect names the eight-plane set's planes by letter as --help does, says
// "1 line a band", and refuses a stream without a page.
TEST(CommandLine, InspectNamesPlanesByLetterAndRefusesAnEmptyStream) {
  const fs::path dir = WorkDir("inspect_names");
  WriteText(dir / "cmyk.pam",
            "P7\nWIDTH 4\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n" + std::string(32, '\x90'));
  Result result = RunTool(dir, "encode cmyk.pam -o eight.prn --media 51 --quality 0 --resolution 720");
  ASSERT_EQ(result.status, 0) << result.err;
  result = RunTool(dir, "inspect eight.prn");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("C M Y k C2 M2 Y2 k2"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("0xC3"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("plane C2: 1 row,"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("1 line a band"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("1 lines"), std::string::npos) << result.out;

  WriteText(dir / "empty.prn", "");
  result = RunTool(dir, "inspect empty.prn");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "inkband: empty.prn: the stream holds no page\n");
}

// The widest line the printer takes is accepted (at one line a band, where
// its band fits), one pixel more is refused before anything is written.
TEST(Bounds, LineWidthAtTheLimit) {
  const fs::path dir = WorkDir("width");
  WriteText(dir / "widest.pgm", Pgm(32767, 2));
  WriteText(dir / "wider.pgm", Pgm(32768, 2));
  Result result = RunTool(dir, "encode widest.pgm -o out.prn --resolution 360");
  EXPECT_EQ(result.status, 0) << result.err;
  result = RunTool(dir, "encode wider.pgm -o wider.prn --resolution 360");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "inkband: wider.pgm: the image is 32768 pixels wide; the limit is 32767\n");
  EXPECT_FALSE(fs::exists(dir / "wider.prn"));
}

// The progress line shows on a terminal alone, and --quiet turns it off.
TEST(CommandLine, ProgressLineOnATerminal) {
  if (!fs::exists("/usr/bin/script")) GTEST_SKIP() << "script (bsdutils) makes the terminal";
  const fs::path dir = WorkDir("progress");
  WriteText(dir / "page.pgm", Pgm(64, 64));
  // RunTool starts the tool first; here it only prints its version, then
  // script(1) runs it again with a terminal as its standard error.
  const auto onTerminal = [&](const std::string &options) {
    return RunTool(dir, "--version >/dev/null && /usr/bin/script -qfec \"'" INKBAND_CLI
                        "' encode page.pgm -o out.prn " +
                            options + "\" /dev/null");
  };
  Result result = onTerminal("");
  // A machine without pseudo-terminals (a bare chroot has no /dev/pts).
  if (result.status != 0 && (result.out + result.err).find("pseudo-terminal") != std::string::npos) {
    GTEST_SKIP() << "no pseudo-terminal: " << result.out << result.err;
  }
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("\rinkband: page 1, 100%"), std::string::npos) << result.out;
  result = onTerminal("--quiet");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out.find("page 1,"), std::string::npos) << result.out;
  result = RunTool(dir, "encode page.pgm -o out.prn");
  EXPECT_EQ(result.err.find("page 1,"), std::string::npos) << "no terminal, no progress: " << result.err;
}

}  // namespace
}  // namespace inkband::cli
