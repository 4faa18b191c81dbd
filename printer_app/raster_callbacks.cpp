// The raster callbacks: page descriptions checked against the document's own
// page headers, lines through JobOutput to papplDeviceWrite.
#include "raster_callbacks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "device_output.h"
#include "media_sizes.h"
#include "page_output.h"

namespace inkband::app {

namespace {

// One job between rstartjob and rendjob (papplJobSetData).
struct RasterJob {
  JobOutput out;
  const DriverRow *row = nullptr;
  int printQuality = IPP_QUALITY_NORMAL;
  char mediaType[64] = "";
  pappl_device_t *ownDevice = nullptr;  // the job's own file: device, or null (device_output.h)
};

RasterJob *JobOf(pappl_job_t *job) { return static_cast<RasterJob *>(papplJobGetData(job)); }

void ReleaseJob(pappl_job_t *job, RasterJob *state) {
  if (state == nullptr) return;
  EndJobOutput(&state->out);
  if (state->ownDevice != nullptr) FlushDevice(state->ownDevice);
  CloseJobDevice(state->ownDevice);
  delete state;
  papplJobSetData(job, nullptr);
}

// Logs the job's first fault, shows it as the job's message and releases the
// job: an open page is ended, so the stream stops at a page boundary.
bool FailJob(pappl_job_t *job, RasterJob *state, const std::string &message) {
  if (state != nullptr && state->out.error.empty()) state->out.error = message;
  const std::string &shown = state != nullptr ? state->out.error : message;
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", shown.c_str());
  papplJobSetMessage(job, "%s", shown.c_str());
  ReleaseJob(job, state);
  return false;
}

// The widest page of the media table at `dpi`: every page of the job fits.
int WidestPage(int dpi) {
  int widest = 1;
  for (const MediaSize &size : MediaSizes()) widest = std::max(widest, HundredthsToDots(size.width, dpi));
  return widest;
}

// PAPPL 1.3.1 announces a PWG raster page with the document's own header,
// except for page types it does not take over (1-bit black): those come
// announced with the job's default page while the lines keep the document's
// format. A document's header equal byte for byte to the default is that
// case (a real document's header carries its own page size, counts and
// names).
bool IsDefaultPage(pappl_job_t *job, const cups_page_header2_t &announced) {
  const char *format = papplJobGetFormat(job);
  if (format == nullptr || std::strcmp(format, "image/pwg-raster") != 0) return false;
  bool same = false;
  for (const bool color : {false, true}) {
    pappl_pr_options_t *defaults = papplJobCreatePrintOptions(job, 0, color);
    if (defaults == nullptr) continue;
    same = same || std::memcmp(&defaults->header, &announced, sizeof announced) == 0;
    papplJobDeletePrintOptions(defaults);
  }
  return same;
}

// The samples a pixel of an announced page, or 0 for a page we do not take.
int ColorOf(const cups_page_header2_t &header, std::string *error) {
  int color = 0;
  if (header.cupsColorSpace == CUPS_CSPACE_SW && header.cupsBitsPerPixel == 8) color = INKBAND_COLOR_GRAY;
  if (header.cupsColorSpace == CUPS_CSPACE_SRGB && header.cupsBitsPerPixel == 24) color = INKBAND_COLOR_RGB;
  if (color == 0 || header.cupsBitsPerColor != 8) {
    *error = "pages of colour space " + std::to_string(header.cupsColorSpace) + " at " +
             std::to_string(header.cupsBitsPerPixel) + " bits a pixel are not taken (sgray_8 and srgb_8 are)";
    return 0;
  }
  if (header.cupsWidth < 1 || header.cupsBytesPerLine != header.cupsWidth * static_cast<unsigned>(color)) {
    *error = "a page of " + std::to_string(header.cupsWidth) + " pixels with " +
             std::to_string(header.cupsBytesPerLine) + " bytes a line is inconsistent";
    return 0;
  }
  if (header.HWResolution[0] != header.HWResolution[1] ||
      (header.HWResolution[0] != 300 && header.HWResolution[0] != 600)) {
    *error = "a page at " + std::to_string(header.HWResolution[0]) + "x" +
             std::to_string(header.HWResolution[1]) + " dpi is not taken (300 or 600)";
    return 0;
  }
  return color;
}

// The job's stream starts with its first page: PAPPL announces each PWG
// raster page at the document's resolution, which the job's printer-resolution
// need not match.
bool StartJob(pappl_job_t *job, pappl_pr_options_t *options, pappl_device_t *) {
  const DriverRow *row = FindDriverRow(papplPrinterGetDriverName(papplJobGetPrinter(job)));
  if (row == nullptr) return FailJob(job, nullptr, "the printer's driver is unknown");
  auto *state = new RasterJob;
  state->row = row;
  state->printQuality = options->print_quality;
  std::snprintf(state->mediaType, sizeof state->mediaType, "%s", options->media.type);
  state->ownDevice = OpenJobDevice(job);
  papplJobSetData(job, state);
  return true;
}

bool StartPage(pappl_job_t *job, pappl_pr_options_t *options, pappl_device_t *papplDevice, unsigned) {
  RasterJob *state = JobOf(job);
  if (state == nullptr) return false;
  const cups_page_header2_t &header = options->header;
  papplLogJob(job, PAPPL_LOGLEVEL_DEBUG, "page: %u x %u, %u bits a pixel, %u bytes a line, %u dpi",
              header.cupsWidth, header.cupsHeight, header.cupsBitsPerPixel, header.cupsBytesPerLine,
              header.HWResolution[0]);
  if (IsDefaultPage(job, header)) {
    return FailJob(
        job, state,
        "the document's page is of a raster type this printer does not take (sgray_8 and srgb_8 are): "
        "refused rather than misread");
  }
  std::string error;
  const int color = ColorOf(header, &error);
  if (color == 0) return FailJob(job, state, error);
  const int dpi = static_cast<int>(header.HWResolution[0]);
  if (state->out.handle == nullptr) {
    pappl_device_t *device = state->ownDevice != nullptr ? state->ownDevice : papplDevice;
    const StreamSink sink = [device](const uint8_t *data, size_t length) {
      return WriteToDevice(device, data, length);
    };
    const int lineWidth =
        std::min(kMaxLineWidth, std::max(WidestPage(dpi), static_cast<int>(header.cupsWidth)));
    if (!StartJobOutput(&state->out, *state->row, state->printQuality, state->mediaType, dpi, lineWidth,
                        sink))
      return FailJob(job, state, state->out.error);
  } else if (dpi != state->out.params.resolution) {
    return FailJob(job, state,
                   "a page at " + std::to_string(dpi) + " dpi in a job at " +
                       std::to_string(state->out.params.resolution) + " dpi");
  }
  if (!StartPageOutput(&state->out, static_cast<int>(header.cupsWidth), color))
    return FailJob(job, state, state->out.error);
  return true;
}

bool WriteLine(pappl_job_t *job, pappl_pr_options_t *, pappl_device_t *, unsigned,
               const unsigned char *line) {
  RasterJob *state = JobOf(job);
  if (state == nullptr) return false;
  // A cancelled job ends its page where it stands and drops the rest.
  if (papplJobIsCanceled(job)) return EndPageOutput(&state->out);
  if (!state->out.pageOpen) return true;
  return WriteRowOutput(&state->out, line) || FailJob(job, state, state->out.error);
}

bool EndPage(pappl_job_t *job, pappl_pr_options_t *, pappl_device_t *device, unsigned) {
  RasterJob *state = JobOf(job);
  if (state == nullptr) return false;
  const bool ended = EndPageOutput(&state->out);
  FlushDevice(state->ownDevice != nullptr ? state->ownDevice : device);
  return ended || FailJob(job, state, state->out.error);
}

bool EndJob(pappl_job_t *job, pappl_pr_options_t *, pappl_device_t *device) {
  RasterJob *state = JobOf(job);
  if (state == nullptr) return false;
  const bool ended = EndJobOutput(&state->out);
  if (state->ownDevice == nullptr) FlushDevice(device);
  ReleaseJob(job, state);
  return ended;
}

// A file: device whose path is gone cannot be opened: PAPPL stops the printer
// and retries every 5 s; the printer shows 'offline' meanwhile.
bool UpdateStatus(pappl_printer_t *printer) {
  const char *uri = papplPrinterGetDeviceURI(printer);
  if (uri == nullptr || std::strncmp(uri, "file://", 7) != 0) return true;
  char scheme[32], user[256], host[256], resource[1024];
  int port = 0;
  if (httpSeparateURI(HTTP_URI_CODING_ALL, uri, scheme, sizeof scheme, user, sizeof user, host, sizeof host,
                      &port, resource, sizeof resource) < HTTP_URI_STATUS_OK)
    return true;
  struct stat info {};
  const bool reachable = stat(resource, &info) == 0 && access(resource, W_OK) == 0;
  papplPrinterSetReasons(printer, reachable ? PAPPL_PREASON_NONE : PAPPL_PREASON_OFFLINE,
                         reachable ? PAPPL_PREASON_OFFLINE : PAPPL_PREASON_NONE);
  return true;
}

}  // namespace

void SetRasterCallbacks(pappl_pr_driver_data_t *data) {
  data->rstartjob_cb = StartJob;
  data->rstartpage_cb = StartPage;
  data->rwriteline_cb = WriteLine;
  data->rendpage_cb = EndPage;
  data->rendjob_cb = EndJob;
  data->status_cb = UpdateStatus;
}

}  // namespace inkband::app
