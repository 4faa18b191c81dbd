// inkband: prints images to a printer command stream through the library,
// and lists, checks and previews any stream.
//
//   inkband [demo]                      the built-in sample page
//   inkband encode INPUT... -o OUT.prn  one page per image, read as a stream
//   inkband inspect STREAM              listing, summary, previews
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "decoder/stream_decoder.h"
#include "encode_command.h"
#include "inkband.h"
#include "inkband_pipeline.h"
#include "media_sizes.h"
#include "option_guide.h"
#include "output_file.h"
#include "page_driver.h"
#include "preview.h"
#include "print_setup.h"
#include "row_printing.h"
#include "sample_page.h"
#include "stream_listing.h"

namespace inkband::cli {
namespace {

// Parses one of three subcommands with CLI11 and runs it: encode, inspect, or the demo, which also
// runs when no subcommand is given. Each subcommand owns its own CommonOptions, so the print
// options that AddPrintOptions registers bind to that subcommand's PrintOptions; encode copies
// them into EncodeOptions before calling RunEncode. Inspect reads the whole stream into memory,
// decodes it, and lists it as text or JSON; it keeps decoded rows and draws pages only when --png
// or --planes asks for pictures. The demo prints the sample page, writes the stream, then decodes
// that stream again to draw its preview. Failures print one line through Report and return 1; an
// unparsable command line returns 2.
constexpr int kFailure = 1;
constexpr int kUsageError = 2;  // the command line could not be parsed

// The subject and its colon are printed only when the subject is not empty, so Report("", "x")
// prints "inkband: x". The function always returns kFailure, so callers can write `return
// Report(...)`.
int Report(const std::string &subject, const std::string &cause) {
  std::cerr << "inkband: " << (subject.empty() ? "" : subject + ": ") << cause << "\n";
  return kFailure;
}

struct CommonOptions {
  PrintOptions print;
  std::string dither = "diffusion";
  // AddPrintOptions fills this with the five options it lists (quality, media, single plane, k
  // plane, level mode). --resolution and --dither are not in the list, so giving only those still
  // counts as no print options given.
  std::vector<CLI::Option *> printOptions;  // to tell given options from defaults

  // An option's count is above zero only when it appeared on the command line; the captured
  // default alone does not count.
  bool PrintOptionsGiven() const {
    return std::ranges::any_of(printOptions, [](const CLI::Option *option) { return option->count() > 0; });
  }
  // Any value other than "ordered" maps to diffusion. Where --dither exists, its IsMember check
  // keeps other values out.
  int DitherKind() const { return dither == "ordered" ? INKBAND_DITHER_ORDERED : INKBAND_DITHER_DIFFUSION; }
};

// Accepts an option value only from `values`; the message lists them.
CLI::Validator OneOf(std::span<const int16_t> values) {
  // The text is compared with each value's decimal form, so "01" or "+1" is refused even though it
  // would parse as 1. An empty returned string means the value is accepted. The second constructor
  // argument is the description CLI11 shows in --help.
  return CLI::Validator(
      [values](std::string &text) -> std::string {
        for (const int16_t value : values) {
          if (text == std::to_string(value)) return {};
        }
        return "'" + text + "' is not accepted; accepted values: " + ListValues(values);
      },
      ListValues(values));
}

void AddPrintOptions(CLI::App *command, CommonOptions *options, bool withDither) {
  PrintOptions &print = options->print;
  // The list is replaced here, not appended to, so it holds exactly the five options of this
  // subcommand.
  options->printOptions = {
      command
          ->add_option(
              "--quality", print.quality,
              "Print quality code: 15, 10, 5 or 0 (any other code prints nothing; see the table below)")
          ->capture_default_str(),
      command
          ->add_option("--media", print.media,
                       "Media code (see the table below; an unknown code prints as media 0)")
          ->capture_default_str(),
      command->add_option("--single-plane", print.singlePlane, "1 asks for the one-plane set (K)")
          ->check(OneOf(kOnOffCodes))
          ->capture_default_str(),
      command->add_option("--k-plane", print.kPlane, "1 asks for the set whose fourth plane is k")
          ->check(OneOf(kOnOffCodes))
          ->capture_default_str(),
      command
          ->add_option("--level-mode", print.levelMode,
                       "Level mode: 1 or 2 give three-level C and M at quality 5")
          ->check(OneOf(kLevelModes))
          ->capture_default_str(),
  };
  // --resolution is checked like the others but is deliberately kept out of printOptions.
  command
      ->add_option("--resolution", print.resolution,
                   "Resolution: 300 (8 lines a band), 600 (16 lines a band), or 360, 720, 1200 (one line a "
                   "band)")
      ->check(OneOf(kResolutionCodes))
      ->capture_default_str();
  // Inspect passes false: it only draws planes that are already decoded, so a halftoning choice
  // would have nothing to act on.
  if (withDither) {
    command
        ->add_option("--dither", options->dither,
                     "Halftoning: diffusion (error diffusion) or ordered (threshold array)")
        ->check(CLI::IsMember({"diffusion", "ordered"}))
        ->capture_default_str();
  }
}

// What the library selects for some well-known options, for --help.
std::string InkSetGuide() {
  // Example option sets shown in --help. Each one is resolved through the library itself, so the
  // lines follow its current selection rules.
  static constexpr PrintOptions kExamples[] = {
      {10, 0, 600, 0, 0, 0}, {5, 0, 600, 0, 0, 0},  {5, 0, 600, 0, 0, 1},
      {15, 0, 600, 0, 0, 0}, {10, 0, 600, 0, 1, 0}, {10, 15, 600, 0, 0, 0},
      {10, 7, 600, 0, 0, 0}, {0, 51, 600, 0, 0, 0}, {10, 0, 600, 1, 0, 0},
  };
  std::string guide = "Ink sets and depths chosen by the library for some print options:\n";
  for (const PrintOptions &example : kExamples) {
    PrintSetup setup;
    // An example that the library refuses is left out of the guide instead of breaking --help.
    if (!ResolvePrintSetup(example, &setup)) continue;
    std::string options =
        "--quality " + std::to_string(example.quality) + " --media " + std::to_string(example.media);
    if (example.singlePlane != 0) options += " --single-plane 1";
    if (example.kPlane != 0) options += " --k-plane 1";
    if (example.levelMode != 0) options += " --level-mode " + std::to_string(example.levelMode);
    // The option text is padded to column 40, and a longer text gets a single space. For example,
    // "--quality 10 --media 0" is 22 characters long, so 18 spaces follow it.
    guide += "  " + options + std::string(options.size() < 40 ? 40 - options.size() : 1, ' ') +
             DescribeSetup(setup) + "\n";
  }
  // The footer of the top-level --help joins the class table, the example lines and the exit
  // statuses.
  return ClassGuide() + guide +
         "Exit status: 0 done; 1 a failure (an input, the output, the library), with one line on standard "
         "error; 2 a command line that cannot be parsed.";
}

// "quality 10 (class 2), media 0 (class 0), ink set 3 (C M Y K), planes ..."
std::string DescribeJob(const PrintSetup &setup) {
  return DescribeQuality(setup.options.quality) + ", " + DescribeMedia(setup.options.media) + ", " +
         DescribeSetup(setup);
}

// ---- inspect --------------------------------------------------------------

bool ReadStream(const std::string &path, std::vector<uint8_t> *bytes, std::string *error) {
  // Standard input is read to its end, and no read error is reported on this path.
  if (path == "-") {
    std::cin >> std::noskipws;
    bytes->assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return true;
  }
  std::ifstream file(path, std::ios::binary);
  // errno still holds the reason the open failed when it is read here.
  if (!file) {
    *error = "cannot open: " + std::string(std::strerror(errno));
    return false;
  }
  bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  // Only the bad bit counts as a read failure, because reaching the end of the file is the normal
  // way this read stops.
  if (file.bad()) {
    *error = "cannot read the file";
    return false;
  }
  return true;
}

// Zero in width or height means the value comes from each page rather than from the command line.
struct InspectOptions {
  std::string stream;
  bool json = false;
  std::string png;
  std::string planesDir;
  int width = 0;
  int64_t height = 0;
};

// Writes the previews and plane pictures of every page. Messages go to
// `log` (standard error when the listing is JSON).
int WritePictures(const InspectOptions &inspect, const CommonOptions &options,
                  const tools::DecodeResult &result, std::ostream &log) {
  const int pages = static_cast<int>(result.pages.size());
  std::string error;
  if (!inspect.planesDir.empty()) {
    std::error_code code;
    // The error-code form throws nothing, and it succeeds when the directory already exists.
    std::filesystem::create_directories(inspect.planesDir, code);
    if (code) return Report(inspect.planesDir, "cannot make the directory: " + code.message());
  }
  for (int index = 0; index < pages; ++index) {
    const tools::DecodedPage &page = result.pages[index];
    const std::string where = "page " + std::to_string(index + 1);
    PrintSetup setup;
    std::string note;
    // The setup is chosen per page, so different pages of one stream can get different plane
    // depths. A note is reported and the run goes on; an error stops every later page.
    if (!ChoosePageSetup(page, options.print, options.PrintOptionsGiven(), inspect.width, &setup, &note,
                         &error)) {
      return Report(inspect.stream, where + ": " + error);
    }
    if (!note.empty()) std::cerr << "inkband: note: " << where << ": " << note << "\n";
    const int width = PageWidth(page, setup, inspect.width);
    // Without --height the picture has the page's line count, but at least 1 line, so an empty
    // page still gives a one-line picture.
    const int64_t lines = inspect.height > 0 ? inspect.height : std::max<int64_t>(1, PageLineCount(page));
    // The product is computed in 64 bits: the option limits allow 2^20 × 2^28 = 2^48 pixels, which
    // would overflow int.
    if (int64_t{width} * lines > kMaxPicturePixels) {
      return Report(inspect.stream, where + ": a picture of " + std::to_string(width) + " x " +
                                        std::to_string(lines) + " pixels is too large to draw");
    }
    if (!inspect.png.empty()) {
      // PagePath is given the page count, so several pages get numbered names (FILE-1.png,
      // FILE-2.png ...).
      const std::string path = PagePath(inspect.png, index + 1, pages);
      if (!WritePng(path, RenderPreview(page, setup, width, lines), &error)) return Report(path, error);
      log << "wrote " << path << " (" << width << " x " << lines << " preview of " << where << ")\n";
    }
    if (!inspect.planesDir.empty()) {
      for (size_t plane = 0; plane < page.planes.size(); ++plane) {
        // Each decoded plane is matched to the setup's output plane of the same letter, which
        // gives the depth its picture is drawn with.
        const PlaneFormat &format = setup.output[FindOutputPlane(setup, page.planes[plane].letter)];
        const std::string path = (std::filesystem::path(inspect.planesDir) /
                                  PlanePictureName(index + 1, static_cast<int>(plane), format))
                                     .string();
        if (!WritePng(path, RenderPlane(page.planes[plane], format, width, lines), &error)) {
          return Report(path, error);
        }
      }
      log << "wrote " << page.planes.size() << " plane pictures of " << where << " to " << inspect.planesDir
          << "\n";
    }
  }
  return 0;
}

int RunInspect(const InspectOptions &inspect, const CommonOptions &options) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadStream(inspect.stream, &bytes, &error)) return Report(inspect.stream, error);
  tools::DecodeOptions decodeOptions;
  // Rows are kept only when pictures are wanted, which keeps a plain listing from holding every
  // decoded row in memory.
  decodeOptions.keepRows = !inspect.png.empty() || !inspect.planesDir.empty();
  const tools::DecodeResult result = tools::DecodeStream(bytes, decodeOptions);
  // JSON goes to standard output, so the "wrote" lines of WritePictures go to standard error
  // instead (see below). This keeps standard output pure JSON.
  if (inspect.json) {
    WriteJson(std::cout, result, inspect.stream, bytes.size());
  } else {
    std::cout << inspect.stream << ": " << bytes.size() << " bytes, " << result.commands.size()
              << " commands, " << result.pages.size() << (result.pages.size() == 1 ? " page\n" : " pages\n");
    WriteListing(std::cout, result);
    // The summary is written only for a stream that decoded without a fault. The listing is
    // written in either case.
    if (result.ok()) WriteSummary(std::cout, result);
  }
  // Standard output is flushed first, so the listing is complete before a failure line appears on
  // standard error.
  std::cout.flush();
  // A faulty stream still gets its listing printed, but the exit status is 1 and no picture is
  // drawn.
  if (!result.ok()) return Report(inspect.stream, "invalid stream: " + FaultText(result.fault));
  if (result.pages.empty()) return Report(inspect.stream, "the stream holds no page");
  // With neither --png nor --planes, a valid stream with pages ends here with status 0.
  if (!decodeOptions.keepRows) return 0;
  return WritePictures(inspect, options, result, inspect.json ? std::cerr : std::cout);
}

// ---- demo -----------------------------------------------------------------

int RunDemo(const CommonOptions &options) {
  // Both output names are fixed and relative, so the demo writes into the current directory.
  constexpr const char *kStreamFile = "sample.prn";
  constexpr const char *kPreviewFile = "sample.png";
  std::string error;
  const MemoryImage page = MakeSamplePage();
  std::vector<uint8_t> stream;
  if (!PrintImages({page}, options.print, options.DitherKind(), &stream, &error)) {
    return Report("sample page", error);
  }
  PrintSetup setup;
  // The return value is ignored because PrintImages has just accepted these same options. The
  // setup is needed both to describe the job and to draw the preview.
  ResolvePrintSetup(options.print, &setup);  // the job above was accepted
  if (!WriteWholeFile(kStreamFile, stream, &error)) return Report(kStreamFile, error);

  // The preview is drawn from the stream as written, through the decoder.
  const tools::DecodeResult result = tools::DecodeStream(stream);
  // The demo prints exactly one page, so any other page count is treated as a refusal by the
  // decoder.
  if (!result.ok() || result.pages.size() != 1) {
    return Report(kStreamFile, "the decoder refuses the stream: " + FaultText(result.fault));
  }
  // The preview is drawn at the sample image's own size, not at a size derived from the stream.
  if (!WritePng(kPreviewFile, RenderPreview(result.pages[0], setup, page.format.width, page.format.height),
                &error)) {
    return Report(kPreviewFile, error);
  }
  std::cout << "inkband: sample page of " << page.format.width << " x " << page.format.height << " pixels, "
            << DescribeJob(setup) << ", " << BandHeightText(result.pages[0].bandHeight) << "\n"
            << "wrote " << kStreamFile << " (" << stream.size() << " bytes of printer commands) and "
            << kPreviewFile << " (its preview, decoded from the stream)\n";
  WriteSummary(std::cout, result);
  return 0;
}

int Run(int argc, char **argv) {
  CLI::App app{
      "inkband: prints images as inkjet printer command streams through the inkband library, and "
      "lists, checks and previews such streams.\nWithout a command it prints the built-in sample page "
      "(as 'inkband demo')."};
  // Zero or one subcommand is accepted. With none, control falls through to RunDemo with
  // demoOptions' defaults.
  app.require_subcommand(0, 1);
  app.footer(InkSetGuide());

  // Separate CommonOptions per subcommand, because AddPrintOptions binds each CLI11 option to one
  // variable.
  CommonOptions demoOptions;
  CLI::App *demo =
      app.add_subcommand("demo", "Print the built-in sample page to sample.prn, preview it in sample.png");
  AddPrintOptions(demo, &demoOptions, true);

  CommonOptions encodeOptions;
  EncodeOptions encodeSettings;
  bool quiet = false;
  std::vector<std::string> inputs;
  std::string output;
  CLI::App *encode = app.add_subcommand(
      "encode",
      "Print images, one page each, read as streams: PNG, JPEG, PBM/PGM/PPM/PAM (several a stream), CUPS "
      "and PWG raster (every page); gray, RGB or CMYK, 8 or 16 bits; '-' for standard input");
  encode->add_option("inputs", inputs, "Image files")->required();
  encode
      ->add_option("-o,--output", output,
                   "Printer stream to write ('-': standard output). A file appears whole or not at all; a "
                   "device, a FIFO or standard output gets each page when it is finished")
      ->required();
  AddPrintOptions(encode, &encodeOptions, true);
  std::string pageNames;
  // The page-size list in --help is built from MediaSizes, so it always matches what the validator
  // accepts.
  for (const MediaSize &size : MediaSizes())
    pageNames += (pageNames.empty() ? "" : ", ") + std::string(size.name);
  encode
      ->add_option("--page", encodeSettings.page,
                   "Page size (" + pageNames +
                       "): the lines span its printable width. Without it an image prints one pixel a dot, "
                       "and the job's lines are made as wide as the printer takes (32767 pixels), since "
                       "later images of a stream are not known in advance")
      ->check([](const std::string &name) {
        // A CLI11 validator accepts by returning an empty string and refuses by returning the
        // message.
        return FindMediaSize(name) != nullptr ? std::string() : "'" + name + "' is not a page size";
      });
  encode->add_flag("--fit", encodeSettings.fit,
                   "Scale each image to the page's printable area (needs --page)");
  encode->add_flag("--center", encodeSettings.center, "Center each image on the page (needs --page)");
  encode->add_flag("-q,--quiet", quiet, "No progress line on standard error");

  CommonOptions inspectOptions;
  InspectOptions inspect;
  CLI::App *inspectCommand =
      app.add_subcommand("inspect", "Check a printer stream, list its commands and pages, draw its pages");
  inspectCommand->add_option("stream", inspect.stream, "Printer stream ('-': standard input)")->required();
  inspectCommand->add_flag("--json", inspect.json, "List as JSON");
  inspectCommand->add_option(
      "--png", inspect.png,
      "Write a colour preview of every page (several pages: FILE-1.png, FILE-2.png ...)");
  inspectCommand->add_option("--planes", inspect.planesDir,
                             "Write one grayscale PNG per plane and page into DIR");
  // These checks bound --width to 1 .. 2^20 and --height to 1 .. 2^28.
  inspectCommand->add_option("--width", inspect.width, "Pixels a line (default: the widest row)")
      ->check(CLI::Range(1, 1 << 20));
  inspectCommand->add_option("--height", inspect.height, "Lines a page (default: its band positions)")
      ->check(CLI::Range(int64_t{1}, int64_t{1} << 28));
  AddPrintOptions(inspectCommand, &inspectOptions, false);
  inspectCommand->footer(
      "The print options tell the plane depths of the pictures. Without them the depths "
      "come from well-known options that print the page's planes, those under which the "
      "planes' widest rows agree best on one line width.");

  app.set_version_flag("--version", "inkband " + std::to_string(INKBAND_VERSION_MAJOR) + "." +
                                        std::to_string(INKBAND_VERSION_MINOR) + "." +
                                        std::to_string(INKBAND_VERSION_PATCH));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError &fault) {
    // --help and --version arrive as a ParseError with the success code. app.exit prints the text
    // and returns 0.
    if (fault.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(fault);
    // Every other parse error prints one line and returns kUsageError (2) rather than CLI11's own
    // code.
    std::cerr << "inkband: " << fault.what() << " (see inkband --help)\n";
    return kUsageError;
  }
  if (*encode) {
    // --fit and --center without --page are refused here, after parsing, still with the usage
    // status 2.
    if ((encodeSettings.fit || encodeSettings.center) && encodeSettings.page.empty()) {
      std::cerr << "inkband: --fit and --center need --page (see inkband --help)\n";
      return kUsageError;
    }
    encodeSettings.print = encodeOptions.print;
    encodeSettings.dither = encodeOptions.DitherKind();
    encodeSettings.progress = !quiet;
    return RunEncode(inputs, output, encodeSettings);
  }
  if (*inspectCommand) return RunInspect(inspect, inspectOptions);
  // This line is reached both for "demo" and for no subcommand at all.
  return RunDemo(demoOptions);
}

}  // namespace
}  // namespace inkband::cli

// Exceptions that escape Run are caught here. bad_alloc is caught first, since it is also a
// std::exception. Both paths print one line and return 1.
int main(int argc, char **argv) {
  try {
    return inkband::cli::Run(argc, argv);
  } catch (const std::bad_alloc &) {
    std::cerr << "inkband: out of memory\n";
  } catch (const std::exception &failure) {
    std::cerr << "inkband: " << failure.what() << "\n";
  }
  return 1;
}
