// rastertoinkband on raster files written here with libcups: the settings
// each page header asks for reach the stream, bad raster gives one ERROR:
// line and exit 1, a cancelled job ends at a page boundary.
#include <cups/raster.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// One page as the test writes it: every pixel the same samples.
struct PageSpec {
  cups_cspace_t colorSpace = CUPS_CSPACE_CMYK;
  unsigned bitsPerColor = 8;
  unsigned width = 64;
  unsigned height = 40;
  unsigned dpi = 600;
  unsigned quality = 10;    // cupsInteger[0]
  unsigned media = 0;       // cupsMediaType
  unsigned black = 0;       // cupsInteger[1]
  unsigned levels = 0;      // cupsInteger[2]
  uint8_t sample = 128;     // every sample's bytes
  uint8_t channelStep = 0;  // added to the sample once per channel: a colour, not a gray
};

unsigned Channels(cups_cspace_t space) {
  return space == CUPS_CSPACE_CMYK ? 4 : space == CUPS_CSPACE_RGB || space == CUPS_CSPACE_SRGB ? 3 : 1;
}

ssize_t Append(void *context, unsigned char *data, size_t length) {
  static_cast<Bytes *>(context)->insert(static_cast<Bytes *>(context)->end(), data, data + length);
  return static_cast<ssize_t>(length);
}

// Pages through libcups's writer; mode CUPS_RASTER_WRITE (v3),
// CUPS_RASTER_WRITE_COMPRESSED (v2) or CUPS_RASTER_WRITE_PWG.
Bytes WriteRaster(const std::vector<PageSpec> &pages, cups_mode_t mode = CUPS_RASTER_WRITE_COMPRESSED) {
  Bytes out;
  cups_raster_t *raster = cupsRasterOpenIO(Append, &out, mode);
  for (const PageSpec &page : pages) {
    cups_page_header2_t header = {};
    header.HWResolution[0] = header.HWResolution[1] = page.dpi;
    header.cupsWidth = page.width;
    header.cupsHeight = page.height;
    header.cupsBitsPerColor = page.bitsPerColor;
    header.cupsBitsPerPixel = page.bitsPerColor * Channels(page.colorSpace);
    header.cupsBytesPerLine = (page.width * header.cupsBitsPerPixel + 7) / 8;
    header.cupsColorOrder = CUPS_ORDER_CHUNKED;
    header.cupsColorSpace = page.colorSpace;
    header.cupsMediaType = page.media;
    header.cupsInteger[0] = page.quality;
    header.cupsInteger[1] = page.black;
    header.cupsInteger[2] = page.levels;
    header.PageSize[0] = page.width * 72 / page.dpi;
    header.PageSize[1] = page.height * 72 / page.dpi;
    if (mode == CUPS_RASTER_WRITE_PWG) {
      std::snprintf(header.MediaClass, sizeof header.MediaClass, "PwgRaster");
      header.cupsInteger[0] = 1;  // TotalPageCount and friends in PWG raster
    }
    EXPECT_TRUE(cupsRasterWriteHeader2(raster, &header));
    Bytes line(header.cupsBytesPerLine);
    const unsigned sampleBytes = page.bitsPerColor == 16 ? 2 : 1;
    for (size_t i = 0; i < line.size(); ++i) {
      line[i] =
          static_cast<uint8_t>(page.sample + i / sampleBytes % Channels(page.colorSpace) * page.channelStep);
    }
    for (unsigned y = 0; y < page.height; ++y) {
      cupsRasterWritePixels(raster, const_cast<uint8_t *>(line.data()), header.cupsBytesPerLine);
    }
  }
  cupsRasterClose(raster);
  return out;
}

// A folder of the test's own, removed afterwards.
class FilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/inkband-filter-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string &name) const { return (dir_ / name).string(); }

  std::string WriteFile(const std::string &name, const Bytes &bytes) const {
    std::ofstream(Path(name), std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return Path(name);
  }

  static std::string ReadText(const std::string &path) {
    std::ostringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
  }

  // Starts `argv` with stdin from `input` (or /dev/null), stdout and stderr
  // into out.prn and err.txt; returns the child's pid.
  pid_t Start(const std::vector<std::string> &args, const std::string &input = "/dev/null") const {
    const std::string out = Path("out.prn");
    const std::string err = Path("err.txt");
    const pid_t pid = fork();
    if (pid == 0) {
      const int in = open(input.c_str(), O_RDONLY);
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(in, 0);
      dup2(o, 1);
      dup2(e, 2);
      std::vector<char *> argv;
      for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    return pid;
  }

  static int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // The filter on `raster` as a file argument; its exit status.
  int RunFilter(const Bytes &raster, const std::string &options = "") {
    return Wait(Start({RASTERTOINKBAND, "7", "user", "title", "1", options, WriteFile("in.ras", raster)}));
  }

  std::string Errors() const { return ReadText(Path("err.txt")); }

  static int Count(const std::string &text, const std::string &pattern) {
    const std::regex re(pattern, std::regex::multiline);
    return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), re), {}));
  }

  // What `inkband inspect --json` says of each page: "16 3 C M Y K" (band
  // height, ink set, plane letters); empty and a failure when the stream
  // does not decode.
  std::vector<std::string> Inspect() {
    const std::string json = Path("inspect.json");
    const std::string command =
        std::string(INKBAND_CLI) + " inspect --json " + Path("out.prn") + " > " + json;
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadText(json).substr(0, 400);
    std::vector<std::string> pages;
    std::istringstream lines(ReadText(json));
    const std::regex page(R"re(^  \{"page": \d+, .*"bandHeight": (\d+), "inkSet": (\d+), .*)re");
    const std::regex letter(R"re("letter": "([^"]+)")re");
    for (std::string line; std::getline(lines, line);) {
      std::smatch match;
      if (!std::regex_match(line, match, page)) continue;
      std::string summary = match[1].str() + " " + match[2].str();
      for (auto it = std::sregex_iterator(line.begin(), line.end(), letter); it != std::sregex_iterator();
           ++it) {
        summary += ' ';  // appended in two steps: GCC 12 at -O3 warns on " " + str
        summary += (*it)[1].str();
      }
      pages.push_back(summary);
    }
    return pages;
  }

  // The "lines" of each page in the last Inspect().
  std::vector<int> PageLines() const {
    const std::string json = ReadText(Path("inspect.json"));
    const std::regex lines(R"re(^  \{"page": \d+, .*"lines": (\d+),)re", std::regex::multiline);
    std::vector<int> counts;
    for (auto it = std::sregex_iterator(json.begin(), json.end(), lines); it != std::sregex_iterator();
         ++it) {
      counts.push_back(std::stoi((*it)[1].str()));
    }
    return counts;
  }

  std::filesystem::path dir_;
};

// ---- settings from the page header ---------------------------------------

struct SettingsCase {
  const char *name;
  PageSpec page;
  const char *expected;  // Inspect() of the one page
};

class PageSettings : public FilterTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(PageSettings, ReachTheStream) {
  ASSERT_EQ(RunFilter(WriteRaster({GetParam().page})), 0) << Errors();
  EXPECT_EQ(Inspect(), std::vector<std::string>{GetParam().expected});
  EXPECT_EQ(Count(Errors(), "^PAGE: 1 1$"), 1) << Errors();
  EXPECT_EQ(Count(Errors(), "^ERROR:"), 0) << Errors();
}

// An ink set the stream does not announce (K alone) reads as 0.
INSTANTIATE_TEST_SUITE_P(
    Filter, PageSettings,
    ::testing::Values(
        SettingsCase{"Cmyk600", {}, "16 3 C M Y K"}, SettingsCase{"Cmyk300", {.dpi = 300}, "8 3 C M Y K"},
        SettingsCase{"Gray", {.colorSpace = CUPS_CSPACE_W}, "16 0 K"},
        SettingsCase{"Black", {.colorSpace = CUPS_CSPACE_K, .bitsPerColor = 1, .sample = 0x55}, "16 0 K"},
        SettingsCase{"Rgb16",
                     {.colorSpace = CUPS_CSPACE_RGB, .bitsPerColor = 16, .dpi = 300, .channelStep = 40},
                     "8 3 C M Y K"},
        SettingsCase{"Draft", {.quality = 15}, "16 3 C M Y K"},
        SettingsCase{"LightBlack", {.black = 1}, "16 4 C M Y k"},
        SettingsCase{"FiveInks", {.media = 7}, "16 5 C M Y K k"},
        SettingsCase{"EightPlanes", {.quality = 0, .media = 51}, "16 7 C M Y k C2 M2 Y2 k2"},
        SettingsCase{"Levels", {.quality = 5, .levels = 2}, "16 3 C M Y K"}),
    [](const auto &p) { return std::string(p.param.name); });

// Versions 1, 2 and 3 of CUPS raster and PWG raster, where the quality comes
// from the job's options because PWG raster's header has no such field.
TEST_F(FilterTest, ReadsEveryRasterVersion) {
  const PageSpec page;
  for (const cups_mode_t mode : {CUPS_RASTER_WRITE, CUPS_RASTER_WRITE_COMPRESSED}) {
    ASSERT_EQ(RunFilter(WriteRaster({page}, mode)), 0) << Errors();
    EXPECT_EQ(Inspect(), std::vector<std::string>{"16 3 C M Y K"});
  }
  // Version 1: the v3 stream under the v1 sync word with the header cut
  // to its v1 size; no cupsInteger, so the black ink comes from the options.
  Bytes v1 = WriteRaster({page}, CUPS_RASTER_WRITE);
  std::memcpy(v1.data(), "tSaR", 4);  // "RaSt" in native (little-endian) order
  v1.erase(v1.begin() + 4 + sizeof(cups_page_header_t), v1.begin() + 4 + sizeof(cups_page_header2_t));
  ASSERT_EQ(RunFilter(v1, "InkbandBlack=LightBlack"), 0) << Errors();
  EXPECT_EQ(Inspect(), std::vector<std::string>{"16 4 C M Y k"});
  ASSERT_EQ(
      RunFilter(WriteRaster({page}, CUPS_RASTER_WRITE_PWG), "InkbandBlack=LightBlack InkbandQuality=10"), 0)
      << Errors();
  EXPECT_EQ(Inspect(), std::vector<std::string>{"16 4 C M Y k"});
  EXPECT_EQ(RunFilter(WriteRaster({page}, CUPS_RASTER_WRITE_PWG), "InkbandQuality=7"), 1);
  EXPECT_EQ(Count(Errors(), "^ERROR: option InkbandQuality=7 "), 1) << Errors();
}

// Pages of one job share it; a page at another resolution, a gray page, a
// wider page and a page with another ink set of the same size each start a
// job of their own, on the same stream.
TEST_F(FilterTest, PrintsEveryPageWithItsOwnSettings) {
  const std::vector<PageSpec> pages = {{},
                                       {.width = 32},
                                       {.dpi = 300},
                                       {.colorSpace = CUPS_CSPACE_W, .dpi = 300},
                                       {.width = 200},
                                       {.width = 200, .black = 1}};
  ASSERT_EQ(RunFilter(WriteRaster(pages)), 0) << Errors();
  EXPECT_EQ(Inspect(), (std::vector<std::string>{"16 3 C M Y K", "16 3 C M Y K", "8 3 C M Y K", "8 0 K",
                                                 "16 3 C M Y K", "16 4 C M Y k"}));
  EXPECT_EQ(Count(Errors(), "^PAGE: [1-6] 1$"), 6) << Errors();
  EXPECT_EQ(Count(Errors(), "starts a new job$"), 4) << Errors();
  // The last page's bytes are what it gives alone: its rows were halftoned
  // for its own planes, not for the planes of the page before.
  const std::string stream = ReadText(Path("out.prn"));
  ASSERT_EQ(RunFilter(WriteRaster({pages.back()})), 0) << Errors();
  const std::string alone = ReadText(Path("out.prn"));
  ASSERT_LT(alone.size(), stream.size());
  EXPECT_EQ(stream.substr(stream.size() - alone.size()), alone);
}

// The job's options for a PWG raster page: each option's values, and the
// media code at the edge of what a print parameter holds.
TEST_F(FilterTest, JobOptionsSetPwgRasterPages) {
  const struct {
    const char *options;
    const char *result;  // Inspect() of the page, or a piece of the one ERROR: line
  } cases[] = {
      {"", "16 3 C M Y K"},
      {"MediaType=Plain InkbandQuality=15", "16 3 C M Y K"},
      {"MediaType=Code7 InkbandQuality=5", "16 5 C M Y K k"},
      {"MediaType=Code51 InkbandQuality=0", "16 7 C M Y k C2 M2 Y2 k2"},
      {"InkbandBlack=LightBlack", "16 4 C M Y k"},
      {"InkbandLevels=2 InkbandQuality=5", "16 3 C M Y K"},
      {"MediaType=Code32767", "16 3 C M Y K"},  // an unknown code prints as plain
      {"MediaType=Code32768", "option MediaType=Code32768 is neither Plain nor CodeN"},
      {"MediaType=Code", "option MediaType=Code is neither"},
      {"MediaType=Code7x", "option MediaType=Code7x is neither"},
      {"InkbandBlack=Grey", "option InkbandBlack=Grey is not one of its choices"},
      {"InkbandLevels=3", "option InkbandLevels=3 is not one of its choices"},
  };
  const Bytes pwg = WriteRaster({PageSpec{}}, CUPS_RASTER_WRITE_PWG);
  for (const auto &test : cases) {
    SCOPED_TRACE(test.options);
    const bool prints = std::isdigit(static_cast<unsigned char>(test.result[0])) != 0;
    ASSERT_EQ(RunFilter(pwg, test.options), prints ? 0 : 1) << Errors();
    if (prints) {
      EXPECT_EQ(Inspect(), std::vector<std::string>{test.result});
    } else {
      EXPECT_EQ(Count(Errors(), "^ERROR: "), 1) << Errors();
      EXPECT_NE(Errors().find(test.result), std::string::npos) << Errors();
    }
  }
}

// ---- refusals -----------------------------------------------------------

TEST_F(FilterTest, ArgumentCountIsFiveOrSix) {
  for (const int count : {4, 7}) {
    std::vector<std::string> args = {RASTERTOINKBAND, "1", "u", "t", "1", "", "in.ras"};
    args.resize(static_cast<size_t>(count) + 1);
    EXPECT_EQ(Wait(Start(args)), 1) << count;
    EXPECT_EQ(Count(Errors(), "^Usage: "), 1) << Errors();
  }
  // Five arguments: the raster from stdin.
  const std::string input = WriteFile("stdin.ras", WriteRaster({PageSpec{}}));
  EXPECT_EQ(Wait(Start({RASTERTOINKBAND, "1", "u", "t", "1", ""}, input)), 0) << Errors();
  EXPECT_EQ(Inspect(), std::vector<std::string>{"16 3 C M Y K"});
  EXPECT_EQ(Wait(Start({RASTERTOINKBAND, "1", "u", "t", "1", "", Path("missing.ras")})), 1);
  EXPECT_EQ(Count(Errors(), "^ERROR: .*missing.ras"), 1) << Errors();
}

struct BadRaster {
  const char *name;
  Bytes raster;
  const char *error;  // what the one ERROR: line says
};

Bytes Cut(Bytes bytes, size_t keep) {
  bytes.resize(keep);
  return bytes;
}

std::vector<BadRaster> BadRasters() {
  const Bytes v3 = WriteRaster({PageSpec{}}, CUPS_RASTER_WRITE);
  const Bytes v2 = WriteRaster({PageSpec{}, PageSpec{}});
  const size_t header = 4 + sizeof(cups_page_header2_t);
  // Too wide or too tall pages refuse at the header; at the limit the header
  // passes and only the missing rows fail.
  auto sized = [&](unsigned width) {
    return Cut(
        WriteRaster({PageSpec{.colorSpace = CUPS_CSPACE_W, .width = width, .height = 1, .sample = 255}},
                    CUPS_RASTER_WRITE),
        header);
  };
  Bytes tall = sized(1);
  const uint32_t rows = (1u << 24) + 1;
  std::memcpy(tall.data() + 4 + offsetof(cups_page_header2_t, cupsHeight), &rows, 4);
  Bytes tallest = tall;
  const uint32_t limit = 1u << 24;
  std::memcpy(tallest.data() + 4 + offsetof(cups_page_header2_t, cupsHeight), &limit, 4);
  return {
      {"Empty", {}, "the file is empty"},
      {"SyncOnly", Cut(v3, 4), "has no page"},
      {"HalfHeader", Cut(v3, 4 + 900), "header ends after 900"},
      {"NoRows", Cut(v3, header), "ends in row 1 of 40"},
      {"HalfPage", Cut(v3, header + 20 * 256 + 100), "ends in row 21 of 40"},
      {"LastRowShort", Cut(v3, v3.size() - 1), "ends in row 40 of 40"},
      {"SecondPageCut", Cut(v2, v2.size() - 3), "page 2: "},
      {"WidestAccepted", sized(32767), "ends in row 1 of 1"},
      {"OneTooWide", sized(32768), "32768 pixels wide"},
      {"TallestAccepted", tallest, "ends in row 1 of 16777216"},
      {"OneTooTall", tall, "16777217"},
      {"Rgb1Bit", WriteRaster({{.colorSpace = CUPS_CSPACE_RGB, .bitsPerColor = 1}}),
       "1 bits a colour in RGB"},
      {"Cmyk4Bit", WriteRaster({{.bitsPerColor = 4}}), "4 bits a colour in CMYK"},
      {"Lab", WriteRaster({{.colorSpace = CUPS_CSPACE_CIELab}}), "colour space 16 is not printable"},
      {"NoInkSet", WriteRaster({{.quality = 7}}), "quality 7 on media 0 names no ink set"},
      {"QualityPastInt16", WriteRaster({{.quality = 32768}}), "cupsInteger[0] (quality) is 32768"},
      {"ResolutionPastInt16", WriteRaster({{.dpi = 32768}}), "HWResolution is 32768"},
  };
}

class BadRasterTest : public FilterTest, public ::testing::WithParamInterface<BadRaster> {};

TEST_P(BadRasterTest, GivesOneErrorAndExit1) {
  EXPECT_EQ(RunFilter(GetParam().raster), 1);
  const std::string errors = Errors();
  EXPECT_EQ(Count(errors, "^ERROR: "), 1) << errors;
  EXPECT_NE(errors.find(GetParam().error), std::string::npos) << errors;
}

INSTANTIATE_TEST_SUITE_P(Filter, BadRasterTest, ::testing::ValuesIn(BadRasters()),
                         [](const auto &p) { return std::string(p.param.name); });

// The last header values the filter takes: no ERROR about them.
TEST_F(FilterTest, TakesTheLargestHeaderValues) {
  ASSERT_EQ(RunFilter(WriteRaster({{.quality = 32767}})), 1);  // a quality code without an ink set
  EXPECT_EQ(Count(Errors(), "^ERROR: quality 32767 on media 0 names no ink set"), 1) << Errors();
  ASSERT_EQ(RunFilter(WriteRaster({{.dpi = 32767}})), 0) << Errors();  // one line a band
  EXPECT_EQ(Inspect(), std::vector<std::string>{"1 3 C M Y K"});
}

// ---- cancel ---------------------------------------------------------------

// SIGTERM in the middle of a long job: the page in work ends through the
// page-end calls after the rows read so far (its last band flushed, rounded
// up to the band height), the filter exits 0, and the stream decodes.
TEST_F(FilterTest, CancelEndsAtAPageBoundary) {
  const PageSpec page{.width = 2000, .height = 4000, .dpi = 300};
  const std::string input = WriteFile("long.ras", WriteRaster(std::vector<PageSpec>(40, page)));
  const pid_t pid = Start({RASTERTOINKBAND, "1", "u", "t", "1", "", input});
  for (int i = 0; i < 600 && Count(Errors(), "^PAGE: 1 1$") == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(Wait(pid), 0) << Errors();
  const std::string errors = Errors();
  EXPECT_EQ(Count(errors, "^INFO: Job cancelled after"), 1) << errors;
  EXPECT_EQ(Count(errors, "^ERROR:"), 0) << errors;
  const std::vector<std::string> pages = Inspect();
  EXPECT_GE(pages.size(), 1u);
  EXPECT_LT(pages.size(), 40u);
  EXPECT_EQ(Count(errors, "^PAGE: "), static_cast<int>(pages.size())) << errors;
  std::smatch rows;
  ASSERT_TRUE(
      std::regex_search(errors, rows, std::regex("INFO: Page \\d+ cancelled after (\\d+) of 4000 rows")))
      << errors;
  const int read = std::stoi(rows[1].str());
  const std::vector<int> lines = PageLines();
  ASSERT_EQ(lines.size(), pages.size());
  EXPECT_EQ(lines.back(), (read + 7) / 8 * 8) << errors;
  for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i], 4000) << i;
}

}  // namespace
