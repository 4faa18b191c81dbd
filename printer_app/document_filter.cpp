// The PDF filter: Ghostscript renders the job's pages as PWG raster into a
// pipe at the job's resolution and colour, the streaming reader hands the
// rows over one at a time, and JobOutput writes the printer's stream.
#include "document_filter.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device_output.h"
#include "driver_table.h"
#include "image_reader.h"
#include "page_output.h"

namespace inkband::app {

namespace {

// Splits PATH at colons, or uses "/usr/bin:/bin" when PATH is unset, and tests each folder for an
// executable `program`. An empty entry is skipped by the end > start test: for "/usr/bin:" it
// tests "/usr/bin/gs", then finds end == start == 9 and stops at start 10.
bool FindOnPath(const char *program) {
  const char *path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    const size_t end = std::min(folders.find(':', start), folders.size());
    const std::string candidate = folders.substr(start, end - start) + "/" + program;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Points (1/72 inch) of a length in hundredths of a millimetre.
int Points(int hundredths) { return static_cast<int>(int64_t{hundredths} * 72 / 2540); }

// Starts Ghostscript on `file`; its standard output is *output. Returns the
// child's pid, or -1.
pid_t StartGhostscript(const char *file, int dpi, bool gray, const pappl_media_col_t &media, int *output) {
  // Page size is converted from hundredths of a millimetre: 21000 gives 21000 * 72 / 2540 = 595
  // points. The bit depth is fixed at 8, which is what PrintPages requires.
  std::vector<std::string> args = {"gs",
                                   "-q",
                                   "-dSAFER",
                                   "-dBATCH",
                                   "-dNOPAUSE",
                                   "-dNOINTERPOLATE",
                                   "-sDEVICE=pwgraster",
                                   gray ? "-dcupsColorSpace=18" : "-dcupsColorSpace=19",
                                   "-dcupsBitsPerColor=8",
                                   "-r" + std::to_string(dpi),
                                   "-dDEVICEWIDTHPOINTS=" + std::to_string(Points(media.size_width)),
                                   "-dDEVICEHEIGHTPOINTS=" + std::to_string(Points(media.size_length)),
                                   "-dFIXEDMEDIA",
                                   "-dPDFFitPage",
                                   "-sOutputFile=-",
                                   "-f",
                                   file};
  // The pointers point into `args`, so `args` must outlive execvp; the trailing nullptr ends the
  // list as execvp requires.
  std::vector<char *> argv;
  for (std::string &arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int fds[2];
  // Both ends are close-on-exec; in the child, dup2 gives fd 1 a copy without that flag, so only
  // stdout survives the exec.
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    // In the child, stdin and stderr go to /dev/null, so Ghostscript's own messages never reach
    // the pipe.
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(fds[1], 1);
    dup2(null, 2);
    execvp("gs", argv.data());
    // Reached only if exec fails; the parent then sees the stream end at once.
    _exit(127);
  }
  // The parent drops its write end in either case, so the reader gets end of file when the child
  // exits.
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return -1;
  }
  *output = fds[0];
  return pid;
}

// Logs the message, shows it on the job and returns false, so callers can return its result
// directly.
bool Fail(pappl_job_t *job, const std::string &message) {
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", message.c_str());
  papplJobSetMessage(job, "%s", message.c_str());
  return false;
}

// Pages of the rendered stream to the printer; false with the cause in
// out->error, or on cancellation.
bool PrintPages(pappl_job_t *job, std::FILE *raster, JobOutput *out) {
  std::string error;
  auto reader = readers::OpenImageReader(raster, papplJobGetName(job), readers::ReaderLimits{}, &error);
  if (reader == nullptr) {
    out->error = "the PDF document could not be rendered: " + error;
    return false;
  }
  readers::ImageInfo info;
  std::vector<uint8_t> row;
  int pages = 0;
  while (readers::NextImage(*reader, &info, &error)) {
    // Only 8-bit gray or RGB pages are taken, the two forms the Ghostscript arguments ask for.
    if (info.bits != 8 || (info.channels != 1 && info.channels != 3)) {
      out->error = "the rendered page has an unexpected format";
      return false;
    }
    if (!StartPageOutput(out, info.width, info.channels)) return false;
    row.resize(readers::RowBytes(info));
    for (int32_t y = 0; y < info.height; ++y) {
      // Cancellation is checked once per row, and the page output is ended before giving up.
      if (papplJobIsCanceled(job)) {
        EndPageOutput(out);
        return false;
      }
      if (!readers::ReadRow(*reader, row.data(), &error)) {
        out->error = error;
        EndPageOutput(out);
        return false;
      }
      if (!WriteRowOutput(out, row.data())) return false;
    }
    if (!EndPageOutput(out)) return false;
    papplJobSetImpressionsCompleted(job, 1);
    ++pages;
  }
  // NextImage returning false with an empty error is the end of the stream; any other text is a
  // read failure.
  if (!error.empty()) out->error = error;
  // A stream that ends without a page counts as a failure.
  if (pages == 0 && out->error.empty()) out->error = "the PDF document has no pages";
  return out->error.empty();
}

bool PrintPdf(pappl_job_t *job, pappl_device_t *papplDevice, void *) {
  const DriverRow *row = FindDriverRow(papplPrinterGetDriverName(papplJobGetPrinter(job)));
  if (row == nullptr) return Fail(job, "the printer's driver is unknown");
  pappl_pr_options_t *options = papplJobCreatePrintOptions(job, 0, row->color);
  if (options == nullptr) return Fail(job, "the job's options could not be read");
  const int dpi = options->printer_resolution[0];
  // Gray when the driver has no colour or the job asks for monochrome.
  const bool gray = !row->color || options->print_color_mode == PAPPL_COLOR_MODE_MONOCHROME;

  // Only file: printers get a device of their own; others write through PAPPL's device.
  pappl_device_t *ownDevice = OpenJobDevice(job);
  pappl_device_t *device = ownDevice != nullptr ? ownDevice : papplDevice;
  JobOutput out;
  const StreamSink sink = [device](const uint8_t *data, size_t length) {
    return WriteToDevice(device, data, length);
  };
  // Line width in pixels from media width: 21000 hundredths of a millimetre at 600 dpi gives 4960;
  // clamped to at least 1.
  const int widest = static_cast<int>(int64_t{options->media.size_width} * dpi / 2540);
  bool printed = StartJobOutput(&out, *row, options->print_quality, options->media.type, dpi,
                                widest < 1 ? 1 : widest, sink);
  int output = -1;
  const pid_t pid =
      printed ? StartGhostscript(papplJobGetFilename(job), dpi, gray, options->media, &output) : -1;
  if (printed && pid < 0) {
    out.error = "Ghostscript could not be started";
    printed = false;
  }
  if (pid > 0) {
    // fclose closes the descriptor once fdopen owns it; without a FILE, it is closed directly.
    std::FILE *raster = fdopen(output, "rb");
    printed = raster != nullptr && PrintPages(job, raster, &out);
    // A cancelled or failed job leaves Ghostscript writing into a closed pipe.
    kill(pid, SIGTERM);
    if (raster != nullptr)
      std::fclose(raster);
    else
      close(output);
    int status = 0;
    // Waiting reaps the child after SIGTERM, so none is left behind.
    waitpid(pid, &status, 0);
  }
  // EndJobOutput comes first in the && so it runs even when printing already failed.
  printed = EndJobOutput(&out) && printed;
  FlushDevice(device);
  CloseJobDevice(ownDevice);
  papplJobDeletePrintOptions(options);
  // A cancelled job reports success and sets no message; other failures record out.error.
  if (!printed && !papplJobIsCanceled(job)) return Fail(job, out.error);
  return printed || papplJobIsCanceled(job);
}

}  // namespace

void AddDocumentFilters(pappl_system_t *system) {
  // Checked once when the filters are added; a gs installed later is not seen.
  if (FindOnPath("gs")) {
    papplSystemAddMIMEFilter(system, "application/pdf", "image/pwg-raster", PrintPdf, nullptr);
    return;
  }
  // PAPPL still types an untyped PDF as one and aborts its job, naming only
  // the format: this line says why.
  papplLog(system, PAPPL_LOGLEVEL_WARN, "Ghostscript (gs) is not on the PATH: PDF documents are not printed");
}

}  // namespace inkband::app
