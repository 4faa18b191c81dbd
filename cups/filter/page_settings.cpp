// The print options of a raster page, from its header and the job's options.
#include "page_settings.h"

#include <cups/cups.h>

#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

namespace inkband::filter {

namespace {

// One choice of a PPD option and the value it stands for.
struct Choice {
  const char *name;
  // Stored into the int16_t JobOptions field that the option sets.
  int16_t value;
};

// Only these exact names are accepted; any other choice makes ParseJobOptions return false.
constexpr std::array kBlackChoices = {Choice{"Black", 0}, Choice{"LightBlack", 1}};
constexpr std::array kQualityChoices = {Choice{"0", 0}, Choice{"5", 5}, Choice{"10", 10}, Choice{"15", 15}};
constexpr std::array kLevelChoices = {Choice{"0", 0}, Choice{"1", 1}, Choice{"2", 2}};

bool Fail(std::string *error, std::string message) {
  *error = std::move(message);
  return false;
}

template <size_t n>
bool PickChoice(const char *option, const char *value, const std::array<Choice, n> &choices, int16_t *out,
                std::string *error) {
  // The first exact strcmp match wins; with no match *out keeps its value and the error reads, for
  // example, option InkbandQuality=7 is not one of its choices.
  for (const Choice &choice : choices) {
    if (std::strcmp(choice.name, value) == 0) {
      *out = choice.value;
      return true;
    }
  }
  return Fail(error, std::string("option ") + option + "=" + value + " is not one of its choices");
}

// MediaType: "Plain" is code 0, "CodeN" is code N (0 .. 32767).
bool PickMedia(const char *value, int16_t *out, std::string *error) {
  if (std::strcmp(value, "Plain") == 0) {
    *out = 0;
    return true;
  }
  const std::string_view text(value);
  int code = -1;
  if (text.starts_with("Code")) {
    // Parses the digits after Code: Code12 gives 12, while Code, Code12x or a number too large for
    // int leave code at -1.
    const auto [end, fault] = std::from_chars(text.data() + 4, text.data() + text.size(), code);
    if (fault != std::errc() || end != text.data() + text.size()) code = -1;
  }
  // A leading minus parses, so Code-3 is refused here, as is Code40000 for exceeding 32767.
  if (code < 0 || code > INT16_MAX) {
    return Fail(error, std::string("option MediaType=") + value + " is neither Plain nor CodeN");
  }
  *out = static_cast<int16_t>(code);
  return true;
}

// A header field as a print parameter, which holds 0 .. 32767.
bool HeaderValue(const char *field, uint32_t value, int16_t *out, std::string *error) {
  // Example: a header value of 40000 is refused with the field named, since a print parameter
  // holds only 0 .. 32767.
  if (value > INT16_MAX) {
    return Fail(error,
                std::string(field) + " is " + std::to_string(value) + "; the printer takes 0 .. 32767");
  }
  *out = static_cast<int16_t>(value);
  return true;
}

}  // namespace

bool ParseJobOptions(const char *text, JobOptions *options, std::string *error) {
  cups_option_t *parsed = nullptr;
  const int count = cupsParseOptions(text, 0, &parsed);
  bool ok = true;
  // Absent options keep the values already in *options; after one check fails, && skips the later
  // picks so *error keeps the first fault, and the options are still freed below.
  if (const char *value = cupsGetOption("InkbandQuality", count, parsed)) {
    ok = ok && PickChoice("InkbandQuality", value, kQualityChoices, &options->quality, error);
  }
  if (const char *value = cupsGetOption("MediaType", count, parsed)) {
    ok = ok && PickMedia(value, &options->media, error);
  }
  if (const char *value = cupsGetOption("InkbandBlack", count, parsed)) {
    ok = ok && PickChoice("InkbandBlack", value, kBlackChoices, &options->kPlane, error);
  }
  if (const char *value = cupsGetOption("InkbandLevels", count, parsed)) {
    ok = ok && PickChoice("InkbandLevels", value, kLevelChoices, &options->levelMode, error);
  }
  cupsFreeOptions(count, parsed);
  return ok;
}

bool MakePageOptions(const readers::ImageInfo &page, const JobOptions &job, cli::PrintOptions *options,
                     std::string *error) {
  // Built in a local and copied out only on success, so *options is untouched on any failure.
  cli::PrintOptions made;
  // HWResolution[0]; the band height follows the resolution across the paper.
  if (page.xDpi < 1 || page.xDpi > INT16_MAX) {
    return Fail(error, "HWResolution is " + std::to_string(static_cast<int64_t>(page.xDpi)) +
                           " dpi; the printer takes 1 .. 32767");
  }
  made.resolution = static_cast<int16_t>(page.xDpi);
  // One channel selects the single-plane set; any other count selects colour.
  made.singlePlane = page.channels == 1 ? 1 : 0;
  made.quality = job.quality;
  made.media = job.media;
  made.kPlane = job.kPlane;
  made.levelMode = job.levelMode;
  // Header values override the job's and are checked only for range, not against the choice
  // tables; media is checked before the three integers, so its fault is reported first.
  if (page.raster.present && !HeaderValue("cupsMediaType", page.raster.mediaType, &made.media, error)) {
    return false;
  }
  if (page.raster.hasIntegers &&
      (!HeaderValue("cupsInteger[0] (quality)", page.raster.integers[0], &made.quality, error) ||
       !HeaderValue("cupsInteger[1] (black ink)", page.raster.integers[1], &made.kPlane, error) ||
       !HeaderValue("cupsInteger[2] (level mode)", page.raster.integers[2], &made.levelMode, error))) {
    return false;
  }
  *options = made;
  return true;
}

bool SameOptions(const cli::PrintOptions &a, const cli::PrintOptions &b) {
  // Compares every option field; the line width is not among them, so StartPage checks it
  // separately.
  return a.quality == b.quality && a.media == b.media && a.resolution == b.resolution &&
         a.singlePlane == b.singlePlane && a.kPlane == b.kPlane && a.levelMode == b.levelMode;
}

}  // namespace inkband::filter
